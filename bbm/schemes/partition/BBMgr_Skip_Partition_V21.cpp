/*
 * Registers scheme id 215 as the SMP kind kV21 with 28 partitions.
 */
#include "bbm/schemes/partition/BBMgr_Skip_Partition_V21.h"

BB_DEFINE_SCHEME(BBMgr_SkipMPF_V21, 215, "Skip with Partition V21 style", "..\\BBMgr_Skip_Partition_V21")
BB_SMP_MEMBER(BBMgr_SkipMPF_V21, 28, bbm::SmpKind::kV21)
