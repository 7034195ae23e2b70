#include "core/include/SchemeRegistry.h"

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace {
bool answer(BadBlockMgr::QueryFn fn, BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
    *out = nullptr;
    return fn && fn(q, out);
}
}  // namespace

uint32_t lm_scheme_count() {
    const int n = BadBlockMgr::Registry().count;
    return n > 0 ? static_cast<uint32_t>(n) : 0;
}

bool lm_scheme_at(uint32_t index, SchemeListing* out) {
    if (!out || index >= lm_scheme_count()) return false;
    BadBlockMgr::QueryFn fn = BadBlockMgr::Registry().fn[index];
    void* id = nullptr;
    void* name = nullptr;
    void* file = nullptr;
    if (!answer(fn, BadBlockMgr::BB_QUERY_UNIQUE_ID, &id) || !answer(fn, BadBlockMgr::BB_QUERY_NAME, &name) ||
        !answer(fn, BadBlockMgr::BB_QUERY_FILE_NAME, &file))
        return false;
    out->unique_id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(id));
    out->name = static_cast<const char*>(name);
    out->file = static_cast<const char*>(file);
    return true;
}

const char* lm_scheme_name(uint32_t unique_id) {
    SchemeListing s{};
    for (uint32_t i = 0; i < lm_scheme_count(); ++i)
        if (lm_scheme_at(i, &s) && s.unique_id == unique_id) return s.name;
    return nullptr;
}
