#include "bbm/schemes/partition/BBMgr_InfinionMPF.h"

BB_DEFINE_SCHEME(BBMgr_InfinionMPF, 136, "Infinion Multiple Partitions style", "..\\BBMgr_InfinionMPF")

namespace {

const bbm::QmpVariant kVariant{"IMP Partition", bbm::kReserveDutText, bbm::QmpSelection::kRuns, false, bbm::MarkRule::kFixedLargePage,
                                bbm::MarkLength::kSpare, bbm::MarkUse::kLargePages};

}  // namespace

BBMgr_InfinionMPF::BBMgr_InfinionMPF(const BB_SCHEME_PARAMS& p) : QmpPartitionScheme(p, kVariant) {}
