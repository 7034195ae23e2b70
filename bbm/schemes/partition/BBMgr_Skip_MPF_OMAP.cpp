/*
 * Registers scheme id 217: QMP partitions selected as runs, with a mark description sized by the
 * main area.
 */
#include "bbm/schemes/partition/BBMgr_Skip_MPF_OMAP.h"

BB_DEFINE_SCHEME(BBMgr_Skip_MPF_OMAP, 217, "Qualcomm Multiple Partition style", "..\\BBMgr_Skip_MPF_OMAP")
BB_QMP_MEMBER(BBMgr_Skip_MPF_OMAP, "QMP Partition", bbm::kReserveSktText, bbm::QmpSelection::kRuns, false,
              bbm::MarkRule::kQmp, bbm::MarkLength::kByMainSize, bbm::MarkUse::kAlways)
