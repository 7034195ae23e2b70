// The QMP partitions with an explicit selection: every block out, then each
// partition's data back in; the fixed small-page mark, on small pages only.
#pragma once

#include "bbm/schemes/partition/QmpPartitionScheme.h"

class BBMgr_GenericMPF : public QmpPartitionScheme {
    BB_SCHEME_MEMBERS(BBMgr_GenericMPF)
    explicit BBMgr_GenericMPF(const BB_SCHEME_PARAMS& p);
};
