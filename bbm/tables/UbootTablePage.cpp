/*
 * Builds a page with a two-bit block map, a signature and parity, then interleaves data and spare.
 * Generate fills the page in data-then-spare order; InsertParity needs that order on entry and
 * gives it up at its end, so it may run only once per generated page.
 */
#include "bbm/tables/UbootTablePage.h"

#include <cstring>

#include "bbm/schemes/partition/RsSector_code.h"
#include "bbm/tables/Bbt2Map.h"

namespace bbm {

namespace {

constexpr uint8_t kMainSig[8] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0x00};
constexpr uint8_t kMirrorSig[8] = {0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF, 0x00};
constexpr uint32_t kSector = 512;
constexpr uint32_t kSectorSpare = 16;

}  // namespace

void UbootTablePage::Generate(uint8_t* page, int type, const uint32_t* bad, uint32_t n) {
    std::memset(page, 0xFF, kBytes);
    if (type == 1) std::memcpy(page + kMain, kMainSig, sizeof kMainSig);
    if (type == 2) std::memcpy(page + kMain, kMirrorSig, sizeof kMirrorSig);
    for (uint32_t k = 0; k < n; ++k) {
        // A block at 8192 or above would land past the 2048 map bytes, in the spare.
        if (bad[k] < kMaxBlocks) Bbt2Map::Clear(page, bad[k]);
    }
}

void UbootTablePage::SubPage(uint32_t i, const uint8_t* page, uint8_t* message) {
    std::memcpy(message, page + kSector * i, kSector);
    // In sector 0 this covers the signature's first seven bytes; PutParity later replaces the
    // eighth.
    std::memcpy(message + kSector, page + kMain + kSectorSpare * i, 7);
}

void UbootTablePage::PutParity(uint32_t i, uint8_t* page, const uint8_t* parity) {
    std::memcpy(page + kMain + kSectorSpare * i + 7, parity + 7, 9);
}

void UbootTablePage::InsertParity(uint8_t* page) {
    uint8_t message[kSector + kSectorSpare];
    for (uint32_t i = 0; i < kMain / kSector; ++i) {
        SubPage(i, page, message);
        calc_ecc(message, message + kSector);
        PutParity(i, page, message + kSector);
    }
    SectorLayout528(page, kBytes);
}

void SectorLayout528(uint8_t* page, uint32_t bytes) {
    const uint32_t sectors = bytes / (kSector + kSectorSpare);
    const uint32_t data = sectors * kSector;
    uint8_t spare[16 * kSectorSpare];
    const uint32_t spare_bytes = sectors * kSectorSpare;
    if (spare_bytes > sizeof spare) return;
    // The last sector's data will move over the start of the old spare area, so the spare is saved
    // first.
    std::memcpy(spare, page + data, spare_bytes);
    // From the top down, so no data byte is overwritten before it moves.
    uint32_t d = data;
    uint32_t s = spare_bytes;
    for (uint32_t k = bytes; k-- > 0;) {
        // With 2112 bytes, page[2111] takes spare[63] and page[2095] takes data byte 2047.
        page[k] = k % (kSector + kSectorSpare) < kSector ? page[--d] : spare[--s];
    }
}

}  // namespace bbm
