// The QMP partitions with a 64-entry mark description.
#pragma once

#include "bbm/schemes/partition/QmpPartitionScheme.h"

class BBMgr_HarmanMPF : public QmpPartitionScheme {
    BB_SCHEME_MEMBERS(BBMgr_HarmanMPF)
    explicit BBMgr_HarmanMPF(const BB_SCHEME_PARAMS& p);
};
