// The MLC2 page rule under a class of its own.
#pragma once

#include "bbm/schemes/skip/BBSkipMlc.h"

class BBMgr_Skip_MLC5 : public BBSkipMlc {
    BB_SCHEME_MEMBERS(BBMgr_Skip_MLC5)
    explicit BBMgr_Skip_MLC5(const BB_SCHEME_PARAMS& p);
};
