// The plain skip scheme with only block 0 selected for programming.
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_Block0OnlyType : public BBMgr_Skip {
    BB_SCHEME_MEMBERS(BBMgr_Block0OnlyType)
    explicit BBMgr_Block0OnlyType(const BB_SCHEME_PARAMS& p);

    void Initialize() override;
    uint32_t NumBlocksProgGet() override;
};
