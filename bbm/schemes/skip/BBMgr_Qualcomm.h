// The skip scheme unchanged, as the base of the partition and MediaTek schemes.
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_Qualcomm : public BBMgr_Skip {
    BB_SCHEME_MEMBERS(BBMgr_Qualcomm)
    using BBMgr_Skip::BBMgr_Skip;

    void NewImageDataNotify() override;
};
