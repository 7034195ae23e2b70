// A skip scheme of its own class: the plain skip walk from block 0.
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_Thales_Nav_Skip : public BBSkipBase {
    BB_SCHEME_MEMBERS(BBMgr_Thales_Nav_Skip)
    using BBSkipBase::BBSkipBase;
};
