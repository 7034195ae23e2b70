// The generic multiple-partition scheme under the X-Loader id.
#pragma once

#include "bbm/schemes/partition/BBMgr_GenericMPF.h"

class BBMgr_XLoader_Skip : public BBMgr_GenericMPF {
    BB_SCHEME_MEMBERS(BBMgr_XLoader_Skip)
    using BBMgr_GenericMPF::BBMgr_GenericMPF;
};
