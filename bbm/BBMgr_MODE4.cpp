#include "bbm/BBMgr_MODE4.h"

#include <cstring>

#include "bbm/BBSchemeRegistration.h"
#include "bbm/common/BBCapacity.h"
#include "bbm/common/BBSettings.h"
#include "bbm/common/BBWalk.h"
#include "core/include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace bbm {
namespace techsonic {

uint32_t PageNeed(const PageFormat& f, uint32_t entries) {
    return 13 + 3 + f.count_bytes + 2 + 2 * entries;
}

void BuildPage(const BadBlockMgr& mgr, int s, const PageFormat& f, uint8_t* page, uint32_t page_bytes) {
    std::memset(page, 0xFF, page_bytes);
    const uint32_t n = mgr.Listed(s);
    if (PageNeed(f, n) > page_bytes) return;  // refused at Initialize
    std::memcpy(page, f.signature, 13);
    page[13] = 0x00;
    uint32_t at = 16;
    if (f.count_bytes == 1) {
        page[at++] = static_cast<uint8_t>((n + 1) & 0xFF);
    } else {
        store_le16(page + at, static_cast<uint16_t>(n + 1));
        at += 2;
    }
    page[at++] = 0x00;
    page[at++] = 0x00;
    const BadBlkEntry* list = mgr.List(s);
    for (uint32_t k = 0; k < n; ++k, at += 2) store_le16(page + at, static_cast<uint16_t>(list[k].block));
}

uint32_t Cap(const BadBlockMgr& mgr, uint32_t offset) {
    const uint64_t used = uint64_t{offset} + mgr.BlkBadMax();
    return used < mgr.DevBlocks() ? static_cast<uint32_t>(mgr.DevBlocks() - used) : 0;
}

uint32_t InitTables(BadBlockMgr& mgr, DutPages& pages, const PageFormat& f, const char* offset_setting,
                    const char* file) {
    pages.Ensure(mgr, mgr.PageBytes(), Source::kHeap);
    const uint32_t offset = Optional(mgr, offset_setting, 0);
    // An offset of D - max or more would leave no room at all (and wrap the count).
    if (mgr.DevBlocks() <= mgr.BlkBadMax() || offset >= mgr.DevBlocks() - mgr.BlkBadMax()) {
        InRange(mgr, offset_setting, offset, 0, 0, file, __LINE__);
    }
    // The page must hold a full list.
    if (PageNeed(f, mgr.BlkBadMax()) > mgr.PageBytes()) {
        InRange(mgr, "BB: max allowed", mgr.BlkBadMax(), 0, 0, file, __LINE__);
    }
    return offset;
}

void Translate(const BadBlockMgr& mgr, uint32_t offset, uint32_t n, uint32_t logical,
               uint32_t physical[MAX_SOCKET_NUM]) {
    const bool table = offset == 0 && n != 0 && logical == n - 1;
    const uint64_t arg = table ? 0 : uint64_t{logical} + offset + 1;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        physical[s] = arg >= NO_BLOCK ? NO_BLOCK
                                      : WalkOrNone(mgr, s, static_cast<uint32_t>(arg), 0, mgr.DevBlocks());
    }
}

void PageData(BadBlockMgr& mgr, const DutPages& pages, uint32_t offset, uint32_t n, uint32_t block, uint32_t page,
              BadBlockMgr::DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window,
              const char* file, uint16_t line) {
    if (block >= n || page >= mgr.PagesPerBlk()) mgr.Raise(40, line, file, nullptr);
    if (offset == 0 && block == n - 1) {
        pages.HandOut(mode, pointer);
        return;
    }
    mgr.BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
}

int AfterScan(BadBlockMgr& mgr, DutPages& pages, const PageFormat& f, uint32_t offset, uint32_t n) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) BuildPage(mgr, s, f, pages.Page(s), pages.Bytes());
    // Image blocks 0 .. N - 2 (with a table block) or 0 .. N - 1 (without)
    // walk as a + offset + 1 and must stay on the device.
    FailTally tally;
    const uint32_t image_blocks = offset == 0 ? (n > 0 ? n - 1 : 0) : n;
    if (image_blocks > 0) {
        const uint32_t limit[MAX_SOCKET_NUM] = {mgr.DevBlocks(), mgr.DevBlocks(), mgr.DevBlocks(), mgr.DevBlocks()};
        CapacityCheck(mgr, tally, 0, image_blocks - 1, limit, image_blocks + offset + 1, offset + 1);
    }
    return tally.result;
}

}  // namespace techsonic
}  // namespace bbm

namespace {
constexpr const char* kFile = "..\\BBMgr_MODE4";
const bbm::techsonic::PageFormat kFormat = {"NAND128MMODE4", 1};
}  // namespace

const char* const BBMgr_MODE4::m_spec_func_offset = "device blocks offset";

BB_SCHEME_CLASS_CHECK(BBMgr_MODE4);

BBMgr_MODE4::BBMgr_MODE4(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk, uint32_t blk_bad_max,
                         uint32_t page_size, uint32_t spare_size, FlashProgAPI* flashapi_p, uint8_t data_width,
                         uint32_t die_area_start, uint32_t die_image_start, uint32_t die_area_end,
                         uint32_t die_image_end, uint32_t whole_max_bytes, uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p, data_width,
                 die_area_start, die_image_start, die_area_end, die_image_end, whole_max_bytes, bb_mark_offset),
      m_blocks_offset(0) {}

BadBlockMgr* BBMgr_MODE4::Construct(BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgr_MODE4(BB_SCHEME_ARGS(params), 0);
}

BBMgr_MODE4::~BBMgr_MODE4() {
    dbgprintf("BBMgr_MODE4: dtor\n");
    m_table_page_p.Release(*this);
}

void BBMgr_MODE4::Initialize() {
    BadBlockMgr::Initialize();
    m_blocks_offset = bbm::techsonic::InitTables(*this, m_table_page_p, kFormat, m_spec_func_offset, kFile);
}

uint32_t BBMgr_MODE4::NumBlocksReadGet() {
    const uint32_t cap = bbm::techsonic::Cap(*this, m_blocks_offset);
    return m_img_blocks < cap ? m_img_blocks : cap;
}

uint32_t BBMgr_MODE4::NumBlocksProgGet() { return NumBlocksReadGet() + (m_blocks_offset == 0 ? 1 : 0); }

void BBMgr_MODE4::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    bbm::techsonic::Translate(*this, m_blocks_offset, NumBlocksProgGet(), logical, physical);
}

void BBMgr_MODE4::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                              ImagePageInfo& window) {
    bbm::techsonic::PageData(*this, m_table_page_p, m_blocks_offset, NumBlocksProgGet(), block, page, mode, pointer,
                             window, kFile, __LINE__);
}

int BBMgr_MODE4::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    if (r != 0) return r;
    return bbm::techsonic::AfterScan(*this, m_table_page_p, kFormat, m_blocks_offset, NumBlocksProgGet());
}

BB_REGISTER_SCHEME(53, "Techsonic Mode4 style", kFile, &BBMgr_MODE4::Construct)
