#include "bbm/schemes/partition/BBMgr_GenericMPF.h"

BB_DEFINE_SCHEME(BBMgr_GenericMPF, 116, "Generic Multiple Partition", "..\\BBMgr_GenericMPF")
BB_QMP_MEMBER(BBMgr_GenericMPF, "QMP Partition", bbm::kReserveDutText, bbm::QmpSelection::kDeselectAllThenData, true,
              bbm::MarkRule::kFixedSmallPage, bbm::MarkLength::kSpare, bbm::MarkUse::kSmallPages)
