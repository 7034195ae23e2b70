// The 4-bit-correcting BCH code over GF(2^14) (x^14 + x^12 + x^11 + x + 1)
// two families put behind each 512-byte sector: 56 parity bits over the
// sector followed by nine 0xFF spare bytes, x^55 at bit 7 of parity byte 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bbm/codes/Bch.h"

namespace bch4m14 {

constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kFillBytes = 9;  // spare bytes 0..8 of the sector's group, 0xFF
constexpr uint32_t kParityBytes = 7;

// The engine, built on first use.
const Bch& Engine();
// Parity of any message.
void Parity(const uint8_t* msg, size_t n, uint8_t out[kParityBytes]);
// Parity of the sector followed by the nine 0xFF bytes.
void SectorParity(const uint8_t* sector, uint8_t out[kParityBytes]);

}  // namespace bch4m14
