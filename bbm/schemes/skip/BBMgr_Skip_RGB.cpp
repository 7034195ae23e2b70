#include "bbm/schemes/skip/BBMgr_Skip_RGB.h"

BB_DEFINE_SCHEME(BBMgr_Skip_RGB, 94, "Skip with Required Good Blocks", "..\\BBMgr_Skip_RGB")

namespace {
constexpr bbm::RequiredGoodRule kRule{"BBMgr_Skip_RGB", true, 0, 0};
}  // namespace

BBMgr_Skip_RGB::BBMgr_Skip_RGB(const BB_SCHEME_PARAMS& p) : BBSkipRequiredGood(p, kRule) {}
