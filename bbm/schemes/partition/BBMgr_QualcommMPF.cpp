/*
 * Registers scheme id 26: QMP partitions selected as runs, with a mark description of spare length
 * always in use.
 */
#include "bbm/schemes/partition/BBMgr_QualcommMPF.h"

BB_DEFINE_SCHEME(BBMgr_QualcommMPF, 26, "Qualcomm Multiple Partition style", "..\\BBMgr_QualcommMPF")
BB_QMP_MEMBER(BBMgr_QualcommMPF, "QMP Partition", bbm::kReserveSktText, bbm::QmpSelection::kRuns, false,
              bbm::MarkRule::kQmp, bbm::MarkLength::kSpare, bbm::MarkUse::kAlways)
