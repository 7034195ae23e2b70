// The 8-bit-correcting BCH code over GF(2^13) (x^13 + x^4 + x^3 + x + 1) of
// the partition schemes' spare areas: 13 parity bytes per 512-byte sector,
// with its parameter record, the field helpers that come with it, and the
// 515-byte entry point with its own byte and bit order.
#pragma once

#include <cstdint>

namespace bch8 {
// The 104 low coefficients of g, x^103 at bit 7 of byte 0.
extern const uint8_t _bgenpoly_data[13];
// Row v (13 bytes, packed like the generator) = v(x) * x^104 mod g(x).
extern const uint8_t _encode_LUT_data[256 * 13];
}  // namespace bch8

struct codeparams {
    int32_t m;
    int32_t two_t;
    int32_t parity_bits;
    int32_t two_t_plus_1;
    int32_t t;
    int32_t data_bits;
    int32_t codeword_bits;
    int32_t flag;
    int32_t codeword_bytes;
    int32_t data_bytes;
    int32_t parity_bytes;
    int32_t codeword_bytes_again;
    int32_t data_bytes_again;
    uint8_t genpoly[13];
    int32_t table_rows;
    int32_t table_row_bytes;
    int32_t table_index_bits;
    const uint8_t* table;
    int32_t field_size;
};

// Decoder parameters: callers keep one beside each codeparams; the encoder
// neither fills nor reads it.
struct decparams {
    int32_t unused;
};

int initialize_BCH(codeparams* cp, decparams* dp);
int build_bch_encoder(codeparams* cp);
void free_bch_encoder(codeparams* cp);
void free_gf_tables();
// The 13 parity bytes of the cp->data_bits / 8 bytes at data (x^103 first,
// most significant bit first). -1 and nothing written for a record that is
// not this code's.
int bch_compute_checks(const codeparams* cp, const uint8_t* data, uint8_t* parity);

// Field tables: only GF(2^13) is supported (0; -1 for any other m).
int make_gf_tables(int m);
int make_gf_explicit(int m);
int build_gf(int m);
int32_t gfmul_explicit(int32_t a, int32_t b);
int32_t alphapower_explicit(int32_t n);
int32_t gfpow_explicit(int32_t a, int32_t n);

// out = a XOR b over ceil(bits / 8) bytes.
void xor_chunks_n(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t bits);
// dst = the big-endian array src of ceil(bits / 8) bytes shifted left by n
// bits, zero filled; src and dst may be the same array.
void shift_chunkarray_left(const uint8_t* src, int32_t n, uint8_t* dst, int32_t bits);
void shift_chunkarray_left_limited(const uint8_t* src, int32_t n, uint8_t* dst, int32_t bits);

// The 515-byte entry point: a sector and 3 spare bytes, byte pairs of the
// sector exchanged and the spare bytes reversed, each byte fed least
// significant bit first; parity byte j bit k = x^(8j+k). Only len 515 is
// coded (0); any other len writes nothing (-1).
int Ecc_13B_BCH(const uint8_t* src, uint8_t* parity, int len);
