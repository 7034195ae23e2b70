// "Monahans with AtmelECC": the "Monahans BBM" layout with the Atmel form
// of the table page's sector codes; on a 16-bit device "ECC Byte Swap
// Enable" stores them in buffer order instead of the target's.
#pragma once

#include "bbm/schemes/flashfx_monahans/MonahansTablePage.h"

class BBMgr_Monahans_AtmelECC : public BadBlockMgr {
    BB_MONAHANS_CLASS(BBMgr_Monahans_AtmelECC)
    bool EccByteSwap() const { return m_bEccByteSwap != 0; }

private:
    uint8_t m_bEccByteSwap = 0;
};
