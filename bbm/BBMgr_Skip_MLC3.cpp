#include "bbm/BBMgr_Skip_MLC3.h"

#include <cstring>

#include "bbm/BBSchemeRegistration.h"
#include "bbm/common/BBWalk.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_Skip_MLC3";
}

BB_SCHEME_CLASS_CHECK(BBMgr_Skip_MLC3);

BBMgr_Skip_MLC3::BBMgr_Skip_MLC3(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                 uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                                 FlashProgAPI* flashapi_p, uint8_t data_width, uint32_t die_area_start,
                                 uint32_t die_image_start, uint32_t die_area_end, uint32_t die_image_end,
                                 uint32_t whole_max_bytes, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                  data_width, die_area_start, die_image_start, die_area_end, die_image_end, whole_max_bytes,
                  bb_mark_offset) {
    // Refused here, before anything relies on it; the element is given back.
    m_blank_page.Ensure(*this, m_page_sz_bytes, bbm::Source::kHeap);
    m_blank_page.Fill(0xFF);
}

BadBlockMgr* BBMgr_Skip_MLC3::Construct(BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgr_Skip_MLC3(BB_SCHEME_ARGS(params), 0);
}

BBMgr_Skip_MLC3::~BBMgr_Skip_MLC3() {
    dbgprintf("BBMgr_Skip_MLC3: dtor\n");
    m_blank_page.Release(*this);
}

void BBMgr_Skip_MLC3::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    BlockNumTranslate(logical, physical, 0);
}

void BBMgr_Skip_MLC3::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start) {
    bbm::WalkAnyDut(*this, logical, physical, start, kFile, __LINE__);
}

uint32_t BBMgr_Skip_MLC3::NumBlocksProgGet() { return bbm::SkipVariantProgCount(*this); }

uint32_t BBMgr_Skip_MLC3::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_MLC3::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                  uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
    // Only programming skips blank pages; a verify compares them as usual.
    const uint32_t* op = m_flashapi_p->CurrentOpGet();
    if (op == nullptr || op[0] != AlgorithmTypes::DEV_OP_PROGRAM) return;
    if (pointer[0] == nullptr || std::memcmp(pointer[0], m_blank_page.Page(), m_page_sz_bytes) != 0) return;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) pointer[s] = nullptr;
    dbgprintf("Page Skip on Blk = %d, Page = %d\n", static_cast<int>(block), static_cast<int>(page));
}

void BBMgr_Skip_MLC3::PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& pointer, ImagePageInfo& window) {
    BadBlockMgr::PageDataGetRead(block, page, pointer, window);
}

BB_REGISTER_SCHEME(139, "Skip bad blocks MLC3", "..\\BBMgr_Skip_MLC3", &BBMgr_Skip_MLC3::Construct)
