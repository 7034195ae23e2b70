// The v2.1 scheme under a second name.
#include "bbm/schemes/partition/BBMgr_QualcommMPF_21.h"

BB_REGISTER_SCHEME(266, "QMP v2.1 Enhance", "..\\BBMgr_QualcommMPF_21_Enhance", &BBMgr_QualcommMPF_21::Construct)
