#include "bbm/BBMgr_Block0OnlyType.h"

#include "bbm/BBSchemeRegistration.h"
#include "bbm/common/BBSelect.h"
#include "platform/ose/ose.h"

BB_SCHEME_CLASS_CHECK(BBMgr_Block0OnlyType);

BBMgr_Block0OnlyType::BBMgr_Block0OnlyType(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                           uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                                           FlashProgAPI* flashapi_p, uint8_t data_width, uint32_t die_area_start,
                                           uint32_t die_image_start, uint32_t die_area_end,
                                           uint32_t die_image_end, uint32_t whole_max_bytes,
                                           uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p, data_width,
                 die_area_start, die_image_start, die_area_end, die_image_end, whole_max_bytes, bb_mark_offset) {
    dbgprintf("BBMgr_Block0OnlyType: construct\n");
}

BadBlockMgr* BBMgr_Block0OnlyType::Construct(BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgr_Block0OnlyType(BB_SCHEME_ARGS(params), 0);
}

BBMgr_Block0OnlyType::~BBMgr_Block0OnlyType() { dbgprintf("BBMgr_Block0OnlyType: dtor\n"); }

void BBMgr_Block0OnlyType::Initialize() {
    BBMgr_Skip::Initialize();
    // Every block but 0 leaves the program selection, the last device block
    // included; erase keeps the user's selection.
    bbm::SelectRange(*this, bbm::kSelectProgram, 0, 0, true);
    bbm::SelectRange(*this, bbm::kSelectProgram, 1, m_dev_blocks - 1, false);
    bbm::SelectCommit(*this);
}

uint32_t BBMgr_Block0OnlyType::NumBlocksProgGet() { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }

int BBMgr_Block0OnlyType::BadBlocksReadNotify() { return BBMgr_Skip::BadBlocksReadNotify(); }

BB_REGISTER_SCHEME(209, "Block 0 Only", "..\\BBMgr_Block0OnlyType", &BBMgr_Block0OnlyType::Construct)
