// Read-back scheme for master reads and read jobs: device block k (or, in the
// moved mode, start + k) lands in image block k; bad blocks stay out of the
// image unless they are to be read too. No block is skipped.
#pragma once

#include <cstdint>

#include "bbm/BBSchemeKit.h"
#include "bbm/common/BBMarkDesc.h"

class BBMgr_ReadBack : public BadBlockMgr {
    BB_SCHEME_MEMBERS(BBMgr_ReadBack)
    using BadBlockMgr::BadBlockMgr;

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& pointer, ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;
    int HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;

    bool ReadsBadBlocks() const { return m_read_bad_blocks != 0; }
    bool MovedMode() const { return m_move_read_blocks != 0; }
    uint32_t ReadFrom() const { return m_read_from; }
    uint32_t ReadCount() const { return m_read_count; }

private:
    void ReleaseOwned();
    // The device block an image block comes from.
    uint64_t DeviceBlockOf(uint32_t block) const;

    uint8_t m_read_bad_blocks = 0;
    uint8_t m_move_read_blocks = 0;
    uint32_t m_read_from = 0;
    uint32_t m_read_count = 0;
    uint8_t m_default_mark_style = 1;
    bbm::MarkDesc m_bb_mark_desc;
};
