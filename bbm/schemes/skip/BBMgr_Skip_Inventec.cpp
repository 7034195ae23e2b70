#include "bbm/schemes/skip/BBMgr_Skip_Inventec.h"

BB_DEFINE_SCHEME(BBMgr_Skip_Inventec, 88, "Skip_Inventec", "..\\BBMgr_Skip_Inventec")

namespace {
constexpr bbm::RequiredGoodRule kRule{"BBMgr_Skip_Inventec", false, 0, 10};
}  // namespace

BBMgr_Skip_Inventec::BBMgr_Skip_Inventec(const BB_SCHEME_PARAMS& p) : BBSkipRequiredGood(p, kRule) {}
