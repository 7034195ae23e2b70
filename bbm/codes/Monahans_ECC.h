// The Hamming-type codes of the Monahans table pages.
#pragma once

#include <cstdint>

// SmartMedia ECC of 256 bytes, complemented, into out[0..2].
void Compute256(const uint8_t* data, uint8_t* out);
// Compute256 of each 256-byte half of the sector taken with the bytes of
// every pair exchanged, into out[0..5]; the sector is not changed.
void ECC_Monahans_2_3BByte(const uint8_t* data, uint8_t* out);
// The 22-bit code of the even-bit and the odd-bit lanes of 256 16-bit words,
// not complemented, into out[0..5]. width 1: word i = data[2i] + 256 *
// data[2i+1]; width 2: 256 * data[2i] + data[2i+1].
void ECC_Monahans_6BYTE(const uint8_t* data, uint8_t* out, uint8_t width);
