/*
 * Registers scheme id 9 as the shared EFS scheme of kind kMsm6100.
 */
#include "bbm/schemes/partition/BBMgr_QualcommEFS.h"

BB_DEFINE_SCHEME(BBMgr_QualcommEFS, 9, "Qualcomm MSM6100 EFS style", "..\\BBMgr_QualcommEFS")
BB_EFS_MEMBER(BBMgr_QualcommEFS, bbm::EfsKind::kMsm6100)
