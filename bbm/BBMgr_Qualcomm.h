// The skip scheme unchanged, as the base of the partition and MediaTek schemes.
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_Qualcomm : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void NewImageDataNotify() override;
    ~BBMgr_Qualcomm() override;
};
