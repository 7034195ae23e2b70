#include "bbm/schemes/flashfx_monahans/BBMgr_Monahans_InternalECC_V2.h"

#include "bbm/codes/Monahans_ECC.h"
#include "bbm/common/BBSettings.h"

BB_DEFINE_SCHEME(BBMgr_Monahans_InternalECC_V2, 233, "Monahans with InternalECC V2",
                 "..\\BBMgr_Monahans_InternalECC_V2")

void BBMgr_Monahans_InternalECC_V2::ECC_Monahans_6BYTE(const uint8_t* data, uint8_t* out, uint8_t width) {
    ::ECC_Monahans_6BYTE(data, out, width);
}

void BBMgr_Monahans_InternalECC_V2::Initialize() {
    bbm::MonahansTablePage::Begin(*this, "BBMgr_Monahans_InternalECC_V2");
    m_OmapEccBlockCnt = bbm::Optional(*this, "OMAP ECC Block Cnt", 1);
    // The count is compared as a signed number: "above 2^31" counts no block.
    const bool block0_plain = static_cast<int32_t>(m_OmapEccBlockCnt) > 0;
    const bbm::MonahansSpareWriter spare = block0_plain
                                               ? bbm::MonahansSpareWriter{bbm::MonahansSpare::kSectorCode6,
                                                                          &BBMgr_Monahans_InternalECC_V2::ECC_Monahans_6BYTE}
                                               : bbm::MonahansSpareWriter{bbm::MonahansSpare::kOnChip, nullptr};
    m_table.Setup(*this, bbm::ReadMonahansLayout(*this), spare);
}

int BBMgr_Monahans_InternalECC_V2::QueryExpOnChipECCState(int block) {
    return static_cast<int32_t>(m_OmapEccBlockCnt) > block ? 0 : 15;
}
