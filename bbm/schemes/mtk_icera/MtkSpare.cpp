/*
 * Fills the spare of a generated page with codes computed over its main bytes. Write decides
 * whether the four-sector positions apply and passes that to the writer of the chosen layout. Main
 * must be final before the call, and so must the other spare bytes in the normal MTK form, because
 * its sum covers them. A page with under 512 main or 16 spare bytes is left unchanged.
 */
#include "bbm/schemes/mtk_icera/MtkSpare.h"

#include "bbm/schemes/mtk_icera/MtkCodes.h"
#include "core/include/ByteOrder.h"

namespace bbm {

namespace {
constexpr uint32_t kSector = 512;
constexpr uint32_t kFourSectorMain = 2048;
constexpr uint32_t kSection = 16;
}  // namespace

void MtkSpare::Write(MtkForm form, MtkVariant variant, MtkLayout layout, const MtkSparePage& page,
                     uint32_t value) {
    // A 2048-byte page on a 16-bit device counts 1024 words, so File Trans uses the one-sector
    // form where WCT uses four.
    const uint32_t size = variant.kind == MtkVariant::kWct ? page.main_bytes : page.page_words;
    // The four-sector positions need a whole 2048-byte main and 64 spare bytes.
    const bool four = size == kFourSectorMain && page.main_bytes >= 4 * kSector && page.spare_bytes >= 4 * kSection;
    if (layout == MtkLayout::kMtk) {
        WriteMtk(form, variant, four, page, value);
    } else {
        WriteEcc2(form, variant, four, page);
    }
}

void MtkSpare::StoreSum(uint8_t* spare, uint32_t spare_bytes) {
    if (spare_bytes < 2) return;
    uint32_t sum = 0;
    // Stops short of the last word, so an old sum never enters the new one: 64 spare bytes add the
    // words at 0 to 60 and store at 62.
    for (uint32_t i = 0; i + 2 < spare_bytes; i += 2) sum += load_le16(spare + i);
    store_le16(spare + spare_bytes - 2, static_cast<uint16_t>(sum));
}

void MtkSpare::WriteMtk(MtkForm form, MtkVariant variant, bool four, const MtkSparePage& page, uint32_t value) {
    const bool pattern = form == MtkForm::kPattern;
    const bool wct = variant.kind == MtkVariant::kWct;
    if (page.main_bytes < kSector || page.spare_bytes < 16) return;
    if (four) {
        const uint32_t sectors = pattern && !wct ? 2 : 4;
        for (uint32_t i = 0; i < sectors; ++i) {
            // Pattern codes go to 8, 24 and, for WCT, 40 and 56; normal codes fill 44 to 59.
            const uint32_t at = pattern ? kSection * i + 8 : 44 + 4 * i;
            mtk::GetECCVal(page.main + kSector * i, page.spare + at);
        }
        if (!pattern) {
            // Has to follow the loop, since the codes just written are part of the sum.
            StoreSum(page.spare, page.spare_bytes);
        } else if (!(wct && variant.fmd5)) {
            store_le32(page.spare + 4, value);
        }
        return;
    }
    mtk::GetECCVal(page.main, page.spare + (pattern ? 0 : 8));
    if (!pattern) {
        StoreSum(page.spare, page.spare_bytes);
    } else if (!(wct && variant.fmd5)) {
        store_le32(page.spare + 12, value);
    }
}

void MtkSpare::WriteEcc2(MtkForm form, MtkVariant variant, bool four, const MtkSparePage& page) {
    const bool pattern = form == MtkForm::kPattern;
    if (page.main_bytes < kSector || page.spare_bytes < kSection) return;
    uint32_t sectors = 1;
    if (four) sectors = pattern && variant.kind != MtkVariant::kWct ? 2 : 4;
    for (uint32_t i = 0; i < sectors; ++i) {
        uint8_t* section = page.spare + kSection * i;
        const uint8_t* sector = page.main + kSector * i;
        mtk::make_ecc_256_ECC2(section + 8, sector);
        mtk::make_ecc_256_ECC2(section + 11, sector + 256);
        // Covers the section's first 8 bytes, which must already be in place; bytes 8 to 13 hold
        // the two main codes and 14 to 15 this one.
        if (pattern) mtk::make_ecc_8_ECC2(section + 14, section);
    }
}

}  // namespace bbm
