/*
 * Computes Hamming parities over 256-byte units and packs them in two different layouts. The
 * 3-byte form is complemented and serves a sector as two separately coded halves. The 6-byte form
 * splits 16-bit words into an even-bit and an odd-bit lane, runs HammingParts on each, and
 * interleaves the two results bit by bit.
 */
#include "bbm/codes/Monahans_ECC.h"

#include "bbm/codes/HammingParts.h"

namespace {

// Two lane bits, B above A.
inline uint32_t Lanes(uint32_t b, uint32_t a) { return (b << 1) | a; }

}  // namespace

void Compute256(const uint8_t* data, uint8_t* out) {
    const HammingParts p(data, 256);
    out[0] = static_cast<uint8_t>(~p.pairByte(4));
    out[1] = static_cast<uint8_t>(~p.pairByte(0));
    // The six column parities sit above two fixed 1 bits. All-zero and all-0xFF data both give FF
    // FF FF; a lone 0x01 in byte 0 gives AA AA AB.
    out[2] = static_cast<uint8_t>(((~uint32_t{p.cpBits()} & 0x3Fu) << 2) | 3u);
}

void ECC_Monahans_2_3BByte(const uint8_t* data, uint8_t* out) {
    uint8_t half[256];
    for (int h = 0; h < 2; ++h) {
        const uint8_t* src = data + 256 * h;
        for (int n = 0; n < 256; n += 2) {
            // Exchanging neighbours flips only index bit 0, so against the unswapped half the code
            // differs just by x0 and y0 trading places.
            half[n] = src[n + 1];
            half[n + 1] = src[n];
        }
        Compute256(half, out + 3 * h);
    }
}

void ECC_Monahans_6BYTE(const uint8_t* data, uint8_t* out, uint8_t width) {
    uint8_t lane_a[256];
    uint8_t lane_b[256];
    for (int i = 0; i < 256; ++i) {
        const uint32_t w = width == 2 ? (uint32_t{data[2 * i]} << 8) | data[2 * i + 1]
                                      : data[2 * i] | (uint32_t{data[2 * i + 1]} << 8);
        uint32_t a = 0;
        uint32_t b = 0;
        for (int q = 0; q < 8; ++q) {
            // Word 0x8001 puts bit 0 into lane_a as 0x01 and bit 15 into lane_b as 0x80.
            a |= ((w >> (2 * q)) & 1u) << q;
            b |= ((w >> (2 * q + 1)) & 1u) << q;
        }
        lane_a[i] = static_cast<uint8_t>(a);
        lane_b[i] = static_cast<uint8_t>(b);
    }
    const HammingParts A(lane_a, 256);
    const HammingParts B(lane_b, 256);
    // From bit 0 of out[0] upwards the two-bit fields run CP0, CP2, CP4, y0..y7, CP1, CP3, CP5,
    // x0..x7; these 22 fields leave the top four bits of out[5] zero.
    out[0] = static_cast<uint8_t>((Lanes(B.y(0), A.y(0)) << 6) | (Lanes(B.cp(4), A.cp(4)) << 4) |
                                  (Lanes(B.cp(2), A.cp(2)) << 2) | Lanes(B.cp(0), A.cp(0)));
    out[1] = static_cast<uint8_t>((Lanes(B.y(4), A.y(4)) << 6) | (Lanes(B.y(3), A.y(3)) << 4) |
                                  (Lanes(B.y(2), A.y(2)) << 2) | Lanes(B.y(1), A.y(1)));
    out[2] = static_cast<uint8_t>((Lanes(B.cp(1), A.cp(1)) << 6) | (Lanes(B.y(7), A.y(7)) << 4) |
                                  (Lanes(B.y(6), A.y(6)) << 2) | Lanes(B.y(5), A.y(5)));
    out[3] = static_cast<uint8_t>((Lanes(B.x(1), A.x(1)) << 6) | (Lanes(B.x(0), A.x(0)) << 4) |
                                  (Lanes(B.cp(5), A.cp(5)) << 2) | Lanes(B.cp(3), A.cp(3)));
    out[4] = static_cast<uint8_t>((Lanes(B.x(5), A.x(5)) << 6) | (Lanes(B.x(4), A.x(4)) << 4) |
                                  (Lanes(B.x(3), A.x(3)) << 2) | Lanes(B.x(2), A.x(2)));
    out[5] = static_cast<uint8_t>((Lanes(B.x(7), A.x(7)) << 2) | Lanes(B.x(6), A.x(6)));
}
