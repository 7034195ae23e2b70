// QMP v2.1 with partition 0 kept block for block and block 7 required good.
#pragma once

#include "bbm/schemes/partition/QmpV21Scheme.h"

class BBMgr_NC_L300_04 : public QmpV21Scheme {
    BB_SCHEME_MEMBERS(BBMgr_NC_L300_04)
    explicit BBMgr_NC_L300_04(const BB_SCHEME_PARAMS& p);
};
