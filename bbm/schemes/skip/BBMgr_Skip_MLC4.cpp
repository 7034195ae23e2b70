#include "bbm/schemes/skip/BBMgr_Skip_MLC4.h"

#include "bbm/schemes/skip/BBMgr_Skip_MLC2.h"

BB_DEFINE_SCHEME(BBMgr_Skip_MLC4, 176, "Skip bad blocks MLC4", "..\\BBMgr_Skip_MLC4")

BBMgr_Skip_MLC4::BBMgr_Skip_MLC4(const BB_SCHEME_PARAMS& p) : BBSkipMlc(p, bbm::kMlc2PageRule) {}
