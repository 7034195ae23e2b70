// Skip scheme for large-block 8-bit devices whose factory mark lies at spare
// byte 5.
#pragma once

#include "bbm/schemes/skip/BBSkipSpecialMark.h"

class BBMgr_Magellan_Nav_Skip : public BBSkipSpecialMark {
    BB_SCHEME_MEMBERS(BBMgr_Magellan_Nav_Skip)
    explicit BBMgr_Magellan_Nav_Skip(const BB_SCHEME_PARAMS& p);
};
