#include "bbm/schemes/skip/BBMgr_Skip_MLC5.h"

#include "bbm/schemes/skip/BBMgr_Skip_MLC2.h"

BB_DEFINE_SCHEME(BBMgr_Skip_MLC5, 186, "Skip bad blocks MLC5", "..\\BBMgr_Skip_MLC5")

BBMgr_Skip_MLC5::BBMgr_Skip_MLC5(const BB_SCHEME_PARAMS& p) : BBSkipMlc(p, bbm::kMlc2PageRule) {}
