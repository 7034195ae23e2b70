#include "bbm/BBMgr_MODE5.h"

#include "bbm/BBSchemeRegistration.h"
#include "bbm/common/BBSelect.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_MODE5";
const bbm::techsonic::PageFormat kFormat = {"NAND002GMODE5", 2};
}  // namespace

const char* const BBMgr_MODE5::m_spec_func_offset = "device blocks offset";

BB_SCHEME_CLASS_CHECK(BBMgr_MODE5);

BBMgr_MODE5::BBMgr_MODE5(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                         uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width,
                         uint32_t die_area_start, uint32_t die_image_start, uint32_t die_area_end,
                         uint32_t die_image_end, uint32_t whole_max_bytes, uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p, data_width,
                 die_area_start, die_image_start, die_area_end, die_image_end, whole_max_bytes, bb_mark_offset),
      m_blocks_offset(0) {}

BadBlockMgr* BBMgr_MODE5::Construct(BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgr_MODE5(BB_SCHEME_ARGS(params), 0);
}

BBMgr_MODE5::~BBMgr_MODE5() {
    dbgprintf("BBMgr_MODE5: dtor\n");
    m_table_page_p.Release(*this);
}

void BBMgr_MODE5::Initialize() {
    BadBlockMgr::Initialize();
    m_blocks_offset = bbm::techsonic::InitTables(*this, m_table_page_p, kFormat, m_spec_func_offset, kFile);
    // The table block is programmed and erased whatever the operator chose
    // (with an offset it is an ordinary image block).
    const uint32_t n = NumBlocksProgGet();
    if (n > 0) {
        bbm::SelectRange(*this, bbm::kSelectProgram, n - 1, n - 1, true);
        bbm::SelectRange(*this, bbm::kSelectErase, n - 1, n - 1, true);
    }
    bbm::SelectCommit(*this);
}

uint32_t BBMgr_MODE5::NumBlocksReadGet() {
    const uint32_t cap = bbm::techsonic::Cap(*this, m_blocks_offset);
    return m_img_blocks < cap ? m_img_blocks : cap;
}

// A smaller image gives its own last block to the table.
uint32_t BBMgr_MODE5::NumBlocksProgGet() {
    const uint32_t cap = bbm::techsonic::Cap(*this, m_blocks_offset);
    if (m_img_blocks < cap) return m_img_blocks;
    return cap + (m_blocks_offset == 0 ? 1 : 0);
}

void BBMgr_MODE5::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    bbm::techsonic::Translate(*this, m_blocks_offset, NumBlocksProgGet(), logical, physical);
}

void BBMgr_MODE5::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                              ImagePageInfo& window) {
    bbm::techsonic::PageData(*this, m_table_page_p, m_blocks_offset, NumBlocksProgGet(), block, page, mode, pointer,
                             window, kFile, __LINE__);
}

int BBMgr_MODE5::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    if (r != 0) return r;
    return bbm::techsonic::AfterScan(*this, m_table_page_p, kFormat, m_blocks_offset, NumBlocksProgGet());
}

BB_REGISTER_SCHEME(72, "Techsonic Mode5 style", kFile, &BBMgr_MODE5::Construct)
