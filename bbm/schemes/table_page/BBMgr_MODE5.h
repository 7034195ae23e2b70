// Techsonic Mode5: the Techsonic table page "NAND002GMODE5" with a 16-bit
// count; a smaller image gives its last block to the table, and the table
// block is forced into the program and erase selections.
#pragma once

#include "bbm/schemes/table_page/TechsonicTablePage.h"

class BBMgr_MODE5 : public bbm::TechsonicTablePage {
    BB_SCHEME_MEMBERS(BBMgr_MODE5)
    explicit BBMgr_MODE5(const BB_SCHEME_PARAMS& p);
};
