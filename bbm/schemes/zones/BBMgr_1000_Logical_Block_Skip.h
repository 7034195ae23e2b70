// Logical 0 .. 1000 in zone 0, 1000z + 1 .. 1000z + 1000 in zone z; a zone
// holding more than 22 listed blocks fails its socket.
#pragma once

#include "bbm/BBSchemeKit.h"
#include "bbm/schemes/zones/ZoneSkip.h"

class BBMgr_1000_Logical_Block_Skip : public bbm::zones::ZoneSkip {
    BB_SCHEME_MEMBERS(BBMgr_1000_Logical_Block_Skip)
    explicit BBMgr_1000_Logical_Block_Skip(const BB_SCHEME_PARAMS& p);
};
