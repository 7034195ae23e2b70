#include "bbm/schemes/partition/BBMgr_HarmanMPF.h"

BB_DEFINE_SCHEME(BBMgr_HarmanMPF, 190, "Harman Multiple Partition style", "..\\BBMgr_HarmanMPF")
BB_QMP_MEMBER(BBMgr_HarmanMPF, "QMP Partition", bbm::kReserveDutText, bbm::QmpSelection::kRuns, false,
              bbm::MarkRule::kQmp, bbm::MarkLength::kFixed64, bbm::MarkUse::kAlways)
