// "Boot Rom": the "Monahans BBM" relocation table for a boot ROM that reads
// a reserved block area placed and sized by the operator, hands out its good
// blocks from the top or from the bottom, and checks the table page with
// the boot-ROM BCH code.
#pragma once

#include "bbm/schemes/flashfx_monahans/MonahansTablePage.h"

class BBMgr_BootRom : public BadBlockMgr {
    BB_MONAHANS_CLASS(BBMgr_BootRom)
};
