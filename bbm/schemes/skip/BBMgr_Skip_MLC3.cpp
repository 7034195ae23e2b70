#include "bbm/schemes/skip/BBMgr_Skip_MLC3.h"

BB_DEFINE_SCHEME(BBMgr_Skip_MLC3, 139, "Skip bad blocks MLC3", "..\\BBMgr_Skip_MLC3")

namespace {
constexpr bbm::MlcPageRule kRule{nullptr, 0, true};
}  // namespace

BBMgr_Skip_MLC3::BBMgr_Skip_MLC3(const BB_SCHEME_PARAMS& p) : BBSkipMlc(p, kRule) {}
