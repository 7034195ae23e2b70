// The scheme operations every replacement scheme with a layout of its own
// (its own tables or map pages, rebuilt at every power-up) answers itself,
// deriving from BadBlockMgr directly.
#pragma once

#include "bbm/BBSchemeKit.h"

#define BB_REPLACEMENT_SCHEME_SLOTS                                                                      \
    void Initialize() override;                                                                          \
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;                \
    uint32_t NumBlocksProgGet() override;                                                                \
    uint32_t NumBlocksReadGet() override;                                                                \
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM], \
                     ImagePageInfo& window) override;                                                    \
    int BadBlocksReadNotify() override;
