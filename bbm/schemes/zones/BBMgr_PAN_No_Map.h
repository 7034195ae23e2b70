// The PAN boot-area scheme whose allowance is the reserve, over every listed
// block of the socket.
#pragma once

#include "bbm/BBSchemeKit.h"
#include "bbm/schemes/zones/PanBootArea.h"

class BBMgrPAN_No_Map : public bbm::zones::PanBootArea {
    BB_SCHEME_MEMBERS(BBMgrPAN_No_Map)
    explicit BBMgrPAN_No_Map(const BB_SCHEME_PARAMS& p);
};
