// The SMP partitions with a special range whose logical pairs land on pairs of good blocks.
#pragma once

#include "bbm/schemes/partition/SmpPartitionScheme.h"

class BBMgr_SkipMPF_V21 : public SmpPartitionScheme {
    BB_SCHEME_MEMBERS(BBMgr_SkipMPF_V21)
    explicit BBMgr_SkipMPF_V21(const BB_SCHEME_PARAMS& p);
};
