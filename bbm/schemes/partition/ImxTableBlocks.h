// The table blocks of the i.MX table schemes on one socket: the top logical
// blocks of the table partition (the main table first) on the partition's
// highest good blocks, counted down from its End and never below its Start.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/BBFailReport.h"
#include "bbm/schemes/partition/PartitionTable.h"
#include "bbm/schemes/partition/SocketSkipMaps.h"

namespace bbm {

struct TableBlocksRule {
    uint32_t copies;      // top logical blocks placed: 2 (main, mirror) or 4
    const char* fail_text;  // bad count, partition index, socket number
};

struct TablePlacement {
    static constexpr uint32_t kMaxCopies = 4;
    uint32_t logical[kMaxCopies];   // logical top, top - 1, ...
    uint32_t physical[kMaxCopies];  // NO_BLOCK where none was left
    bool failed = false;            // a copy found no block: the socket was reported
};

// Logical End, End - 1, ... (the main table at End) on the 1st, 2nd, ...
// good block down from End, not below Start. The partition's other logical
// blocks keep their own block, or get none where it is listed bad or holds a
// table copy. A copy without a block reports the socket once (operation 6,
// address = the partition's bad count, data 0x4444) into `stop`.
TablePlacement PlaceTableBlocks(const BadBlockMgr& mgr, int s, const PartitionSpan& p, uint32_t index,
                                const TableBlocksRule& rule, SocketSkipMaps& maps, FailTally& stop);

}  // namespace bbm
