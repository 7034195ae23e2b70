// The MediaTek sector codes: Hamming line and column parities in the
// split-word layout, packed three ways. The scheme classes' members of these
// names forward here.
#pragma once

#include <cstdint>

namespace bbm {
namespace mtk {

// Entry i: the parity of the bits of i.
extern const uint8_t XORTable[256];

// 512 bytes -> y-word then x-word, each as little-endian 16 bits, not complemented.
void GetECCVal(const uint8_t* data, uint8_t* out);
// 256 bytes -> ((~y-word & 0x7FF) << 12 | (~x-word & 0x7FF)), most significant byte first.
void make_ecc_256_ECC2(uint8_t* out, const uint8_t* data);
// 8 bytes -> out[0] = ~y-word & 0x7F, out[1] = ~x-word & 0x7F.
void make_ecc_8_ECC2(uint8_t* out, const uint8_t* data);

}  // namespace mtk
}  // namespace bbm
