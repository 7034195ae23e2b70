// No bad-block handling: every logical block is written to the same device
// block, bad or not.
#pragma once

#include "bbm/BBSchemeKit.h"

class BBMgr_None : public BadBlockMgr {
    BB_SCHEME_MEMBERS(BBMgr_None)
    explicit BBMgr_None(const BB_SCHEME_PARAMS& p);

    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    int BadBlocksReadNotify() override;
};
