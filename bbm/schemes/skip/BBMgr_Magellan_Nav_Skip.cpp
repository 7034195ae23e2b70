#include "bbm/schemes/skip/BBMgr_Magellan_Nav_Skip.h"

BB_DEFINE_SCHEME(BBMgr_Magellan_Nav_Skip, 150, "Magellan Navigation large blocks", "..\\BBMgr_Magellan_Nav_Skip")

namespace {
constexpr uint32_t kPositions[] = {5};
constexpr bbm::SpecialMarkRule kRule{64, kPositions, 1, false, false, true};
}  // namespace

BBMgr_Magellan_Nav_Skip::BBMgr_Magellan_Nav_Skip(const BB_SCHEME_PARAMS& p) : BBSkipSpecialMark(p, kRule) {}
