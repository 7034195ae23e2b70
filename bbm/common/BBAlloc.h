// Where a scheme's buffers come from: host memory or the module heap.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbm {

enum class Source : uint8_t { kHeap = 0, kHostMemory = 1 };

// Zero bytes of `bytes`, or null when refused. Freed with Release.
uint8_t* AllocBytes(const BadBlockMgr& mgr, uint32_t bytes, Source src);
void ReleaseBytes(const BadBlockMgr& mgr, uint8_t* p, Source src);

constexpr const char* kNoMemoryText = "No Enough memory allocated\n";

}  // namespace bbm
