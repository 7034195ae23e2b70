// The "2.0" zone scheme: 1000 logical blocks per zone of 1024, plainly; a
// zone holding more listed blocks than its 24 spares fails its socket.
#pragma once

#include "bbm/BBSchemeKit.h"
#include "bbm/schemes/zones/ZoneSkip.h"

class BBMgr_2_1000_LogBlock_Skip : public bbm::zones::ZoneSkip {
    BB_SCHEME_MEMBERS(BBMgr_2_1000_LogBlock_Skip)
    explicit BBMgr_2_1000_LogBlock_Skip(const BB_SCHEME_PARAMS& p) : ZoneSkip(p, {0, bbm::zones::kZoneSpare}) {}
};
