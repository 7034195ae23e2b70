// "Monahans with InternalECC": the "Monahans BBM" layout written with the
// device's on-chip ECC on every block; the table page leaves the on-chip
// code's spare bytes erased.
#pragma once

#include "bbm/schemes/flashfx_monahans/MonahansTablePage.h"

class BBMgr_Monahans_InternalECC : public BadBlockMgr {
    BB_MONAHANS_CLASS(BBMgr_Monahans_InternalECC)
    int QueryExpOnChipECCState(int) override { return 15; }
};
