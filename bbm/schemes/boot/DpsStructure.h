// The DPS structure at the start of a boot block: a signature, two fields
// the target reads (a block number and the bad-block count) and 16 entries
// of two words each, the second a block number. Offsets are data offsets;
// the page layout (528- or 538-byte units) turns them into page offsets.
// Every value is a little-endian 32-bit word.
#pragma once

#include <cstdint>
#include <cstdio>

#include "bbm/BadBlockMgr.h"

namespace bbm {

struct DpsStructure {
    static constexpr uint8_t kSignature[4] = {0xB1, 0xB1, 0x0D, 0x40};
    static constexpr uint32_t kBlockField = 52;
    static constexpr uint32_t kCountField = 68;
    static constexpr uint32_t kEntries = 16;
    // Entry j starts at data offset 96 + 48 j; word A at +4, word B at +8.
    static constexpr uint32_t EntryA(uint32_t j) { return 96 + 48 * j + 4; }
    static constexpr uint32_t EntryB(uint32_t j) { return 96 + 48 * j + 8; }
    // Word A of an entry the target does not use.
    static constexpr uint32_t kUnusedA = 255;
};

// 40 for a block number of the structure that names no block of the image.
[[noreturn]] inline void RaiseBootBlockNumber(const BadBlockMgr& mgr, uint32_t block, uint16_t line) {
    char msg[80];
    std::snprintf(msg, sizeof msg, "Block number %d in boot structure exceeds device", static_cast<int>(block));
    mgr.Raise(40, line, mgr.SchemeFile(), msg);
}

}  // namespace bbm
