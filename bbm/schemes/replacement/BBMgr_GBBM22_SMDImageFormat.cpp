#include "bbm/schemes/replacement/BBMgr_GBBM22_SMDImageFormat.h"

BB_DEFINE_SCHEME(BBMgr_GBBM22_SMDImageFormat, 95, "GBBM v2.2 for SMD Image Format", "..\\BBMgr_GBBM22_SMDImageFormat")
GBBM22_DEFINE_SLOTS(BBMgr_GBBM22_SMDImageFormat, gbbm::kSmdVariant)
GBBM22_DEFINE_PAGES(BBMgr_GBBM22_SMDImageFormat)
