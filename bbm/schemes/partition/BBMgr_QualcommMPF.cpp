#include "bbm/schemes/partition/BBMgr_QualcommMPF.h"

BB_DEFINE_SCHEME(BBMgr_QualcommMPF, 26, "Qualcomm Multiple Partition style", "..\\BBMgr_QualcommMPF")

namespace {

const bbm::QmpVariant kVariant{"QMP Partition", bbm::kReserveSktText, bbm::QmpSelection::kRuns, false, bbm::MarkRule::kQmp,
                                bbm::MarkLength::kSpare, bbm::MarkUse::kAlways};

}  // namespace

BBMgr_QualcommMPF::BBMgr_QualcommMPF(const BB_SCHEME_PARAMS& p) : QmpPartitionScheme(p, kVariant) {}
