// "Monahans with BCH ECC": the "Monahans BBM" layout with the boot-ROM BCH
// parity of the table page, computed over the page as the target reads it.
#pragma once

#include "bbm/schemes/flashfx_monahans/MonahansTablePage.h"

class BBMgr_Monahans_with_BCH_ECC : public BadBlockMgr {
    BB_MONAHANS_CLASS(BBMgr_Monahans_with_BCH_ECC)
};
