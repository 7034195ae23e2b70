// The SMP partitions with an OMAP boot area: every good block of partition 1 but its last carries the image's first block.
#pragma once

#include "bbm/schemes/partition/SmpPartitionScheme.h"

class BBMgr_SkipMPF_OMAP : public SmpPartitionScheme {
    BB_SCHEME_MEMBERS(BBMgr_SkipMPF_OMAP)
    explicit BBMgr_SkipMPF_OMAP(const BB_SCHEME_PARAMS& p);
};
