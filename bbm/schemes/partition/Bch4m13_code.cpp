#include "bbm/schemes/partition/Bch4m13_code.h"

#include <cstring>

#include "core/include/ByteOrder.h"

namespace bch4m13 {

namespace {

constexpr int kBits = 52;

// The remainder register with x^51 at bit 63; bits 11..0 stay 0. Slice k,
// row v: v * x^(8k + 52) mod g, so sixteen message bytes go in one step.
constexpr int kSlices = 16;
struct Slices {
    uint64_t t[kSlices][256];

    Slices() {
        // The generator comes from the engine (too large for a stack); the
        // slices only regroup it.
        static Bch bch;
        bch.Init(13, 0x2E91, 4, false, Bch::Order::kMsbFirst);
        uint64_t g = 0;  // g without x^52, top-aligned
        for (int i = 0; i < kBits; ++i) {
            if (bch.GeneratorCoef(i)) g |= uint64_t{1} << (i + 64 - kBits);
        }
        for (uint32_t v = 0; v < 256; ++v) {
            // v * x^52 mod g, one bit at a time.
            uint64_t r = 0;
            for (int b = 7; b >= 0; --b) {
                const bool top = ((r >> 63) & 1u) != (((v >> b) & 1u) != 0);
                r <<= 1;
                if (top) r ^= g;
            }
            t[0][v] = r;
            for (int k = 1; k < kSlices; ++k) {
                // Eight more zero bits.
                for (int b = 0; b < 8; ++b) {
                    const bool top = (r >> 63) != 0;
                    r <<= 1;
                    if (top) r ^= g;
                }
                t[k][v] = r;
            }
        }
    }
};

const Slices& Tables() {
    static const Slices s;
    return s;
}

}  // namespace

}  // namespace bch4m13

void BCH_4bits_m13(const unsigned char* data, unsigned char* parity, int length, int parity_length) {
    if (parity == nullptr || parity_length <= 0) return;
    std::memset(parity, 0, static_cast<size_t>(parity_length));
    const bch4m13::Slices& s = bch4m13::Tables();
    // The message goes 16 bits a step: an odd last byte is not part of it.
    const size_t n = length > 0 && data != nullptr ? static_cast<size_t>(length) & ~size_t{1} : 0;
    uint64_t r = 0;
    size_t i = 0;
    const auto spread = [&s](uint64_t v, int k) {
        return s.t[k + 7][v >> 56] ^ s.t[k + 6][(v >> 48) & 0xFF] ^ s.t[k + 5][(v >> 40) & 0xFF] ^
               s.t[k + 4][(v >> 32) & 0xFF] ^ s.t[k + 3][(v >> 24) & 0xFF] ^ s.t[k + 2][(v >> 16) & 0xFF] ^
               s.t[k + 1][(v >> 8) & 0xFF] ^ s.t[k][v & 0xFF];
    };
    for (; i + 16 <= n; i += 16) r = spread(r ^ load_be64(data + i), 8) ^ spread(load_be64(data + i + 8), 0);
    for (; i + 8 <= n; i += 8) r = spread(r ^ load_be64(data + i), 0);
    for (; i < n; ++i) r = (r << 8) ^ s.t[0][(r >> 56) ^ data[i]];
    uint8_t out[bch4m13::kParityBytes];
    store_be64(out, r);  // x^51 at bit 7 of byte 0; the last 12 bits are 0
    const int k = parity_length < bch4m13::kParityBytes ? parity_length : bch4m13::kParityBytes;
    std::memcpy(parity, out, static_cast<size_t>(k));
}
