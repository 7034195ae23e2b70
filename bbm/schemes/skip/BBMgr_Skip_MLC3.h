// Skip scheme for MLC devices that never programs an erased-looking page:
// during a program operation a page whose image data is all 0xFF is left
// out. Verify and read see every page.
#pragma once

#include "bbm/schemes/skip/BBSkipMlc.h"

class BBMgr_Skip_MLC3 : public BBSkipMlc {
    BB_SCHEME_MEMBERS(BBMgr_Skip_MLC3)
    explicit BBMgr_Skip_MLC3(const BB_SCHEME_PARAMS& p);
};
