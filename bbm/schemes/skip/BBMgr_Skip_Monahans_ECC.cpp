#include "bbm/schemes/skip/BBMgr_Skip_Monahans_ECC.h"

BB_DEFINE_SCHEME(BBMgr_Skip_Monahans_ECC, 192, "Skip With Monahans ECC", "..\\BBMgr_Skip_Monahans_ECC")
