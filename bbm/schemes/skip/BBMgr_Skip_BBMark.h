// Skip scheme whose factory bad-block mark lies at spare words 0, 5 and a
// set offset.
#pragma once

#include "bbm/schemes/skip/BBSkipSpecialMark.h"

class BBMgr_Skip_BBMark : public BBSkipSpecialMark {
    BB_SCHEME_MEMBERS(BBMgr_Skip_BBMark)
    explicit BBMgr_Skip_BBMark(const BB_SCHEME_PARAMS& p);
};
