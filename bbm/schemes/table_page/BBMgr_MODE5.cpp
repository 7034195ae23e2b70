#include "bbm/schemes/table_page/BBMgr_MODE5.h"

BB_DEFINE_SCHEME(BBMgr_MODE5, 72, "Techsonic Mode5 style", "..\\BBMgr_MODE5")

namespace {
const bbm::TechsonicFormat kMode5 = {"NAND002GMODE5", 2, true, true};
}

BBMgr_MODE5::BBMgr_MODE5(const BB_SCHEME_PARAMS& p) : TechsonicTablePage(p, kMode5) {}
