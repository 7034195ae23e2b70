/*
 * Computes 13 parity bytes by two routes that share field and generator but differ in bit order:
 * bch_compute_checks uses the MSB-first engine, Ecc_13B_BCH the LSB-first one. build_bch_encoder
 * has to fill the record first, since bch_compute_checks takes the message length from it and
 * rejects other parameters. The lookup table is made at compile time and handed out through the
 * record, while encoding runs on the engines. The field helpers work by shifts and need no tables.
 */
#include "bbm/codes/Bch8Spare_code.h"

#include <array>

#include "bbm/codes/Bch.h"

namespace {

constexpr uint32_t kFieldPoly = 0x201B;
constexpr int kM = 13;
constexpr int kParityBytes = 13;

// The x^104 term is implied. Row 1 of the table equals these bytes: only the last of its eight
// steps has a set feedback bit, and that step XORs kGen into a zero register.
constexpr std::array<uint8_t, 13> kGen = {0x15, 0xF9, 0x14, 0xE0, 0x7B, 0x0C, 0x13,
                                          0x87, 0x41, 0xC5, 0xC4, 0xFB, 0x23};

// Row v: byte v fed bit by bit into a zero 104-bit register.
constexpr std::array<uint8_t, 256 * 13> MakeLut() {
    std::array<uint8_t, 256 * 13> lut{};
    for (uint32_t v = 0; v < 256; ++v) {
        uint8_t r[13] = {};
        for (int b = 7; b >= 0; --b) {
            // Taken before the shift, which pushes the top bit out of r[0].
            const uint32_t f = ((r[0] >> 7) ^ (v >> b)) & 1u;
            for (int i = 0; i < 12; ++i) {
                // Ascending order matters: r[i + 1] must still hold its unshifted top bit.
                r[i] = static_cast<uint8_t>((r[i] << 1) | (r[i + 1] >> 7));
            }
            r[12] = static_cast<uint8_t>(r[12] << 1);
            if (f) {
                for (int i = 0; i < 13; ++i) {
                    r[i] = static_cast<uint8_t>(r[i] ^ kGen[i]);
                }
            }
        }
        for (int i = 0; i < 13; ++i) {
            lut[13 * v + i] = r[i];
        }
    }
    return lut;
}

constexpr std::array<uint8_t, 256 * 13> kLut = MakeLut();

struct Engines {
    Bch msb;
    Bch lsb;
    Engines() {
        msb.Init(kM, kFieldPoly, 8, false, Bch::Order::kMsbFirst);
        lsb.Init(kM, kFieldPoly, 8, false, Bch::Order::kLsbFirst);
    }
};

const Engines& Code() {
    static const Engines engines;
    return engines;
}

}  // namespace

namespace bch8 {
const uint8_t _bgenpoly_data[13] = {0x15, 0xF9, 0x14, 0xE0, 0x7B, 0x0C, 0x13,
                                    0x87, 0x41, 0xC5, 0xC4, 0xFB, 0x23};
#define ROW(v) kLut[13 * (v)], kLut[13 * (v) + 1], kLut[13 * (v) + 2], kLut[13 * (v) + 3], \
               kLut[13 * (v) + 4], kLut[13 * (v) + 5], kLut[13 * (v) + 6], kLut[13 * (v) + 7], \
               kLut[13 * (v) + 8], kLut[13 * (v) + 9], kLut[13 * (v) + 10], kLut[13 * (v) + 11], \
               kLut[13 * (v) + 12]
#define ROW8(v) ROW(v), ROW(v + 1), ROW(v + 2), ROW(v + 3), ROW(v + 4), ROW(v + 5), ROW(v + 6), ROW(v + 7)
#define ROW64(v) ROW8(v), ROW8(v + 8), ROW8(v + 16), ROW8(v + 24), ROW8(v + 32), ROW8(v + 40), \
                 ROW8(v + 48), ROW8(v + 56)
const uint8_t _encode_LUT_data[256 * 13] = {ROW64(0), ROW64(64), ROW64(128), ROW64(192)};
#undef ROW64
#undef ROW8
#undef ROW
}  // namespace bch8

int build_bch_encoder(codeparams* cp) {
    if (cp == nullptr) {
        return -1;
    }
    // The sizes hang together: 4096 + 104 = 4200 bits, 512 + 13 = 525 bytes, and 2^13 - 1 = 8191
    // nonzero field elements.
    cp->m = kM;
    cp->two_t = 16;
    cp->parity_bits = 104;
    cp->two_t_plus_1 = 17;
    cp->t = 8;
    cp->data_bits = 4096;
    cp->codeword_bits = 4200;
    cp->flag = 1;
    cp->codeword_bytes = 525;
    cp->data_bytes = 512;
    cp->parity_bytes = kParityBytes;
    cp->codeword_bytes_again = 525;
    cp->data_bytes_again = 512;
    for (int i = 0; i < 13; ++i) {
        cp->genpoly[i] = bch8::_bgenpoly_data[i];
    }
    cp->table_rows = 256;
    cp->table_row_bytes = 13;
    cp->table_index_bits = 8;
    // Points at static storage, so the record owns nothing and free_bch_encoder has nothing to
    // release.
    cp->table = bch8::_encode_LUT_data;
    cp->field_size = 8191;
    return 0;
}

