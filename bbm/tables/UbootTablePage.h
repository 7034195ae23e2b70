// The U-Boot table page of a 2048 + 64-byte page: the two-bit map of up to
// 8192 blocks over the whole data area, "Bbt0" (main) or "1tbB" (mirror) and
// version 1 in the first spare bytes, the Reed-Solomon parity of every
// 512-byte sector with its spare bytes 0..6, then the 528-byte sector layout.
#pragma once

#include <cstdint>

namespace bbm {

struct UbootTablePage {
    static constexpr uint32_t kMain = 2048;
    static constexpr uint32_t kSpare = 64;
    static constexpr uint32_t kBytes = kMain + kSpare;
    static constexpr uint32_t kMaxBlocks = 4 * kMain;

    // Data then spare order: all 0xFF, the signature of `type` (1 main, 2
    // mirror, other none) at the first spare byte, the pairs of the bad blocks
    // (blocks at or past kMaxBlocks ignored).
    static void Generate(uint8_t* page, int type, const uint32_t* bad, uint32_t n);
    // Sector i's message: data 512i.. and spare 16i..16i + 6 (519 bytes).
    static void SubPage(uint32_t i, const uint8_t* page, uint8_t* message);
    // Parity bytes 7..15 into spare 16i + 7..16i + 15.
    static void PutParity(uint32_t i, uint8_t* page, const uint8_t* parity);
    // Every sector's parity, then the 528-byte sector layout.
    static void InsertParity(uint8_t* page);
};

// Data-then-spare order into 528-byte sectors (512 data + 16 spare each),
// in place; `bytes` a multiple of 528.
void SectorLayout528(uint8_t* page, uint32_t bytes);

}  // namespace bbm
