// Techsonic Mode5: the Mode4 layout with its own page ("NAND002GMODE5", a
// 16-bit count), its own program count and the table block forced into the
// program and erase selections.
#pragma once

#include "bbm/BBMgr_MODE4.h"

class BBMgr_MODE5 : public BBMgr_Skip {
public:
    BBMgr_MODE5(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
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
    int BadBlocksReadNotify() override;
    ~BBMgr_MODE5() override;

    static const char* const m_spec_func_offset;
    const bbm::DutPages& TablePages() const { return m_table_page_p; }

private:
    bbm::DutPages m_table_page_p;
    uint32_t m_blocks_offset;
};
