// Techsonic Mode4: the Techsonic table page "NAND128MMODE4" with an 8-bit
// count, the table block added after the image.
#pragma once

#include "bbm/schemes/table_page/TechsonicTablePage.h"

class BBMgr_MODE4 : public bbm::TechsonicTablePage {
    BB_SCHEME_MEMBERS(BBMgr_MODE4)
    explicit BBMgr_MODE4(const BB_SCHEME_PARAMS& p);
};
