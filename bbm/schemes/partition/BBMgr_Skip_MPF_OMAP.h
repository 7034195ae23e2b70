// The QMP partitions with a mark description sized by the main area.
#pragma once

#include "bbm/schemes/partition/QmpPartitionScheme.h"

class BBMgr_Skip_MPF_OMAP : public QmpPartitionScheme {
    BB_SCHEME_MEMBERS(BBMgr_Skip_MPF_OMAP)
    explicit BBMgr_Skip_MPF_OMAP(const BB_SCHEME_PARAMS& p);
};
