#include "bbm/schemes/skip/BBMgr_Skip_MLC.h"

BB_DEFINE_SCHEME(BBMgr_Skip_MLC, 98, "Skip Bad Blocks for MLC", "..\\BBMgr_Skip_MLC")

namespace {
constexpr uint32_t kPages[] = {2, 3, 4, 5, 126, 127};
constexpr bbm::MlcPageRule kRule{kPages, sizeof kPages / sizeof kPages[0], false};
}  // namespace

BBMgr_Skip_MLC::BBMgr_Skip_MLC(const BB_SCHEME_PARAMS& p) : BBSkipMlc(p, kRule) {}
