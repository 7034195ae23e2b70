#include "bbm/schemes/zones/BBMgr_1000_Logical_Block_Skip_2.h"

BB_DEFINE_SCHEME(BBMgr_2_1000_LogBlock_Skip, 54, "1000 Logical Block Skip 2.0",
                 "..\\BBMgr_1000_Logical_Block_Skip_2")
