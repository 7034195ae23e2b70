#include "bbm/schemes/partition/BBMgr_InfinionMPF.h"

BB_DEFINE_SCHEME(BBMgr_InfinionMPF, 136, "Infinion Multiple Partitions style", "..\\BBMgr_InfinionMPF")
BB_QMP_MEMBER(BBMgr_InfinionMPF, "IMP Partition", bbm::kReserveDutText, bbm::QmpSelection::kRuns, false,
              bbm::MarkRule::kFixedLargePage, bbm::MarkLength::kSpare, bbm::MarkUse::kLargePages)
