// "Monahans BBM": a pool of reserved blocks replaces the user area's bad
// blocks one for one; the last page of block 0 of each socket carries its
// relocation table, with the 6-byte Monahans code per sector when the
// "Spare area" setting asks for the table page's ECC.
#pragma once

#include "bbm/schemes/flashfx_monahans/MonahansTablePage.h"

class BBMgr_Monahans : public BadBlockMgr {
    BB_MONAHANS_CLASS(BBMgr_Monahans)
};
