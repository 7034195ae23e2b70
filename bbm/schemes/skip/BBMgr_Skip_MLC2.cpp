#include "bbm/schemes/skip/BBMgr_Skip_MLC2.h"

BB_DEFINE_SCHEME(BBMgr_Skip_MLC2, 138, "Skip bad blocks MLC2", "..\\BBMgr_Skip_MLC2")

namespace {
constexpr uint32_t kPages[] = {4, 5, 6, 7, 8, 9, 126, 127};
}  // namespace

const bbm::MlcPageRule bbm::kMlc2PageRule{kPages, sizeof kPages / sizeof kPages[0], false};

BBMgr_Skip_MLC2::BBMgr_Skip_MLC2(const BB_SCHEME_PARAMS& p) : BBSkipMlc(p, bbm::kMlc2PageRule) {}
