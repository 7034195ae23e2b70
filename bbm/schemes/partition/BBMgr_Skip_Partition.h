// The SMP partitions: up to 28, reserves and gaps out of the selection.
#pragma once

#include "bbm/schemes/partition/SmpPartitionScheme.h"

class BBMgr_SkipMPF : public SmpPartitionScheme {
    BB_SCHEME_MEMBERS(BBMgr_SkipMPF)
    explicit BBMgr_SkipMPF(const BB_SCHEME_PARAMS& p);
};
