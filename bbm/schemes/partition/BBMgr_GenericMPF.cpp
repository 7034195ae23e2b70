#include "bbm/schemes/partition/BBMgr_GenericMPF.h"

BB_DEFINE_SCHEME(BBMgr_GenericMPF, 116, "Generic Multiple Partition", "..\\BBMgr_GenericMPF")

namespace {

const bbm::QmpVariant kVariant{"QMP Partition", bbm::kReserveDutText, bbm::QmpSelection::kDeselectAllThenData, true,
                                bbm::MarkRule::kFixedSmallPage, bbm::MarkLength::kSpare, bbm::MarkUse::kSmallPages};

}  // namespace

BBMgr_GenericMPF::BBMgr_GenericMPF(const BB_SCHEME_PARAMS& p) : QmpPartitionScheme(p, kVariant) {}
