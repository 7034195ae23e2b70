/*
 * Finds where a logical range stops fitting on a socket and fails that socket if a block beyond
 * this point is selected. CapacityCheck asks FirstUnfit for the boundary of each active socket,
 * and the tally gathers the host's answers without ending the loop early.
 */
#include "bbm/common/BBCapacity.h"

#include <cstdio>

#include "bbm/common/BBWalk.h"
#include "core/LM_Phapi.h"

namespace bbm {

uint32_t FirstUnfit(const BadBlockMgr& mgr, int s, uint32_t first, uint32_t last, uint32_t limit, uint32_t shift,
                    uint32_t start) {
    if (first > last) return NO_BLOCK;
    auto fits = [&](uint32_t lb) {
        // The sum is formed in 64 bits so that a large shift cannot wrap to a small block number.
        const uint64_t arg = uint64_t{lb} + shift;
        if (arg >= NO_BLOCK) return false;
        return WalkOrNone(mgr, s, static_cast<uint32_t>(arg), start, limit) != NO_BLOCK;
    };
    if (fits(last)) return NO_BLOCK;
    // The walk rises with the logical block: search the boundary.
    uint32_t lo = first;  // first candidate that may not fit
    uint32_t hi = last;   // known not to fit
    while (lo < hi) {
        // With 0..7 and blocks from 5 up not fitting, mid takes 3, 5 and 4, and the search ends at
        // 5.
        const uint32_t mid = lo + (hi - lo) / 2;
        if (fits(mid)) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return hi;
}

void CapacityCheck(const BadBlockMgr& mgr, FailTally& tally, uint32_t first, uint32_t last,
                   const uint32_t limit[MAX_SOCKET_NUM], uint32_t need, uint32_t shift, uint32_t start) {
    const uint16_t active = ActiveDUTMaskGet();
    FlashProgAPI* api = mgr.FlashApi();
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if ((active & (1u << s)) == 0) continue;
        const uint32_t unfit = FirstUnfit(mgr, s, first, last, limit[s], shift, start);
        if (unfit == NO_BLOCK) continue;
        bool selected = false;
        for (uint32_t b = unfit;; ++b) {
            if (api->SectorEnableGet(1, b)) {
                selected = true;
                break;
            }
            // Testing for the end inside the loop lets last be the largest uint32_t without b
            // wrapping.
            if (b == last) break;
        }
        if (!selected) continue;
        char line[96];
        std::snprintf(line, sizeof line, "Not enough good blocks on Skt%d, need:%d good blocks",
                      static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<uint32_t>(s) + 1)),
                      static_cast<int>(need));
        tally.add(ReportSocketFailed(mgr, s, line));
    }
}

}  // namespace bbm
