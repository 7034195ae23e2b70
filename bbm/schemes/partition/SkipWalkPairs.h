// Walks that place logical blocks on a socket's good blocks from a cursor,
// so one partition can mix single blocks and pairs: a pair of logical blocks
// always lands on a pair of neighbouring good blocks, and a bad block costs
// its whole pair.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/schemes/partition/SocketSkipMaps.h"

namespace bbm {

// Where a walk stands on one socket: the next list entry and the next
// candidate block.
struct WalkCursor {
    uint32_t k = 0;
    uint64_t phys = 0;
    // A data entry found no block at or below the limit.
    bool clipped = false;
};

// What every step of a walk respects: list entries below pass_below are
// passed over; a data entry (logical below data_end) past limit and any entry
// past the device get no block.
struct WalkBounds {
    uint32_t pass_below;
    uint64_t data_end;
    uint32_t limit;
};

// Logical first .. first + count - 1, one block each.
void SkipWalkSingles(const BadBlockMgr& mgr, int s, uint32_t first, uint32_t count, const WalkBounds& b,
                     WalkCursor& c, SocketSkipMaps& maps);

// Logical first .. first + 2 * pairs - 1, two neighbouring blocks each pair.
void SkipWalkPairs(const BadBlockMgr& mgr, int s, uint32_t first, uint32_t pairs, const WalkBounds& b,
                   WalkCursor& c, SocketSkipMaps& maps);

}  // namespace bbm
