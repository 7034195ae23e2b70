/*
 * Registers scheme id 120 as the SMP kind kOmapBoot with 16 partitions.
 */
#include "bbm/schemes/partition/BBMgr_Skip_Partition_OMAP_boot.h"

BB_DEFINE_SCHEME(BBMgr_SkipMPF_OMAP, 120, "Skip with Partition style", "..\\BBMgr_Skip_Partition_OMAP_boot")
BB_SMP_MEMBER(BBMgr_SkipMPF_OMAP, 16, bbm::SmpKind::kOmapBoot)
