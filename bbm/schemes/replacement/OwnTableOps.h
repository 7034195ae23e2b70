// What the replacement schemes with tables of their own (PocketMory, Lexmark
// RBA, HYUNDAI, RBALGE25) declare alike: each derives from BadBlockMgr
// directly and answers translations, counts and pages from a layout it
// rebuilds at every power-up.
#pragma once

#include "bbm/BBSchemeKit.h"
#include "bbm/common/BBFailReport.h"
#include "bbm/common/DutPages.h"
#include "bbm/common/SocketBlockMaps.h"

#define BB_OWN_TABLE_SCHEME_OPS                                                                               \
    void Initialize() override;                                                                             \
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;                   \
    uint32_t NumBlocksProgGet() override;                                                                   \
    uint32_t NumBlocksReadGet() override;                                                                   \
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],    \
                     ImagePageInfo& window) override;                                                       \
    int BadBlocksReadNotify() override;
