/*
 * Registers scheme id 149 as the SMP kind kNoOmapBoot with 16 partitions.
 */
#include "bbm/schemes/partition/BBMgr_Skip_Partition_NO_OMAP_boot.h"

BB_DEFINE_SCHEME(BBMgr_SkipMPF_No_OMAP, 149, "Skip with Partition style", "..\\BBMgr_Skip_Partition_NO_OMAP_boot")
BB_SMP_MEMBER(BBMgr_SkipMPF_No_OMAP, 16, bbm::SmpKind::kNoOmapBoot)
