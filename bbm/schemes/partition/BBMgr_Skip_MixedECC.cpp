/*
 * Registers scheme id 259 and derives the on-chip ECC state from the block number, while reporting
 * no special mark.
 */
#include "bbm/schemes/partition/BBMgr_Skip_MixedECC.h"

BB_DEFINE_SCHEME(BBMgr_Skip_MixedECC, 259, "Skip with mixed ECC", "..\\BBMgr_Skip_MixedECC")
BB_QMP_MEMBER(BBMgr_Skip_MixedECC, "QMP Partition", bbm::kReserveSktText, bbm::QmpSelection::kRuns, false,
              bbm::MarkRule::kQmp, bbm::MarkLength::kSpare, bbm::MarkUse::kAlways)

int BBMgr_Skip_MixedECC::HasSpecialBBmark() { return 0; }

int BBMgr_Skip_MixedECC::QueryExpOnChipECCState(int block) {
    // Partition 2 not in use: the on-chip ECC stays off everywhere.
    if (!IsPartitionUsed(1)) return 0;
    // With partition 2 starting at block 100, block 99 gives 0 and block 100 gives 15.
    return static_cast<uint32_t>(block) < Partitions().part[1].start ? 0 : 15;
}
