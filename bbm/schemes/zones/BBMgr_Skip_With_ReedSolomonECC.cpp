#include "bbm/schemes/zones/BBMgr_Skip_With_ReedSolomonECC.h"

BB_DEFINE_SCHEME_AS(BBMgr_Skip_With_ReedSolomonECC, "BBMgr_MTK6516: dtor\n", 242, "Skip With ReedSolomonECC",
                    "..\\BBMgr_Skip_With_ReedSolomonECC")
