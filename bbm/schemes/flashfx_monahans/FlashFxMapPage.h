// What the FlashFX Pro schemes share: the block map page the target's flash
// manager reads from page 0 of each map block, the parity bit of its count
// fields and the sector code of its spare area.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbm {

// Sets or clears bit `bit` so that the value has odd parity (odd = 1) or
// even parity (any other odd). 553 "parity bit location invalid" for a bit
// outside the value, naming the scheme's file.
void InsertParityBit(const BadBlockMgr& mgr, uint16_t& value, int odd, int bit);
void InsertParityBit(const BadBlockMgr& mgr, uint32_t& value, int odd, int bit);

// The complemented 24-bit Hamming code of `count` bytes as one word: bits
// 0..5 ~CP0..~CP5, bit 6 + 2k ~y_k, bit 7 + 2k ~x_k, bits 31..24
// 1 ~P 1 ~P 1 ~P 1 ~P with P the parity of all bytes.
uint32_t DclEccGenerate(const uint8_t* data, uint32_t count);
// The FlashFX Pro 4.1 sector code of 512 bytes: bits 21..14, 13..6 and
// (5..0 << 2) | 3 of DclEccGenerate (x8 and y8 are not stored).
void FlashFx41SectorCode(const uint8_t* data, uint8_t out[3]);

// Map entry values.
constexpr uint32_t kFfxFree = 0xFFFFFFFFu;
constexpr uint32_t kFfxBadReserved = 0x7FFFFFFEu;
constexpr uint32_t kFfxMapBlock = 0x7FFFFFFFu;
constexpr uint32_t kFfxReplaces = 0x80000000u;

// The header's count fields before their parity bits are set.
struct FlashFxFields {
    uint32_t user_blocks;  // bytes 8..11 and 16..19
    uint32_t size_code;    // bytes 12..13 and 20..21
    uint32_t page_field;   // bytes 22..23
    uint32_t rba_blocks;   // bytes 26..27 and 28..29
};

class FlashFxMapPage {
public:
    static constexpr uint32_t kHeaderBytes = 32;

    // Entries of a map in a main area of `main_bytes`.
    static uint32_t Entries(uint32_t main_bytes) { return main_bytes > kHeaderBytes ? (main_bytes - kHeaderBytes) / 4 : 0; }
    // log2 of a block's main bytes from 2^15 to 2^21, else the size itself.
    static uint32_t SizeCode(uint32_t block_main_bytes);
    // 512 for main areas up to 512 bytes, else 2048.
    static uint32_t PageField(uint32_t main_bytes) { return main_bytes <= 512 ? 512 : 2048; }

    // The whole page (main and spare) into `page`: header, `count` entries
    // of `map` (the rest 0xFF), copy flag of copy 0 or 1, spare 0xFF; in
    // target order, so on a 16-bit device every byte pair is exchanged.
    static void Write(BadBlockMgr& mgr, uint8_t* page, const FlashFxFields& f, const uint32_t* map, uint32_t count,
                      int copy);
};

}  // namespace bbm
