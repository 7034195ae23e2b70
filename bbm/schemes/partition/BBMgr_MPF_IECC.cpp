#include "bbm/schemes/partition/BBMgr_MPF_IECC.h"

BB_DEFINE_SCHEME(BBMgr_MPF_IECC, 257, "MPF IECC", "..\\BBMgr_MPF_IECC")
BB_IMX_MEMBER(BBMgr_MPF_IECC, "BBMgr_MPF_IECC was built on %s %s  Int. ECC Block# :%d dbg:%d", bbm::ImxTables::kNone,
              {nullptr, nullptr, nullptr, nullptr, false}, false)
