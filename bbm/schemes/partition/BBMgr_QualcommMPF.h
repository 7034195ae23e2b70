// The QMP partition scheme: the master of the partition family.
#pragma once

#include "bbm/schemes/partition/QmpPartitionScheme.h"

class BBMgr_QualcommMPF : public QmpPartitionScheme {
    BB_SCHEME_MEMBERS(BBMgr_QualcommMPF)
    explicit BBMgr_QualcommMPF(const BB_SCHEME_PARAMS& p);
};
