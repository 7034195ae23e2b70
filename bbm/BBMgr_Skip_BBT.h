// Plain skip, but logical block 0 (each socket's first good block) carries the
// socket's block-0 map instead of image data: the physical block of every
// logical block as 16-bit entries, high byte first. All blocks from a given
// end block on can be left out.
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Skip.h"
#include "bbm/common/DutPages.h"

class BBMgr_Skip_BBT : public BBMgr_Skip {
public:
    BBMgr_Skip_BBT(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                   uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width,
                   uint32_t die_area_start, uint32_t die_image_start, uint32_t die_area_end, uint32_t die_image_end,
                   uint32_t whole_max_bytes, uint32_t bb_mark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;
    ~BBMgr_Skip_BBT() override;

    static const char* const m_spec_func_end_block;

    uint32_t EndBlock() const { return m_end_block; }
    uint32_t MappedBlocks() const { return m_mapped; }

private:
    void BuildPage(int s, uint32_t page);

    uint32_t m_end_block;  // first block not programmed
    uint32_t m_mapped;     // F = D - max
    bbm::DutPages m_maps;  // F + 1 entries per socket, high byte first
    bbm::DutPages m_pages;
    bbm::SharedPage m_blank_page;
};
