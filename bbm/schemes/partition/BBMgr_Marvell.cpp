#include "bbm/schemes/partition/BBMgr_Marvell.h"

BB_DEFINE_SCHEME(BBMgr_Marvell, 105, "Marvell File System", "..\\BBMgr_Marvell")
BB_QMP_MEMBER(BBMgr_Marvell, "QMP Partition", bbm::kReserveDutText, bbm::QmpSelection::kRunsNoLastTailNoCommit, false,
              bbm::MarkRule::kFixedSmallPage, bbm::MarkLength::kSpare, bbm::MarkUse::kAlways)
