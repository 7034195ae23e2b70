// The scheme registry: the table every scheme file adds itself to, the
// lookup the core builds a scheme through, and the listings the module's
// debug print and the host show.
#include <cstdio>
#include <cstring>

#include "bbm/BBSchemeOrder.h"
#include "bbm/BadBlockMgr.h"
#include "core/include/SchemeRegistry.h"
#include "platform/ose/ose.h"

using bbm::kFrameworkFile;

namespace {

// Zero-initialised before any dynamic initialiser runs, so registrations from
// any file find it ready.
BadBlockMgr::SchemeTable g_registry;

// The scheme of this module life, for the host's report.
bool g_built = false;
uint32_t g_built_id = 0;

[[noreturn]] void RaiseVia(FlashProgAPI* api, uint32_t code, uint16_t line, const char* text) {
    if (api != nullptr) api->ExceptionThrow(code, line, kFrameworkFile, text);
    ExcErrorMsg(code, line, kFrameworkFile, text);
}

}  // namespace

BadBlockMgr::SchemeTable& BadBlockMgr::Registry() { return g_registry; }

int BadBlockMgr::AddBBSchemeTo(SchemeTable& table, QueryFn query, uint32_t order_key) {
    if (table.count < 0 || table.count >= kMaxSchemes) {
        dbgprintf("BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #%d\n", table.count);
        return -1;
    }
    // Before the first larger key; equal keys keep their arrival order.
    int at = table.count;
    while (at > 0 && table.key[at - 1] > order_key) {
        table.fn[at] = table.fn[at - 1];
        table.key[at] = table.key[at - 1];
        --at;
    }
    table.fn[at] = query;
    table.key[at] = order_key;
    return ++table.count;
}

int BadBlockMgr::AddBBScheme(QueryFn query) { return AddBBSchemeTo(g_registry, query, bbm::kSchemeKeyUnlisted); }

int BadBlockMgr::AddBBScheme(QueryFn query, uint32_t order_key) {
    return AddBBSchemeTo(g_registry, query, order_key);
}

bool BadBlockMgr::GetBBSchemeCallBack(int unique_id, QueryFn* out) {
    const SchemeTable& t = g_registry;
    for (int i = 0; i < t.count; ++i) {
        void* answer = nullptr;
        if (t.fn[i] != nullptr && t.fn[i](BB_QUERY_UNIQUE_ID, &answer) &&
            reinterpret_cast<uintptr_t>(answer) == static_cast<uintptr_t>(static_cast<uint32_t>(unique_id))) {
            if (out != nullptr) *out = t.fn[i];
            return true;
        }
    }
    if (out != nullptr) *out = nullptr;
    return false;
}

bool BadBlockMgr::BBSchemeGetName(QueryFn query, const char** name) {
    void* answer = nullptr;
    if (query == nullptr || !query(BB_QUERY_NAME, &answer) || answer == nullptr) return false;
    if (name != nullptr) *name = static_cast<const char*>(answer);
    return true;
}

bool BadBlockMgr::BBSchemeContruct(QueryFn query, BB_SCHEME_PARAMS* params, BadBlockMgr** out) {
    void* answer = nullptr;
    if (query == nullptr || !query(BB_QUERY_CONSTRUCTOR, &answer) || answer == nullptr) return false;
    ConstructFn ctor = nullptr;
    std::memcpy(&ctor, &answer, sizeof ctor);
    BadBlockMgr* made = ctor(params);
    if (out != nullptr) *out = made;
    return true;
}

