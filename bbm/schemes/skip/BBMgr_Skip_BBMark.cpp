#include "bbm/schemes/skip/BBMgr_Skip_BBMark.h"

BB_DEFINE_SCHEME(BBMgr_Skip_BBMark, 60, "Skip with Specail Bad Block Mark", "..\\BBMgr_Skip_BBMark")

namespace {
constexpr uint32_t kPositions[] = {0, 5};
constexpr bbm::SpecialMarkRule kRule{32, kPositions, 2, true, true, false};
}  // namespace

BBMgr_Skip_BBMark::BBMgr_Skip_BBMark(const BB_SCHEME_PARAMS& p) : BBSkipSpecialMark(p, kRule) {}
