// The skip scheme unchanged under a class of its own; it computes no code.
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_Skip_BCH24EC : public BBMgr_Skip {
    BB_SCHEME_MEMBERS(BBMgr_Skip_BCH24EC)
    using BBMgr_Skip::BBMgr_Skip;
};
