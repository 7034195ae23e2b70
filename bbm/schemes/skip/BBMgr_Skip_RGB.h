// Skip scheme whose required-good area comes from the settings.
#pragma once

#include "bbm/schemes/skip/BBSkipRequiredGood.h"

class BBMgr_Skip_RGB : public BBSkipRequiredGood {
    BB_SCHEME_MEMBERS(BBMgr_Skip_RGB)
    explicit BBMgr_Skip_RGB(const BB_SCHEME_PARAMS& p);
};
