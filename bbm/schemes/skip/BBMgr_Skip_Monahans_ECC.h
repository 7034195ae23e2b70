// The plain skip under a class of its own; it computes no code.
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_Skip_Monahans_ECC : public BBSkipBase {
    BB_SCHEME_MEMBERS(BBMgr_Skip_Monahans_ECC)
    using BBSkipBase::BBSkipBase;
};
