/*
 * Packs Hamming parities into several bit layouts. HammingParts gathers the parities of a block,
 * and the layout functions order, shift and invert its bits. EccGen3 and make_ecc_512 leave their
 * result in the global ecc_gen, which the next such call overwrites; the other generators return
 * it or write to the caller's buffer. The interleaved format first splits 512 bytes into two
 * streams, then weaves their two codes together.
 */
#include "bbm/codes/EccGen.h"

#include <array>

uint8_t ecc_gen[3];

namespace {

constexpr uint8_t ParityOf(uint32_t v) {
    uint32_t p = 0;
    // v & (v - 1) clears the lowest set bit, so p flips once per set bit: 0b1011 takes three
    // passes and yields 1.
    for (; v != 0; v &= v - 1) {
        p ^= 1;
    }
    return static_cast<uint8_t>(p);
}

constexpr std::array<uint8_t, 256> MakeColParityTable() {
    std::array<uint8_t, 256> t{};
    const uint8_t masks[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
    for (uint32_t v = 0; v < 256; ++v) {
        // Bit 0 is the parity of the whole byte, bit 1 stays 0 and bits 2..7 follow the masks; v =
        // 1 hits 0x55, 0x33 and 0x0F, giving 0x55.
        uint32_t e = ParityOf(v);
        for (int i = 0; i < 6; ++i) {
            e |= uint32_t{ParityOf(v & masks[i])} << (2 + i);
        }
        t[v] = static_cast<uint8_t>(e);
    }
    return t;
}

constexpr std::array<uint8_t, 256> kColParity = MakeColParityTable();

}  // namespace

const uint8_t yaffs_ColParityTable[256] = {
#define ROW(i) kColParity[i], kColParity[i + 1], kColParity[i + 2], kColParity[i + 3], \
               kColParity[i + 4], kColParity[i + 5], kColParity[i + 6], kColParity[i + 7]
    ROW(0),   ROW(8),   ROW(16),  ROW(24),  ROW(32),  ROW(40),  ROW(48),  ROW(56),
    ROW(64),  ROW(72),  ROW(80),  ROW(88),  ROW(96),  ROW(104), ROW(112), ROW(120),
    ROW(128), ROW(136), ROW(144), ROW(152), ROW(160), ROW(168), ROW(176), ROW(184),
    ROW(192), ROW(200), ROW(208), ROW(216), ROW(224), ROW(232), ROW(240), ROW(248),
#undef ROW
};

void EccGen3PairLayout(const HammingParts& p, bool complemented, uint8_t out[3]) {
    // Zero parities come out as 0xFF when complemented, the value erased NAND reads.
    const uint8_t mask = complemented ? 0xFF : 0x00;
    out[0] = static_cast<uint8_t>(p.pairByte(0) ^ mask);
    out[1] = static_cast<uint8_t>(p.pairByte(4) ^ mask);
    out[2] = static_cast<uint8_t>(((p.cpBits() << 2) | (p.x(8) << 1) | p.y(8)) ^ mask);
}

uint32_t EccGen3Nfc24(const HammingParts& p) {
    // From the top: x(0), y(0), cpBits, x(8), y(8), then pairByte(4) at bits 13..6, straddling mid
    // and lo, and last the upper six bits of pairByte(0).
    const uint32_t hi = (p.x(0) << 7) | (p.y(0) << 6) | p.cpBits();
    const uint32_t mid = (p.x(8) << 7) | (p.y(8) << 6) | (p.pairByte(4) >> 2);
    const uint32_t lo = ((p.pairByte(4) & 3u) << 6) | (p.pairByte(0) >> 2u);
    return ~((hi << 16) | (mid << 8) | lo) & 0xFFFFFFu;
}

uint16_t EccGen3SplitY(const HammingParts& p, int index_bits) {
    // The even-numbered cp bits go here and the odd ones into EccGen3SplitX, so all six need both
    // halves.
    return static_cast<uint16_t>((p.yWord(index_bits) << 3) | (p.cp(4) << 2) | (p.cp(2) << 1) | p.cp(0));
}

uint16_t EccGen3SplitX(const HammingParts& p, int index_bits) {
    return static_cast<uint16_t>((p.xWord(index_bits) << 3) | (p.cp(5) << 2) | (p.cp(3) << 1) | p.cp(1));
}

void EccGen3To(const uint8_t* sector, bool complemented, uint8_t out[3]) {
    EccGen3PairLayout(HammingParts(sector, 512), complemented, out);
}

void EccGen3(const uint8_t* sector, bool complemented) {
    EccGen3To(sector, complemented, ecc_gen);
}

void EccGen_S(const uint8_t* sector, uint8_t* out) {
    EccGen3To(sector, true, out);
}

void make_ecc_512(const uint8_t* sector) {
    // Reversing every 4-byte group maps index i to i ^ 3: for an odd-parity
    // byte that flips index bits 0 and 1, so x0 <-> y0 and x1 <-> y1 when the
    // sector's parity is odd; the column parities stay.
    HammingParts p(sector, 512);
    if (p.parity) {
        // An even number of odd-parity bytes cancels these flips, hence the test.
        p.lines ^= 3u;
    }
    EccGen3PairLayout(p, false, ecc_gen);
}

uint32_t EccGen3Nfc24Of(const uint8_t* sector) {
    return EccGen3Nfc24(HammingParts(sector, 512));
}

void stream_split(const uint8_t* words, uint8_t a[256], uint8_t b[256]) {
    for (int k = 0; k < 256; ++k) {
        // Low byte first. Bytes 0xAA 0xAA have only odd bits set, so a[k] becomes 0xFF and b[k] 0.
        const uint32_t w = words[2 * k] | (uint32_t{words[2 * k + 1]} << 8);
        uint32_t odd = 0;
        uint32_t even = 0;
        for (int j = 0; j < 8; ++j) {
            odd |= ((w >> (2 * j + 1)) & 1u) << j;
            even |= ((w >> (2 * j)) & 1u) << j;
        }
        a[k] = static_cast<uint8_t>(odd);
        b[k] = static_cast<uint8_t>(even);
    }
}

namespace {

// Two bits a, b side by side, a the higher.
inline uint32_t Two(uint32_t a, uint32_t b) { return (a << 1) | b; }

}  // namespace

void yaffs_ECCCalculate(const uint8_t* a, const uint8_t* b, uint8_t* out) {
    const HammingParts A(a, 256);
    const HammingParts B(b, 256);
    // Bytes 0..7, 14 and 15 keep this fill.
    for (int i = 0; i < 16; ++i) {
        out[i] = 0xFF;
    }
    // Taking bytes 9, 8, 11, 10, 13, 12 from their low bits up, the pairs run cp 0, 2, 4, y 0..7,
    // cp 1, 3, 5, x 0..7. These 22 pairs make 44 bits, so the top four bits of out[12] are 0.
    out[8] = static_cast<uint8_t>((Two(A.y(4), B.y(4)) << 6) | (Two(A.y(3), B.y(3)) << 4) |
                                  (Two(A.y(2), B.y(2)) << 2) | Two(A.y(1), B.y(1)));
    out[9] = static_cast<uint8_t>((Two(A.y(0), B.y(0)) << 6) | (Two(A.cp(4), B.cp(4)) << 4) |
                                  (Two(A.cp(2), B.cp(2)) << 2) | Two(A.cp(0), B.cp(0)));
    out[10] = static_cast<uint8_t>((Two(A.x(1), B.x(1)) << 6) | (Two(A.x(0), B.x(0)) << 4) |
                                   (Two(A.cp(5), B.cp(5)) << 2) | Two(A.cp(3), B.cp(3)));
    out[11] = static_cast<uint8_t>((Two(A.cp(1), B.cp(1)) << 6) | (Two(A.y(7), B.y(7)) << 4) |
                                   (Two(A.y(6), B.y(6)) << 2) | Two(A.y(5), B.y(5)));
    out[12] = static_cast<uint8_t>((Two(A.x(7), B.x(7)) << 2) | Two(A.x(6), B.x(6)));
    out[13] = static_cast<uint8_t>((Two(A.x(5), B.x(5)) << 6) | (Two(A.x(4), B.x(4)) << 4) |
                                   (Two(A.x(3), B.x(3)) << 2) | Two(A.x(2), B.x(2)));
}

void EccGen_IMI6B(const uint8_t* words, uint8_t* out) {
    uint8_t a[256];
    uint8_t b[256];
    stream_split(words, a, b);
    yaffs_ECCCalculate(a, b, out);
}

uint16_t make_ecc_3byte(const uint8_t* bytes) {
    const uint8_t b0 = bytes[0];
    const uint8_t b1 = bytes[1];
    const uint8_t b2 = bytes[2];
    const uint8_t all = static_cast<uint8_t>(b0 ^ b1 ^ b2);
    static const uint8_t kMasks[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
    // Bits 0 and 1 split the bytes by index bit 1, bits 8 and 9 by index bit 0, and bits 2..7 are
    // column parities over all three. Bytes 1, 0, 0 give 0x155, returned inverted as 0x2AA.
    uint32_t v = Parity8(static_cast<uint8_t>(b0 ^ b1)) | (Parity8(b2) << 1) |
                 (Parity8(static_cast<uint8_t>(b0 ^ b2)) << 8) | (Parity8(b1) << 9);
    for (int i = 0; i < 6; ++i) {
        v |= Parity8(static_cast<uint8_t>(all & kMasks[i])) << (2 + i);
    }
    return static_cast<uint16_t>(~v & 0x3FFu);
}
