/*
 * Registers scheme id 43 as the shared EFS scheme of kind kSkip.
 */
#include "bbm/schemes/partition/BBMgr_QualcommSkipEFS.h"

BB_DEFINE_SCHEME(BBMgr_QualcommSkipEFS, 43, "Qualcomm MSM EFS Skip", "..\\BBMgr_QualcommSkipEFS")
BB_EFS_MEMBER(BBMgr_QualcommSkipEFS, bbm::EfsKind::kSkip)
