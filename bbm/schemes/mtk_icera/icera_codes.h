// The ICERA header checksum and the two chunk codes of the ICERA pages: a
// 16-bit Hamming-type value or a 52-bit BCH parity per 528-byte chunk of the
// whole page (main area and spare), stored at spare 8 + 16 x chunk.
#pragma once

#include <cstdint>

namespace bbm {
namespace icera {

// Sum of (b2 | b0 << 8 | b1 << 16) over the 4-byte groups, folded to 16 bits
// with OR, complemented.
uint32_t CalculateChecksumI4(const uint8_t* p, int len);

// Line parities over the byte index above four column-mix bits.
uint32_t mphalnand_ECCCalculate(const uint8_t* p, uint32_t len);

// 52-bit parity (GF(2^13), 0x25AF, t 4), message LSB first; 7 bytes, the
// stream from bit 0 of out[0], bits past 52 zero.
void CalculateParity(const uint8_t* msg, uint32_t len, uint8_t out[7]);

// The generator, bit i = coefficient of x^i.
uint64_t Bch4Generator();

constexpr uint32_t kChunkBytes = 528;
constexpr uint32_t kFieldAt = 8;      // spare offset of chunk 0's field
constexpr uint32_t kFieldStride = 16;

enum class ChunkCode : uint8_t { Ecc16, Bch4 };

// Writes the code fields of a page held in target byte order. Chunks are
// coded in order, so a later chunk's message holds the fields already
// written; a chunk's own field counts as 0 while it is coded.
struct IceraChunkCoder {
    ChunkCode code;

    uint32_t FieldBytes() const { return code == ChunkCode::Ecc16 ? 2u : 8u; }
    // False when the page holds no whole chunk or the fields do not fit the spare.
    bool Fits(uint32_t main_bytes, uint32_t page_bytes) const;
    void Code(uint8_t* page, uint32_t main_bytes, uint32_t page_bytes) const;
    // Recodes a page read back, in place, chunk by chunk: the index of the
    // first chunk whose stored field differs from the recomputed one (later
    // chunks untouched), -1 when every chunk matches (page unchanged).
    int FirstMismatch(uint8_t* page, uint32_t main_bytes, uint32_t page_bytes) const;
};

}  // namespace icera
}  // namespace bbm
