#include "bbm/schemes/partition/BBMgr_QMPBRCMECC.h"

BB_DEFINE_SCHEME_AS(BBMgr_QMP_BRCM_ECC, "BBMgr_QMP_BRCM_ECC Destruct()\n", 231, "QMP with BRCM ECC",
                    "..\\BBMgr_QMPBRCMECC")

BBMgr_QMP_BRCM_ECC::BBMgr_QMP_BRCM_ECC(const BB_SCHEME_PARAMS& p) : BBMgr_QualcommMPF(p) {
    dbgprintf("BBMgr_QMP_BRCM_ECC construct\n");
}

void BBMgr_QMP_BRCM_ECC::Initialize() {
    dbgprintf("BBMgr_QMP_BRCM_ECC Initialize()\n");
    BBMgr_QualcommMPF::Initialize();
}
