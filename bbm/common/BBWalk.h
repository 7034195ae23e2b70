// Walks over a socket's list of bad blocks. They count list membership only,
// so they do not depend on the order of the list.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbm {

// The skip walk for DUT s: logical block k lands on the first block at or
// after k that leaves k good blocks before it, counting only listed blocks at
// or above `start`. NO_BLOCK when the walk would leave 32 bits.
uint32_t SkipWalk(const BadBlockMgr& mgr, int s, uint32_t logical, uint32_t start);

// SkipWalk on every DUT; any result at or beyond the device raises 40 (no
// text) whether the DUT is active or not. `file`/`line` name the caller.
void WalkAnyDut(const BadBlockMgr& mgr, uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start,
                const char* file = nullptr, uint16_t line = 0);

// SkipWalk, but a result at or above `limit` (or the device end) is NO_BLOCK.
uint32_t WalkOrNone(const BadBlockMgr& mgr, int s, uint32_t logical, uint32_t start, uint32_t limit);

// The (k+1)-th good block counting down from `top` (k = 0: the highest good
// block at or below top); NO_BLOCK when it would lie below `floor`.
uint32_t NthGoodDown(const BadBlockMgr& mgr, int s, uint32_t k, uint32_t top, uint32_t floor);

// The (k+1)-th good block at or after `from`; NO_BLOCK at or above `ceil`.
uint32_t NthGoodUp(const BadBlockMgr& mgr, int s, uint32_t k, uint32_t from, uint32_t ceil);

// The lowest block at or after `from` starting a run of n good blocks that
// ends below `ceil`; NO_BLOCK when there is none.
uint32_t FirstRun(const BadBlockMgr& mgr, int s, uint32_t n, uint32_t from, uint32_t ceil);

// Listed blocks b with lo <= b <= hi.
uint32_t CountListed(const BadBlockMgr& mgr, int s, uint32_t lo, uint32_t hi);

}  // namespace bbm
