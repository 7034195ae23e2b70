// Skip scheme for MLC devices: as the plain skip, but pages 4 to 9, 126 and
// 127 of the first image block are never programmed (nor verified).
#pragma once

#include "bbm/BBMgr_Skip_MLC.h"

namespace bbm {
constexpr uint32_t kMlc2PagesLeftOut[] = {4, 5, 6, 7, 8, 9, 126, 127};
constexpr uint32_t kMlc2PagesLeftOutCount = sizeof kMlc2PagesLeftOut / sizeof kMlc2PagesLeftOut[0];
}  // namespace bbm

class BBMgr_Skip_MLC2 : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& pointer, ImagePageInfo& window) override;
    ~BBMgr_Skip_MLC2() override;
    virtual void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start);
};
