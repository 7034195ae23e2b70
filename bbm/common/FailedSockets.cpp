/*
 * Keeps one bit per socket reported as failed and uses it to blank that socket's translated block
 * and its own page pointer.
 */
#include "bbm/common/FailedSockets.h"

namespace bbm {

void FailedSockets::Report(const BadBlockMgr& mgr, int s, const char* line, FailTally& tally) {
    // The bit is set before the report, so the socket is already left out while the host is
    // answering.
    mask_ = static_cast<uint8_t>(mask_ | (1u << s));
    tally.add(ReportSocketFailed(mgr, s, line));
}

void FailedSockets::Translate(uint32_t physical[MAX_SOCKET_NUM]) const {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (Has(s)) physical[s] = NO_BLOCK;
    }
}

void FailedSockets::Pages(BadBlockMgr::DATA_MODE_E mode, uint8_t* pointer[MAX_SOCKET_NUM]) const {
    if (mode != BadBlockMgr::DATA_MODE_SET) return;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (Has(s)) pointer[s] = nullptr;
    }
}

}  // namespace bbm
