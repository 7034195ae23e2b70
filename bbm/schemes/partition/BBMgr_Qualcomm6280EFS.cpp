/*
 * Registers scheme id 56 as the shared EFS scheme of kind kMsm6280.
 */
#include "bbm/schemes/partition/BBMgr_Qualcomm6280EFS.h"

BB_DEFINE_SCHEME(BBMgr_Qualcomm6280EFS, 56, "Qualcomm MSM6280 EFS style", "..\\BBMgr_Qualcomm6280EFS")
BB_EFS_MEMBER(BBMgr_Qualcomm6280EFS, bbm::EfsKind::kMsm6280)
