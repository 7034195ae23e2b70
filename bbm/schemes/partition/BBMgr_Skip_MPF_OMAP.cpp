#include "bbm/schemes/partition/BBMgr_Skip_MPF_OMAP.h"

BB_DEFINE_SCHEME(BBMgr_Skip_MPF_OMAP, 217, "Qualcomm Multiple Partition style", "..\\BBMgr_Skip_MPF_OMAP")

namespace {

const bbm::QmpVariant kVariant{"QMP Partition", bbm::kReserveSktText, bbm::QmpSelection::kRuns, false, bbm::MarkRule::kQmp,
                                bbm::MarkLength::kByMainSize, bbm::MarkUse::kAlways};

}  // namespace

BBMgr_Skip_MPF_OMAP::BBMgr_Skip_MPF_OMAP(const BB_SCHEME_PARAMS& p) : QmpPartitionScheme(p, kVariant) {}
