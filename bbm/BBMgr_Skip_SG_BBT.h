// The SG bad-block table scheme: the plain skip walk for the image and, on
// every socket, two copies of the SG bad-block table in pages 0 and 1 of the
// highest and the second-highest good block.
#pragma once

#include "bbm/BBMgr_Skip.h"
#include "bbm/common/DutPages.h"

class BBMgr_SG_BBT : public BBMgr_Skip {
public:
    BBMgr_SG_BBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                 uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width,
                 uint32_t die_area_start, uint32_t die_image_start, uint32_t die_area_end, uint32_t die_image_end,
                 uint32_t whole_max_bytes, uint32_t bb_mark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    void NewDevicesNotify() override;
    int BadBlocksReadNotify() override;
    ~BBMgr_SG_BBT() override;

    // The work space holding the four sockets' table pages (tests read it).
    uint8_t* WorkSpace() const { return m_work_space_p; }

private:
    uint32_t MapGet(int s, uint32_t logical) const;
    void MapSet(int s, uint32_t logical, uint32_t physical);

    uint32_t m_main_bytes;
    uint32_t m_spare_bytes;
    uint32_t m_page_bytes;
    uint32_t m_block_bytes;
    bbm::DutPages m_maps;  // per socket, one 32-bit entry per logical block
    uint32_t m_limit[MAX_SOCKET_NUM];
    uint8_t* m_work_space_p;
};
