/*
 * Registers scheme id 115 on the shared v2.1 scheme, with the kQmpV21 mark rule.
 */
#include "bbm/schemes/partition/BBMgr_QualcommMPF_21.h"

BB_DEFINE_SCHEME(BBMgr_QualcommMPF_21, 115, "Qualcomm Multiple Partition v2.1", "..\\BBMgr_QualcommMPF_21")
BB_QMP_V21_MEMBER(BBMgr_QualcommMPF_21, bbm::MarkRule::kQmpV21, true, false)
