// Settings by name: mandatory ones, optional ones with a default, and the
// range check every setting that indexes or sizes something goes through.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbm {

// A mandatory setting; 553 "Missing parameter: %s" with the caller's line and file.
uint32_t Required(BadBlockMgr& mgr, const char* name, uint16_t line, const char* file);

// An optional setting; `dflt` when absent.
uint32_t Optional(const BadBlockMgr& mgr, const char* name, uint32_t dflt);

// 553 "Parameter out of range: %s" unless lo <= v <= hi.
void InRange(const BadBlockMgr& mgr, const char* name, uint32_t v, uint32_t lo, uint32_t hi,
             const char* file = nullptr, uint16_t line = 0);

}  // namespace bbm
