// Skip scheme for MLC devices that never programs an erased-looking page:
// during a program operation a page whose image data is all 0xFF is left
// out. Verify and read see every page.
#pragma once

#include "bbm/BBMgr_Skip_MLC.h"
#include "bbm/common/DutPages.h"

class BBMgr_Skip_MLC3 : public BadBlockMgr {
public:
    BBMgr_Skip_MLC3(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                    uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width,
                    uint32_t die_area_start, uint32_t die_image_start, uint32_t die_area_end,
                    uint32_t die_image_end, uint32_t whole_max_bytes, uint32_t bb_mark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& pointer, ImagePageInfo& window) override;
    ~BBMgr_Skip_MLC3() override;
    virtual void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start);

private:
    // One page of 0xFF bytes the image pages are compared with.
    bbm::SharedPage m_blank_page;
};
