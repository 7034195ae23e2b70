#include "bbm/schemes/mtk_icera/MtkCodes.h"

#include "bbm/codes/HammingParts.h"
#include "core/include/ByteOrder.h"

namespace bbm {
namespace mtk {

namespace {

// The bits of v folded to one byte: its parity is XORTable of that byte.
uint8_t Fold(uint64_t v) {
    v ^= v >> 32;
    v ^= v >> 16;
    v ^= v >> 8;
    return static_cast<uint8_t>(v);
}

// The pass over n bytes (n a multiple of 8) word by word: index bits 0..2
// select bytes inside a little-endian 64-bit word, the higher ones words.
HammingParts Pass(const uint8_t* data, uint32_t n) {
    uint64_t total = 0;
    uint64_t by_word_bit[6] = {0, 0, 0, 0, 0, 0};
    for (uint32_t w = 0; w < n / 8; ++w) {
        const uint64_t v = load_le64(data + 8 * w);
        total ^= v;
        for (uint32_t k = 0; k < 6; ++k) by_word_bit[k] ^= v & (0 - static_cast<uint64_t>((w >> k) & 1u));
    }
    HammingParts h;
    h.lines = XORTable[Fold(total & 0xFF00FF00FF00FF00ull)] | XORTable[Fold(total & 0xFFFF0000FFFF0000ull)] << 1 |
              XORTable[Fold(total & 0xFFFFFFFF00000000ull)] << 2;
    for (uint32_t k = 0; k < 6; ++k) h.lines |= static_cast<uint32_t>(XORTable[Fold(by_word_bit[k])]) << (3 + k);
    h.col = Fold(total);
    h.parity = XORTable[h.col] != 0;
    return h;
}

// The split words of index_bits line-parity bits: y-word then x-word.
void SplitWords(const HammingParts& h, int index_bits, uint32_t& y, uint32_t& x) {
    y = h.cp(0) | h.cp(2) << 1 | h.cp(4) << 2 | h.yWord(index_bits) << 3;
    x = h.cp(1) | h.cp(3) << 1 | h.cp(5) << 2 | h.xWord(index_bits) << 3;
}

}  // namespace

const uint8_t XORTable[256] = {
#define P2(n) n, n ^ 1, n ^ 1, n
#define P4(n) P2(n), P2(n ^ 1), P2(n ^ 1), P2(n)
#define P6(n) P4(n), P4(n ^ 1), P4(n ^ 1), P4(n)
    P6(0), P6(1), P6(1), P6(0)
#undef P6
#undef P4
#undef P2
};

static_assert(sizeof(XORTable) == 256, "one entry per byte value");

void GetECCVal(const uint8_t* data, uint8_t* out) {
    uint32_t y = 0;
    uint32_t x = 0;
    SplitWords(Pass(data, 512), 9, y, x);
    out[0] = static_cast<uint8_t>(y);
    out[1] = static_cast<uint8_t>(y >> 8);
    out[2] = static_cast<uint8_t>(x);
    out[3] = static_cast<uint8_t>(x >> 8);
}

void make_ecc_256_ECC2(uint8_t* out, const uint8_t* data) {
    uint32_t y = 0;
    uint32_t x = 0;
    SplitWords(Pass(data, 256), 8, y, x);
    const uint32_t v = ((y ^ 0x7FFu) & 0x7FFu) << 12 | ((x ^ 0x7FFu) & 0x7FFu);
    out[0] = static_cast<uint8_t>(v >> 16);
    out[1] = static_cast<uint8_t>(v >> 8);
    out[2] = static_cast<uint8_t>(v);
}

void make_ecc_8_ECC2(uint8_t* out, const uint8_t* data) {
    uint32_t y = 0;
    uint32_t x = 0;
    // Four index bits over 8 bytes: x3 is always 0, y3 the parity of all.
    SplitWords(Pass(data, 8), 4, y, x);
    out[0] = static_cast<uint8_t>((y ^ 0x7Fu) & 0x7Fu);
    out[1] = static_cast<uint8_t>((x ^ 0x7Fu) & 0x7Fu);
}

}  // namespace mtk
}  // namespace bbm
