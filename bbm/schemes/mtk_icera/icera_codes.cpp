/*
 * Computes a header checksum and the per-chunk codes of a page, and checks those codes on a page
 * read back. IceraChunkCoder cuts main and spare together into 528-byte chunks; Field picks the
 * Hamming-type value or the BCH parity for each. Coding and checking must visit the chunks in the
 * same order, because fields stored earlier can lie inside a later chunk. Call Fits first, as
 * neither Code nor FirstMismatch checks the sizes.
 */
#include "bbm/schemes/mtk_icera/icera_codes.h"

#include <cstring>

#include "bbm/codes/Bch.h"
#include "bbm/codes/HammingParts.h"
#include "core/include/ByteOrder.h"

namespace bbm {
namespace icera {

namespace {

const Bch& Encoder() {
    static Bch bch;
    // The local static runs Init once, on the first call, and later callers share that encoder.
    static const bool ready = bch.Init(13, 0x25AF, 4, false, Bch::Order::kLsbFirst);
    (void)ready;
    return bch;
}

uint32_t Chunks(uint32_t page_bytes) { return page_bytes / kChunkBytes; }

// The last chunk of the 4-bit code leaves its own 8-byte field out.
uint32_t MessageBytes(ChunkCode code, uint32_t j, uint32_t chunks) {
    // With 2048 main and 2112 page bytes, the last chunk starts at 1584 and its field at 2104, so
    // a 520-byte message ends right before the field.
    return code == ChunkCode::Bch4 && j + 1 == chunks ? kChunkBytes - 8 : kChunkBytes;
}

void Field(ChunkCode code, const uint8_t* chunk, uint32_t len, uint8_t out[8]) {
    if (code == ChunkCode::Ecc16) {
        store_le16(out, static_cast<uint16_t>(mphalnand_ECCCalculate(chunk, len)));
        return;
    }
    CalculateParity(chunk, len, out);
    // The parity fills 7 bytes; the eighth is set so that the whole 8-byte field is defined when
    // stored and compared.
    out[7] = 0;
}

}  // namespace

uint32_t CalculateChecksumI4(const uint8_t* p, int len) {
    uint32_t s = 0;
    for (int i = 0; i + 4 <= len; i += 4) {
        // The fourth byte of a group does not count: 01 02 03 04 adds 0x020103. A tail shorter
        // than 4 bytes is ignored.
        s += uint32_t{p[i + 2]} | uint32_t{p[i]} << 8 | uint32_t{p[i + 1]} << 16;
    }
    while ((s >> 16) != 0) s = (s & 0xFFFFu) | (s >> 16);
    // The complement spans 32 bits, so the upper half comes out as ones: a folded 0x1234 returns
    // 0xFFFFEDCB.
    return ~s;
}

uint32_t mphalnand_ECCCalculate(const uint8_t* p, uint32_t len) {
    const HammingParts h(p, len / 4 * 4);
    auto c = [&h](int k) { return (uint32_t{h.col} >> k) & 1u; };
    const uint32_t b0 = c(0) ^ c(1) ^ c(5) ^ c(6) ^ c(7);
    const uint32_t b1 = c(1) ^ c(3) ^ c(4) ^ c(7);
    const uint32_t b2 = c(0) ^ c(1) ^ c(2) ^ c(4) ^ c(6);
    const uint32_t b3 = c(0) ^ c(2) ^ c(3) ^ c(5);
    // A 528-byte chunk needs 10 index bits, which with the 4 column bits makes 14 and fits the
    // 16-bit field.
    return b0 | b1 << 1 | b2 << 2 | b3 << 3 | h.lines << 4;
}

void CalculateParity(const uint8_t* msg, uint32_t len, uint8_t out[7]) {
    Encoder().Encode(msg, len, Bch::kPlain, Bch::Packing::kHighFirstLsb, out);
}

uint64_t Bch4Generator() {
    uint64_t g = 0;
    for (int i = 0; i <= Encoder().ParityBits(); ++i) {
        if (Encoder().GeneratorCoef(i)) g |= uint64_t{1} << i;
    }
    return g;
}

bool IceraChunkCoder::Fits(uint32_t main_bytes, uint32_t page_bytes) const {
    const uint32_t chunks = Chunks(page_bytes);
    if (chunks == 0 || page_bytes < main_bytes) return false;
    // Four chunks of Bch4 need 8 + 16 x 3 + 8 = 64 spare bytes. The zero test above keeps chunks -
    // 1 from wrapping.
    return uint64_t{kFieldAt} + kFieldStride * (chunks - 1) + FieldBytes() <= page_bytes - main_bytes;
}

void IceraChunkCoder::Code(uint8_t* page, uint32_t main_bytes, uint32_t page_bytes) const {
    const uint32_t chunks = Chunks(page_bytes);
    for (uint32_t j = 0; j < chunks; ++j) {
        uint8_t* field = page + main_bytes + kFieldAt + kFieldStride * j;
        // The field may lie inside the chunk being coded, so its old content must not influence
        // the result.
        std::memset(field, 0, FieldBytes());
        uint8_t value[8];
        Field(code, page + kChunkBytes * j, MessageBytes(code, j, chunks), value);
        std::memcpy(field, value, FieldBytes());
    }
}

int IceraChunkCoder::FirstMismatch(uint8_t* page, uint32_t main_bytes, uint32_t page_bytes) const {
    const uint32_t chunks = Chunks(page_bytes);
    for (uint32_t j = 0; j < chunks; ++j) {
        uint8_t* field = page + main_bytes + kFieldAt + kFieldStride * j;
        uint8_t stored[8];
        std::memcpy(stored, field, FieldBytes());
        std::memset(field, 0, FieldBytes());
        uint8_t value[8];
        Field(code, page + kChunkBytes * j, MessageBytes(code, j, chunks), value);
        // Restores a matching field before later chunks that contain it are coded. On a mismatch
        // the page is left holding the recomputed field.
        std::memcpy(field, value, FieldBytes());
        if (std::memcmp(stored, value, FieldBytes()) != 0) return static_cast<int>(j);
    }
    return -1;
}

}  // namespace icera
}  // namespace bbm
