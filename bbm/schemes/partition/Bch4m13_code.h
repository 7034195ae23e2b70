// The 4-bit-correcting BCH code over GF(2^13) (x^13 + x^11 + x^10 + x^9 +
// x^7 + x^4 + 1) behind each 512-byte sector of the MBBS table page: 52
// parity bits, x^51 at bit 7 of byte 0, then four zero bits and a zero byte.
#pragma once

#include <cstdint>

#include "bbm/codes/Bch.h"

namespace bch4m13 {

constexpr int kParityBytes = 8;

}  // namespace bch4m13

// Parity of the first 2 * (length / 2) bytes (the message goes 16 bits a
// step, so an odd last byte is not part of it) into parity_length bytes,
// cleared first.
void BCH_4bits_m13(const unsigned char* data, unsigned char* parity, int length, int parity_length);
