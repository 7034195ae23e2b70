#include "bbm/schemes/skip/BBMgr_Skip_BCH24EC.h"

BB_DEFINE_SCHEME(BBMgr_Skip_BCH24EC, 251, "Skip BCH24-EC", "..\\BBMgr_Skip_BCH24EC")
