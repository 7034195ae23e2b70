// The QMP scheme with the device's on-chip ECC off in front of partition 2
// and on from its Start.
#pragma once

#include "bbm/schemes/partition/QmpPartitionScheme.h"

class BBMgr_Skip_MixedECC : public QmpPartitionScheme {
    BB_SCHEME_MEMBERS(BBMgr_Skip_MixedECC)
    explicit BBMgr_Skip_MixedECC(const BB_SCHEME_PARAMS& p);

    int HasSpecialBBmark() override;
    int QueryExpOnChipECCState(int block) override;
};
