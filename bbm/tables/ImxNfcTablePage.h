// The i.MX NAND-controller table page: the two-bit map of every block in the
// first two 528-byte sectors of page 0, the "Bbt0" (main) or "1tbB" (mirror)
// signature and version after the first 512 map bytes, and the Reed-Solomon
// parity of each sector in its last nine spare bytes.
#pragma once

#include <cstdint>

namespace bbm {

class ImxNfcTablePage {
public:
    enum class Copy : uint8_t { kMain, kMirror };

    static constexpr uint32_t kSigAt = 512;
    static constexpr uint32_t kParityAt = 519;
    static constexpr uint32_t kSecondSector = 528;
    static constexpr uint32_t kSecondParityAt = 1047;
    static constexpr uint32_t kBytes = 1056;  // what the layout uses of the page
    static constexpr uint32_t kMaxBlocks = 4096;

    // Page offset of map byte k (k < 1024).
    static uint32_t MapOffset(uint32_t k) { return k < 512 ? k : k + 16; }

    // All 0xFF, then the signature, version and the blank first sector's
    // parity at 512..527, as the target's writer starts. `bytes` >= kBytes.
    static void Start(uint8_t* page, uint32_t bytes, Copy copy);
    // Clears block b's pair (b < kMaxBlocks); the page offset it changed.
    static uint32_t MarkBad(uint8_t* page, uint32_t b);
    // The parity routine checked against the constants Start wrote: true when
    // it agrees, else the first differing index with both bytes.
    static bool SelfCheck(const uint8_t* page, uint32_t* index, uint8_t* written, uint8_t* computed);
    // 16-bit devices exchange the bytes of every pair of the whole page, then
    // both sectors' parities go in (the second one only when asked).
    static void Seal(uint8_t* page, uint32_t bytes, bool width16, bool second_parity);

    // Start, MarkBad for each block, Seal.
    static void Build(uint8_t* page, uint32_t bytes, Copy copy, const uint32_t* bad, uint32_t n, bool width16,
                      bool second_parity);

    // The page of a table read: `words` 16-bit words, high byte first, into
    // `out` (words bytes on 8-bit devices, the low bytes; 2 * words on 16-bit
    // ones, each pair exchanged back). True when it holds a main table:
    // "Bbt0", version 1 and FF at 512..517; the parity is not looked at.
    static bool Read(const uint8_t* words, uint32_t n_words, bool width16, uint8_t* out, uint32_t out_bytes);

    // Sets bit s of out_bits[b] for every block the map lists bad (only 00
    // counts), for map bytes below main_bytes and every b below dev; the block
    // `own_block` is not recorded. True when the map named it.
    static bool Decode(const uint8_t* page, uint32_t page_bytes, uint32_t main_bytes, uint32_t dev,
                       uint32_t own_block, uint8_t* out_bits, int s);
};

}  // namespace bbm
