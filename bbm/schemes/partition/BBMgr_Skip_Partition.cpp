/*
 * Registers scheme id 66 as the SMP master with 28 partitions.
 */
#include "bbm/schemes/partition/BBMgr_Skip_Partition.h"

BB_DEFINE_SCHEME(BBMgr_SkipMPF, 66, "Skip with Partition style", "..\\BBMgr_Skip_Partition")
BB_SMP_MEMBER(BBMgr_SkipMPF, 28, bbm::SmpKind::kMaster)
