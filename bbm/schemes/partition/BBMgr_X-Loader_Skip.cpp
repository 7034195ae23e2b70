/*
 * Registers scheme id 114 on the generic multiple-partition scheme with inherited constructors.
 */
#include "bbm/schemes/partition/BBMgr_X-Loader_Skip.h"

BB_DEFINE_SCHEME(BBMgr_XLoader_Skip, 114, "X-Loader Skip", "..\\BBMgr_X-Loader_Skip")
