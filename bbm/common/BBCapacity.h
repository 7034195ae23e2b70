// The check that a socket holds enough good blocks for a scheme's layout.
// A socket that cannot hold the last logical blocks of a range below the
// first block the layout reserves on it (a table block, a re-mark block, the
// device end) is failed alone, and only when one of the blocks that do not
// fit is selected for programming; those blocks answer NO_BLOCK on it.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/BBFailReport.h"

namespace bbm {

// The first logical block of first..last whose walk (logical + shift, from
// `start`) reaches `limit` on DUT s; NO_BLOCK when the whole range fits.
uint32_t FirstUnfit(const BadBlockMgr& mgr, int s, uint32_t first, uint32_t last, uint32_t limit,
                    uint32_t shift = 0, uint32_t start = 0);

// For every active DUT s with a block of first..last that does not fit below
// limit[s], and where one of those blocks is selected for programming: posts
// "Not enough good blocks on Skt%d, need:%d good blocks" (`need`, the good
// blocks the layout needs) and reports the socket into `tally`.
void CapacityCheck(const BadBlockMgr& mgr, FailTally& tally, uint32_t first, uint32_t last,
                   const uint32_t limit[MAX_SOCKET_NUM], uint32_t need, uint32_t shift = 0, uint32_t start = 0);

}  // namespace bbm
