// AMAX GBBM v2.2: the GBBM v2.2 layout, its PCB pages rebuilt from the
// lists as they stand whenever the first page of logical block 0 is asked.
#pragma once

#include "bbm/BBSchemeKit.h"
#include "bbm/schemes/replacement/gbbm22_core.h"

class BBMgr_GBBM22_AMAX : public BadBlockMgr {
    BB_SCHEME_MEMBERS(BBMgr_GBBM22_AMAX)
    GBBM22_SCHEME_CLASS(BBMgr_GBBM22_AMAX)
};
