// The QMP partitions under the "IMP Partition" names, with the fixed
// large-page mark, which only large pages use.
#pragma once

#include "bbm/schemes/partition/QmpPartitionScheme.h"

class BBMgr_InfinionMPF : public QmpPartitionScheme {
    BB_SCHEME_MEMBERS(BBMgr_InfinionMPF)
    explicit BBMgr_InfinionMPF(const BB_SCHEME_PARAMS& p);
};
