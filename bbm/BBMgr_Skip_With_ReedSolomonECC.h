// The MTK6516 layout without its re-mark pages: a plain skip scheme that
// programs one logical block more than the image (that block comes from the
// image too).
#pragma once

#include <cstdint>

#include "bbm/BBMgr_MTK_Android_NAND_6516.h"

class BBMgr_Skip_With_ReedSolomonECC : public BBMgr_Skip {
public:
    BBMgr_Skip_With_ReedSolomonECC(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                   uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                                   FlashProgAPI* flashapi_p, uint8_t data_width, uint32_t die_area_start,
                                   uint32_t die_image_start, uint32_t die_area_end, uint32_t die_image_end,
                                   uint32_t whole_max_bytes, uint32_t bb_mark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    int BadBlocksReadNotify() override;
    ~BBMgr_Skip_With_ReedSolomonECC() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start) override;

    uint32_t RemarkBlock() const { return m_remark_block; }
    bool ListPageServed() const { return m_bSetBBTable != 0; }

private:
    // Kept as the layout it copies has them; they steer nothing here.
    uint32_t m_remark_block;
    uint8_t m_bSetBBTable;
};
