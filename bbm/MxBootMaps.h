// What the MX boot-structure schemes share: one copy of the image's boot area
// per socket in the work space, and per-socket block maps with the skip area
// by the walk and the boot copies on the socket's highest good blocks.
#pragma once

#include <cstdint>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/BBWalk.h"
#include "bbm/common/DutPages.h"
#include "core/include/ByteOrder.h"

namespace bbm {

// Slot 0 of the work space holds the image's boot area; slots 1..4 the
// per-socket copies that are rewritten.
inline void CopyBootAreaPerSocket(uint8_t* work_space, uint32_t copy_bytes) {
    if (work_space == nullptr) return;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s)
        std::memcpy(work_space + copy_bytes * (s + 1), work_space, copy_bytes);
}

inline void FillMxBootMaps(BadBlockMgr& mgr, DutPages& maps, uint32_t dev_blocks, uint32_t blk_bad_max,
                           uint32_t boot_blocks) {
    maps.Fill(0xFF);
    const uint32_t skip_blocks = dev_blocks - blk_bad_max;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        uint8_t* map = maps.Page(s);
        for (uint32_t lb = 0; lb < skip_blocks; ++lb) store_le32(map + 4 * lb, WalkOrNone(mgr, s, lb, 0, dev_blocks));
        for (uint32_t i = 0; i < boot_blocks; ++i)
            store_le32(map + 4 * (dev_blocks - 1 - i), NthGoodDown(mgr, s, i, dev_blocks - 1, 0));
    }
}

}  // namespace bbm
