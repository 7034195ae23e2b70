/*
 * Looks settings up through the manager or the host and checks values against inclusive bounds.
 */
#include "bbm/common/BBSettings.h"

#include <cstdio>

namespace bbm {

uint32_t Required(BadBlockMgr& mgr, const char* name, uint16_t line, const char* file) {
    uint32_t v = 0;
    mgr.SFValueGetPrivate(name, &v, line, file);
    return v;
}

uint32_t Optional(const BadBlockMgr& mgr, const char* name, uint32_t dflt) {
    uint32_t v = dflt;
    // The default is assigned again on a failed lookup, so the result does not depend on what the
    // call left in v.
    if (!mgr.FlashApi()->SFValueGet(name, &v)) v = dflt;
    return v;
}

void InRange(const BadBlockMgr& mgr, const char* name, uint32_t v, uint32_t lo, uint32_t hi, const char* file,
             uint16_t line) {
    if (v >= lo && v <= hi) return;
    char msg[160];
    std::snprintf(msg, sizeof msg, "Parameter out of range: %s", name != nullptr ? name : "");
    mgr.Raise(553, line, file != nullptr ? file : kFrameworkFile, msg);
}

}  // namespace bbm
