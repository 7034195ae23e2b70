// "Monahans with InternalECC V2": the "Monahans BBM" layout; blocks below
// "OMAP ECC Block Cnt" are written without the device's on-chip ECC. With
// such blocks (block 0 holds the table) the table page gets the 6-byte
// Monahans codes, else the on-chip code's spare bytes stay erased.
#pragma once

#include "bbm/schemes/flashfx_monahans/MonahansTablePage.h"

class BBMgr_Monahans_InternalECC_V2 : public BadBlockMgr {
    BB_MONAHANS_CLASS(BBMgr_Monahans_InternalECC_V2)
    int QueryExpOnChipECCState(int block) override;
    // The class's own copy of the 6-byte Monahans code.
    static void ECC_Monahans_6BYTE(const uint8_t* data, uint8_t* out, uint8_t width);

private:
    uint32_t m_OmapEccBlockCnt = 1;
};
