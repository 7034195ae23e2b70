/*
 * Turns a block range into one host selection call per block, clipped to the device. The changes
 * are separate from the commit, so several ranges can share one.
 */
#include "bbm/common/BBSelect.h"

namespace bbm {

void SelectRange(const BadBlockMgr& mgr, int group, uint32_t first, uint32_t last, bool on, bool descending) {
    if (mgr.DevBlocks() == 0) return;
    if (last > mgr.DevBlocks() - 1) last = mgr.DevBlocks() - 1;
    if (first > last) return;
    FlashProgAPI* api = mgr.FlashApi();
    if (descending) {
        // Testing before the step lets first = 0 end the loop without b wrapping.
        for (uint32_t b = last;; --b) {
            api->SectorEnableSet(group, b, on);
            if (b == first) break;
        }
    } else {
        for (uint32_t b = first;; ++b) {
            api->SectorEnableSet(group, b, on);
            if (b == last) break;
        }
    }
}

void SelectCommit(const BadBlockMgr& mgr) {
    mgr.FlashApi()->SectorEnableCommit();
}

}  // namespace bbm
