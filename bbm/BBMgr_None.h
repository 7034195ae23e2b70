// No bad-block handling: every logical block is written to the same device
// block, bad or not.
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgr_None : public BadBlockMgr {
public:
    BBMgr_None(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
               uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width,
               uint32_t die_area_start, uint32_t die_image_start, uint32_t die_area_end, uint32_t die_image_end,
               uint32_t whole_max_bytes, uint32_t bb_mark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    int BadBlocksReadNotify() override;
    ~BBMgr_None() override;
};
