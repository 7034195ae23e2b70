// Changes of the host's user block selection (group 1 program, verify, read
// and blank check; group 0 erase). Blocks beyond the device are never named.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbm {

constexpr int kSelectErase = 0;
constexpr int kSelectProgram = 1;

// One SectorEnableSet per block of first..last, cut at the last device block;
// ascending, or from last down when `descending`. Empty when first > last.
void SelectRange(const BadBlockMgr& mgr, int group, uint32_t first, uint32_t last, bool on,
                 bool descending = false);
void SelectCommit(const BadBlockMgr& mgr);

}  // namespace bbm
