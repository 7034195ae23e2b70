#include "bbm/schemes/skip/BBMgr_Thales_Nav_Skip.h"

BB_DEFINE_SCHEME(BBMgr_Thales_Nav_Skip, 23, "Thales Navigation Skip", "..\\BBMgr_Thales_Nav_Skip")
