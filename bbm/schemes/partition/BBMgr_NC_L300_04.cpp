#include "bbm/schemes/partition/BBMgr_NC_L300_04.h"

BB_DEFINE_SCHEME(BBMgr_NC_L300_04, 182, "NComputing L300 0.4", "..\\BBMgr_NC_L300_04")
// Its 16-bit mark position counts words; its reserve check is unsigned.
BB_QMP_V21_MEMBER(BBMgr_NC_L300_04, bbm::MarkRule::kQmpV21Words, false, true)