BadBlockMgr* BadBlockMgr::Construct(BB_SCHEME_PARAMS* params, const char* setting_name) {
    FlashProgAPI* api = params != nullptr ? params->flashapi_p : nullptr;
    char name[100];
    std::snprintf(name, sizeof name, "%s", setting_name != nullptr ? setting_name : m_spec_func_BB_type);

    uint32_t id = 0;
    if (api == nullptr || !api->SFValueGet(name, &id)) {
        char msg[128];
        std::snprintf(msg, sizeof msg, "Missing parameter: %s", name);
        RaiseVia(api, 553, __LINE__, msg);
    }

    QueryFn found = nullptr;
    const SchemeTable& t = g_registry;
    for (int i = 0; i < t.count && found == nullptr; ++i) {
        void* answer = nullptr;
        if (t.fn[i] != nullptr && t.fn[i](BB_QUERY_UNIQUE_ID, &answer) &&
            reinterpret_cast<uintptr_t>(answer) == static_cast<uintptr_t>(id)) {
            found = t.fn[i];
        }
    }
    if (found == nullptr) {
        char head[120];
        std::snprintf(head, sizeof head, "Unsupported %s", name);
        char msg[140];
        std::snprintf(msg, sizeof msg, "%s ID=0x%2X", head, id);
        RaiseVia(api, 553, __LINE__, msg);
    }

    const char* display = nullptr;
    if (!BBSchemeGetName(found, &display)) RaiseVia(api, 553, __LINE__, "Error querying BadBlocking Scheme");
    char line[160];
    std::snprintf(line, sizeof line, "Bad blocking scheme = %s", display);
    api->EvtLogPost(line);

    void* answer = nullptr;
    if (!found(BB_QUERY_CONSTRUCTOR, &answer) || answer == nullptr) {
        RaiseVia(api, 553, __LINE__, "Error constructing BadBlocking Scheme");
    }
    ConstructFn ctor = nullptr;
    std::memcpy(&ctor, &answer, sizeof ctor);
    BadBlockMgr* made = ctor(params);
    if (made != nullptr) {
        g_built = true;
        g_built_id = id;
    }
    return made;
}

bool BadBlockMgr::SchemeListLine(QueryFn query, char* out, uint32_t out_size) {
    void* name = nullptr;
    void* id = nullptr;
    void* file = nullptr;
    void* ctor = nullptr;
    if (query == nullptr || !query(BB_QUERY_NAME, &name) || !query(BB_QUERY_UNIQUE_ID, &id) ||
        !query(BB_QUERY_FILE_NAME, &file) || !query(BB_QUERY_CONSTRUCTOR, &ctor) || name == nullptr ||
        file == nullptr) {
        return false;
    }
    std::snprintf(out, out_size, "    %-30s\tID=0x%2X  FileName=%-20s\n", static_cast<const char*>(name),
                  static_cast<uint32_t>(reinterpret_cast<uintptr_t>(id)), static_cast<const char*>(file));
    return true;
}

int BadBlockMgr::GetAllBBSchemesOf(const SchemeTable& table) {
    constexpr size_t kBuf = 2048;
    constexpr size_t kFlushAt = 1024;
    char buf[kBuf];
    size_t len = static_cast<size_t>(std::snprintf(buf, kBuf, "Registered Bad Blocking schemes are:\n"));
    for (int i = 0; i < table.count; ++i) {
        if (table.fn[i] == nullptr) ExcErrorMsg(32, __LINE__, kFrameworkFile, "assert failed: fpQuery!=NULL");
        char line[256];
        if (!SchemeListLine(table.fn[i], line, sizeof line)) {
            std::snprintf(line, sizeof line, "Error querying BadBlocking Scheme\n");
        }
        len += static_cast<size_t>(std::snprintf(buf + len, kBuf - len, "%s", line));
        if (len >= kBuf) len = kBuf - 1;
        if (len >= kFlushAt) {
            dbgprintf("%s", buf);
            len = 0;
            buf[0] = 0;
        }
    }
    if (len > 0) dbgprintf("%s", buf);
    return table.count;
}

int BadBlockMgr::GetAllBBSchemes() { return GetAllBBSchemesOf(g_registry); }

// ---------------------------------------------------------------- host queries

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

bool lm_scheme_built(uint32_t* unique_id) {
    if (g_built && unique_id != nullptr) *unique_id = g_built_id;
    return g_built;
}
