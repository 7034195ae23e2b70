#include "bbm/schemes/boot/BBMgr_Skip_MX31.h"

#include "bbm/codes/EccGen.h"
#include "bbm/tables/SectorLayout528.h"
#include "core/include/ByteOrder.h"

// The base's debug line follows the scheme's own, as it always has.
BB_DEFINE_SCHEME_AS(BBMgr_Skip_MX31, "BBMgr_Skip_MX31: dtor\nBBMgr_Skip: dtor\n", 134, "Skip_MX31",
                    "..\\BBMgr_Skip_MX31")

namespace {

using Layout = bbm::SectorLayout528;

// Pages 0..2 of the copy (units 0..11) carry recomputed codes.
constexpr uint32_t kCodedUnits = 12;
// "Bad Block Marker Offset" = 1 puts the mark at spare byte 48 of 2048-word pages.
constexpr bbm::MarkChoice kMarks[] = {{1, 48}};
constexpr bbm::MxBootVariant kVariant = {
    8, 0x4200,  // eight pages of 2112 bytes: the image's copy, then one per socket
    &Layout::MainOffset,
    true,   // the skip area on
    false,  // a wrong signature raises only
    2048, kMarks, 1,
};

}  // namespace

// The NFC24 code of 512 data bytes.
static uint32_t make_ecc_512byte(const uint8_t* data) { return EccGen3Nfc24Of(data); }

BBMgr_Skip_MX31::BBMgr_Skip_MX31(const BB_SCHEME_PARAMS& p) : MxBootScheme(p, kVariant) {}

void BBMgr_Skip_MX31::Initialize() {
    BadBlockMgr::Initialize();
    // Eight pages of four 528-byte units each are copied and rewritten.
    InitBootArea(m_page_sz_bytes == Layout::PageBytes(4));
}

void BBMgr_Skip_MX31::FinishCopy(int, uint8_t* copy, bbm::FailTally&) {
    for (uint32_t u = 0; u < kCodedUnits; ++u) {
        uint8_t* unit = Layout::Unit(copy, u);
        store_le24(unit + 518, make_ecc_512byte(unit));
        store_le16(unit + 521, make_ecc_3byte(unit + 512));
    }
}
