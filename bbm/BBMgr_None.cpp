#include "bbm/BBMgr_None.h"

#include "bbm/BBSchemeRegistration.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_None";
constexpr uint32_t kLargePageWords = 2048;
constexpr uint32_t kLargePageMarkOffset = 48;
}  // namespace

BB_SCHEME_CLASS_CHECK(BBMgr_None);

BBMgr_None::BBMgr_None(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                       uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width,
                       uint32_t die_area_start, uint32_t die_image_start, uint32_t die_area_end,
                       uint32_t die_image_end, uint32_t whole_max_bytes, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p, data_width,
                  die_area_start, die_image_start, die_area_end, die_image_end, whole_max_bytes, bb_mark_offset) {
    uint32_t v = 0;
    if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &v) && v == 1) {
        if (m_page_size != kLargePageWords) Raise(553, __LINE__, kFile, "Invalid setting for \"BB Marker Offset\"");
        m_bb_mark_offset = kLargePageMarkOffset;
    }
}

BadBlockMgr* BBMgr_None::Construct(BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgr_None(BB_SCHEME_ARGS(params), 0);
}

BBMgr_None::~BBMgr_None() { dbgprintf("BBMgr_None: dtor\n"); }

void BBMgr_None::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    // Image blocks beyond the device have no block.
    const uint32_t b = logical < m_dev_blocks ? logical : NO_BLOCK;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = b;
}

uint32_t BBMgr_None::NumBlocksProgGet() { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }

uint32_t BBMgr_None::NumBlocksReadGet() { return m_img_blocks; }

int BBMgr_None::BadBlocksReadNotify() { return 0; }

BB_REGISTER_SCHEME(0, "None", "..\\BBMgr_None", &BBMgr_None::Construct)
