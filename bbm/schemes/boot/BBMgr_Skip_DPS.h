// Skip with DPS: the plain skip walk, except that the last four logical
// blocks go to the four highest good blocks; page 0 of each of them carries
// the DPS structure, whose block numbers are rewritten for each socket's bad
// blocks, with the NFC24 code of every 528-byte unit recomputed.
#pragma once

#include "bbm/BBMgr_Skip.h"
#include "bbm/common/BBMarkDesc.h"
#include "bbm/common/DutPages.h"

class BBMgr_Skip_DPS : public BBSkipBase {
    BB_SCHEME_MEMBERS(BBMgr_Skip_DPS)
    using BBSkipBase::BBSkipBase;

    void Initialize() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& pointer, ImagePageInfo& window) override;
    int HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;
    // The skip walk from `start` below the four top logical blocks, the four
    // highest good blocks for those.
    using BBSkipBase::BlockNumTranslate;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start) override;

private:
    void ReleaseOwned();
    // Socket s's copy of the image page with its DPS fields rewritten.
    void RewritePage(int s, uint8_t* page);
    uint32_t SkipValue(int s, uint32_t v) const;

    bbm::DutPages m_pages;
    bbm::MarkDesc m_desc;
};