int initialize_BCH(codeparams* cp, decparams* /*dp*/) {
    return build_bch_encoder(cp);
}

void free_bch_encoder(codeparams* /*cp*/) {}

void free_gf_tables() {}

int bch_compute_checks(const codeparams* cp, const uint8_t* data, uint8_t* parity) {
    if (cp == nullptr || cp->parity_bits != 104 || cp->parity_bytes != kParityBytes ||
        cp->table == nullptr || cp->data_bits < 0 || cp->data_bits % 8 != 0) {
        return -1;
    }
    Code().msb.Encode(data, static_cast<size_t>(cp->data_bits / 8), Bch::kPlain,
                      Bch::Packing::kHighFirstMsb, parity);
    return 0;
}

int make_gf_tables(int m) { return m == kM ? 0 : -1; }
int make_gf_explicit(int m) { return m == kM ? 0 : -1; }
int build_gf(int m) { return m == kM ? 0 : -1; }

// Shift-and-add product, reduced at each doubling so that x stays below 0x2000. For 0x1000 times
// 2, x doubles to 0x2000, is reduced to 0x1B, and the next bit of b adds that to r.
int32_t gfmul_explicit(int32_t a, int32_t b) {
    uint32_t x = static_cast<uint32_t>(a) & 0x1FFF;
    uint32_t y = static_cast<uint32_t>(b) & 0x1FFF;
    uint32_t r = 0;
    while (y != 0) {
        if (y & 1u) {
            r ^= x;
        }
        y >>= 1;
        x <<= 1;
        if (x & 0x2000u) {
            x ^= kFieldPoly;
        }
    }
    return static_cast<int32_t>(r & 0x1FFF);
}

int32_t gfpow_explicit(int32_t a, int32_t n) {
    // Nonzero elements satisfy a^8191 = 1, so the exponent can be reduced; n = -1 becomes 8190 and
    // gives the inverse.
    int32_t e = n % 8191;
    if (e < 0) {
        e += 8191;
    }
    int32_t result = 1;
    int32_t base = a;
    while (e != 0) {
        if (e & 1) {
            result = gfmul_explicit(result, base);
        }
        base = gfmul_explicit(base, base);
        e >>= 1;
    }
    return result;
}

int32_t alphapower_explicit(int32_t n) {
    return gfpow_explicit(2, n);
}

void xor_chunks_n(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t bits) {
    const int32_t bytes = (bits + 7) / 8;
    for (int32_t i = 0; i < bytes; ++i) {
        out[i] = static_cast<uint8_t>(a[i] ^ b[i]);
    }
}

void shift_chunkarray_left(const uint8_t* src, int32_t n, uint8_t* dst, int32_t bits) {
    const int32_t bytes = (bits + 7) / 8;
    if (n < 0) {
        n = 0;
    }
    // Walking upwards reads src at or above the byte being written, which is what allows src ==
    // dst. For n = 12, q is 1 and r is 4: dst[0] joins the low half of src[1] with the high half
    // of src[2].
    const int32_t q = n / 8;
    const int32_t r = n % 8;
    for (int32_t i = 0; i < bytes; ++i) {
        const int32_t s = i + q;
        const uint32_t hi = s < bytes ? src[s] : 0u;
        const uint32_t lo = s + 1 < bytes ? src[s + 1] : 0u;
        dst[i] = static_cast<uint8_t>(r == 0 ? hi : (hi << r) | (lo >> (8 - r)));
    }
}

void shift_chunkarray_left_limited(const uint8_t* src, int32_t n, uint8_t* dst, int32_t bits) {
    shift_chunkarray_left(src, n, dst, bits);
}

int Ecc_13B_BCH(const uint8_t* src, uint8_t* parity, int len) {
    if (len != 515) {
        return -1;
    }
    const Bch& bch = Code().lsb;
    Bch::State s;
    bch.Begin(s);
    // 512 is even, so the pair exchange is complete within this call; the remainder in s carries
    // on into the spare bytes.
    bch.Feed(s, src, 512, Bch::kSwapPairs);
    const uint8_t spare[3] = {src[514], src[513], src[512]};
    bch.Feed(s, spare, 3);
    bch.Pack(s, Bch::Packing::kLowFirstLsb, parity);
    return 0;
}
