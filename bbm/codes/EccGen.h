// The framework's spare-area codes: the 24-bit EccGen3 Hamming code over a
// 512-byte sector with its packings, the two-lane 16-byte code of a 16-bit
// bus, and the NFC 3-byte code.
#pragma once

#include <cstdint>

#include "bbm/codes/HammingParts.h"

// Result buffer of EccGen3 and make_ecc_512; callers copy it out at once.
extern uint8_t ecc_gen[3];

// bit 0 parity of v, bit 1 zero, bits 2..7 CP0..CP5 of the single byte v.
extern const uint8_t yaffs_ColParityTable[256];

// EccGen3 pair layout: [x3 y3 x2 y2 x1 y1 x0 y0] [x7 y7 .. x4 y4] [CP5..CP0 x8 y8].
void EccGen3PairLayout(const HammingParts& parts, bool complemented, uint8_t out[3]);
// NFC24 layout: the complemented 24-bit value.
uint32_t EccGen3Nfc24(const HammingParts& parts);
// Split-word layout over index_bits index bits (9 for 512 bytes):
// y-word [y.. y0 CP4 CP2 CP0], x-word [x.. x0 CP5 CP3 CP1], not complemented.
uint16_t EccGen3SplitY(const HammingParts& parts, int index_bits);
uint16_t EccGen3SplitX(const HammingParts& parts, int index_bits);

// The pair layout of 512 bytes into out[0..2]; what EccGen3 does, without the global.
void EccGen3To(const uint8_t* sector, bool complemented, uint8_t out[3]);
void EccGen3(const uint8_t* sector, bool complemented);
// out[0..2] = the complemented pair layout; ecc_gen and out[3] untouched.
void EccGen_S(const uint8_t* sector, uint8_t* out);
// ecc_gen = the pair layout of the sector with every 4-byte group reversed.
void make_ecc_512(const uint8_t* sector);
// The NFC24 value of 512 bytes.
uint32_t EccGen3Nfc24Of(const uint8_t* sector);

// The 512 bytes hold 256 16-bit words, word k = byte 2k + 256 * byte 2k+1;
// a[k] takes the word's odd bits, b[k] its even bits.
void stream_split(const uint8_t* words, uint8_t a[256], uint8_t b[256]);
// out[0..15]: 0xFF but bytes 8..13, the two 22-bit codes of a and b interleaved.
void yaffs_ECCCalculate(const uint8_t* a, const uint8_t* b, uint8_t* out);
void EccGen_IMI6B(const uint8_t* words, uint8_t* out);

// The 10-bit NFC 3-byte code of bytes[0..2].
uint16_t make_ecc_3byte(const uint8_t* bytes);
