// Skip scheme whose blocks 0 to 9 must be good.
#pragma once

#include "bbm/schemes/skip/BBSkipRequiredGood.h"

class BBMgr_Skip_Inventec : public BBSkipRequiredGood {
    BB_SCHEME_MEMBERS(BBMgr_Skip_Inventec)
    explicit BBMgr_Skip_Inventec(const BB_SCHEME_PARAMS& p);
};
