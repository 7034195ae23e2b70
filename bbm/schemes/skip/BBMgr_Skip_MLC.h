// Skip scheme for MLC devices: pages 2 to 5, 126 and 127 of the first image
// block are never programmed (nor verified).
#pragma once

#include "bbm/schemes/skip/BBSkipMlc.h"

class BBMgr_Skip_MLC : public BBSkipMlc {
    BB_SCHEME_MEMBERS(BBMgr_Skip_MLC)
    explicit BBMgr_Skip_MLC(const BB_SCHEME_PARAMS& p);
};
