// The QMP partition scheme under its own id, with three debug lines.
#pragma once

#include "bbm/schemes/partition/BBMgr_QualcommMPF.h"

class BBMgr_QMP_BRCM_ECC : public BBMgr_QualcommMPF {
    BB_SCHEME_MEMBERS(BBMgr_QMP_BRCM_ECC)
    explicit BBMgr_QMP_BRCM_ECC(const BB_SCHEME_PARAMS& p);

    void Initialize() override;
};
