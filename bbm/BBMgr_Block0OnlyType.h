// The plain skip scheme with only block 0 selected for programming.
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_Block0OnlyType : public BBMgr_Skip {
public:
    BBMgr_Block0OnlyType(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                         uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width,
                         uint32_t die_area_start, uint32_t die_image_start, uint32_t die_area_end,
                         uint32_t die_image_end, uint32_t whole_max_bytes, uint32_t bb_mark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    uint32_t NumBlocksProgGet() override;
    int BadBlocksReadNotify() override;
    ~BBMgr_Block0OnlyType() override;
};
