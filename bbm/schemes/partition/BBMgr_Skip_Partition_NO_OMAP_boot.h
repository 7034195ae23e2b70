// The SMP partitions, up to 16, only the reserves out of the selection.
#pragma once

#include "bbm/schemes/partition/SmpPartitionScheme.h"

class BBMgr_SkipMPF_No_OMAP : public SmpPartitionScheme {
    BB_SCHEME_MEMBERS(BBMgr_SkipMPF_No_OMAP)
    explicit BBMgr_SkipMPF_No_OMAP(const BB_SCHEME_PARAMS& p);
};
