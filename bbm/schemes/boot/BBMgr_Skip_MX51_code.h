// The BCH codes of the i.MX51 boot structures, over GF(2^13) with
// x^13 + x^4 + x^3 + x + 1: the message read as little-endian 16-bit words,
// each word from bit 15 down and every bit complemented; the remainder
// complemented, padded with 1 bits to whole 16-bit words and stored word by
// word (most significant word first), each word low byte first.
#pragma once

#include <cstdint>

// 8-bit correcting: 524 bytes in, 14 bytes out (byte 12 is always 0xFF).
void ECC_Skip_MX51_14BYTE(const uint8_t* data, uint8_t* code);

// 4-bit correcting: 520 bytes in, 8 bytes out.
void ECC_Skip_iMX51_8BYTE(const uint8_t* data, uint8_t* code);
