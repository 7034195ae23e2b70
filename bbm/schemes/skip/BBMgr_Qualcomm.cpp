#include "bbm/schemes/skip/BBMgr_Qualcomm.h"

BB_DEFINE_SCHEME(BBMgr_Qualcomm, 6, "Qualcomm MSM6100 style", "..\\BBMgr_Qualcomm")

void BBMgr_Qualcomm::NewImageDataNotify() {}
