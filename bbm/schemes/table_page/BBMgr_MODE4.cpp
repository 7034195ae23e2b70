#include "bbm/schemes/table_page/BBMgr_MODE4.h"

BB_DEFINE_SCHEME(BBMgr_MODE4, 53, "Techsonic Mode4 style", "..\\BBMgr_MODE4")

namespace {
const bbm::TechsonicFormat kMode4 = {"NAND128MMODE4", 1, false, false};
}

BBMgr_MODE4::BBMgr_MODE4(const BB_SCHEME_PARAMS& p) : TechsonicTablePage(p, kMode4) {}
