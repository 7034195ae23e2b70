#include "bbm/schemes/partition/BBMgr_Marvell.h"

BB_DEFINE_SCHEME(BBMgr_Marvell, 105, "Marvell File System", "..\\BBMgr_Marvell")

namespace {

const bbm::QmpVariant kVariant{"QMP Partition", bbm::kReserveDutText, bbm::QmpSelection::kRunsNoLastTailNoCommit, false,
                                bbm::MarkRule::kFixedSmallPage, bbm::MarkLength::kSpare, bbm::MarkUse::kAlways};

}  // namespace

BBMgr_Marvell::BBMgr_Marvell(const BB_SCHEME_PARAMS& p) : QmpPartitionScheme(p, kVariant) {}
