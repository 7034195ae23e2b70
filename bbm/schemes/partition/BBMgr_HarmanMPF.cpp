#include "bbm/schemes/partition/BBMgr_HarmanMPF.h"

BB_DEFINE_SCHEME(BBMgr_HarmanMPF, 190, "Harman Multiple Partition style", "..\\BBMgr_HarmanMPF")

namespace {

const bbm::QmpVariant kVariant{"QMP Partition", bbm::kReserveDutText, bbm::QmpSelection::kRuns, false, bbm::MarkRule::kQmp,
                                bbm::MarkLength::kFixed64, bbm::MarkUse::kAlways};

}  // namespace

BBMgr_HarmanMPF::BBMgr_HarmanMPF(const BB_SCHEME_PARAMS& p) : QmpPartitionScheme(p, kVariant) {}
