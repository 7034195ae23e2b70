// The per-file registration of a scheme: the file statics the registry's
// query function answers from, the query function itself, and the static
// initialiser that adds it to the registry under the file's order key.
#pragma once

#include <cstdint>
#include <cstring>

#include "bbm/BBSchemeOrder.h"
#include "bbm/BadBlockMgr.h"

namespace bbm {

inline bool AnswerSchemeQuery(BadBlockMgr::BB_SUPPORT_QUERY_E query, void** answer, const char* name,
                              uint32_t unique_id, const char* file_name, BadBlockMgr::ConstructFn ctor) {
    static_assert(sizeof(BadBlockMgr::ConstructFn) == sizeof(void*), "constructor fits an answer word");
    if (answer == nullptr) return false;
    switch (query) {
        case BadBlockMgr::BB_QUERY_NAME:
            *answer = const_cast<char*>(name);
            return true;
        case BadBlockMgr::BB_QUERY_UNIQUE_ID:
            *answer = reinterpret_cast<void*>(static_cast<uintptr_t>(unique_id));
            return true;
        case BadBlockMgr::BB_QUERY_FILE_NAME:
            *answer = const_cast<char*>(file_name);
            return true;
        case BadBlockMgr::BB_QUERY_CONSTRUCTOR:
            std::memcpy(answer, &ctor, sizeof(ctor));
            return true;
    }
    return false;
}

}  // namespace bbm

// Registers with an explicit order key (test schemes, or an id slotted in
// between two listed ones).
#define BB_REGISTER_SCHEME_KEYED(order_key, unique_id, display_name, file_name, ctor)              \
    namespace {                                                                                    \
    const char* const _BBSchemeName = display_name;                                                \
    const uint32_t _BBUniqueID = unique_id;                                                        \
    const char* const _BBFileName = file_name;                                                     \
    const BadBlockMgr::ConstructFn _fpBBSchemeCtr = ctor;                                          \
    bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E query, void** answer) {                     \
        return bbm::AnswerSchemeQuery(query, answer, _BBSchemeName, _BBUniqueID, _BBFileName,      \
                                      _fpBBSchemeCtr);                                             \
    }                                                                                              \
    [[maybe_unused]] const int _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme, order_key);      \
    }

// Registers a scheme of the registry list under the key of its rank.
#define BB_REGISTER_SCHEME(unique_id, display_name, file_name, ctor)                                \
    static_assert(bbm::SchemeOrderKey(unique_id) != bbm::kSchemeKeyUnlisted,                       \
                  "unique id missing from the registry order");                                    \
    BB_REGISTER_SCHEME_KEYED(bbm::SchemeOrderKey(unique_id), unique_id, display_name, file_name, ctor)
