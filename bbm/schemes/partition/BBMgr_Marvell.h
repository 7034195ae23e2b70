// The QMP partitions with the reduced selection (no tail after partition 16, no
// commit) and the fixed small-page mark. Blocks after a partition 16 that
// ends early stay selected; the map gives them no block on any socket, so
// nothing is written there.
#pragma once

#include "bbm/schemes/partition/QmpPartitionScheme.h"

class BBMgr_Marvell : public QmpPartitionScheme {
    BB_SCHEME_MEMBERS(BBMgr_Marvell)
    explicit BBMgr_Marvell(const BB_SCHEME_PARAMS& p);
};
