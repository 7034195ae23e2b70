// The scheme operations each replacement scheme with a map page of its own
// (File System style, Windows CE style, WSP training, HIFFS) answers itself.
#pragma once

#define REPLACEMENT_MAP_SLOTS()                                                                          \
    void Initialize() override;                                                                          \
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;                \
    uint32_t NumBlocksProgGet() override;                                                                \
    uint32_t NumBlocksReadGet() override;                                                                \
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM], \
                     ImagePageInfo& window) override;                                                    \
    int BadBlocksReadNotify() override;
