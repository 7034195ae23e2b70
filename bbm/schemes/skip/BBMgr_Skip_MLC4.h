// The MLC2 page rule under a class of its own.
#pragma once

#include "bbm/schemes/skip/BBSkipMlc.h"

class BBMgr_Skip_MLC4 : public BBSkipMlc {
    BB_SCHEME_MEMBERS(BBMgr_Skip_MLC4)
    explicit BBMgr_Skip_MLC4(const BB_SCHEME_PARAMS& p);
};
