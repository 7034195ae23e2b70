#include "bbm/schemes/zones/BBMgr_MTK_Android_NAND_6516.h"

#include <cstring>

#include "bbm/common/BBSettings.h"
#include "core/include/ByteOrder.h"

BB_DEFINE_SCHEME(BBMgr_MTK6516, 238, "MTK Android Nand Writer 6516", "..\\BBMgr_MTK_Android_NAND_6516")

namespace {
// The setting's value that asks for the target's usual position.
constexpr uint32_t kUsualPositionCode = 0x0FFFFFFF;
constexpr uint32_t kUsualPosition = 24;
}  // namespace

const char BBMgr_MTK6516::MARK[41] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";
const char* const BBMgr_MTK6516::m_spec_func_mark_position = "BB: mark position";

BBMgr_MTK6516::BBMgr_MTK6516(const BB_SCHEME_PARAMS& p)
    : MtkExtraBlockSkip(p, {MARK, "BBMgr_MTK6516::Initialize\n"}) {}

void BBMgr_MTK6516::ReleaseOwned() {
    m_bb_list_page_p.Release(*this);
    m_marker_page.Release(*this);
    m_blank_page.Release(*this);
}

void BBMgr_MTK6516::PrepareRemarkPages() {
    // Absent, the target's usual position keeps the zero byte off the mark
    // column the scans read.
    uint32_t position = bbm::Optional(*this, m_spec_func_mark_position, kUsualPositionCode);
    if (position == kUsualPositionCode) position = kUsualPosition;
    // The mark byte main + 2 * position must lie inside the page.
    if (uint64_t{m_mainarea_sz_bytes} + 2 * uint64_t{position} >= m_page_sz_bytes) {
        bbm::InRange(*this, m_spec_func_mark_position, position, 0, 0, kFile, __LINE__);
    }
    m_mark_position = position;

    m_bb_list_page_p.Ensure(*this, m_page_sz_bytes, bbm::Source::kHostMemory);
    // The generated pages live in buffers of the scheme, never in the host's
    // image window.
    m_marker_page.Ensure(*this, m_page_sz_bytes, bbm::Source::kHeap);
    m_marker_page.Fill(0xFF);
    std::memcpy(m_marker_page.Page(), MARK, sizeof MARK < m_page_sz_bytes ? sizeof MARK : m_page_sz_bytes);
    m_marker_page.Page()[m_mainarea_sz_bytes + 2 * m_mark_position] = 0x00;
    m_blank_page.Ensure(*this, m_page_sz_bytes, bbm::Source::kHeap);
    m_blank_page.Fill(0xFF);
    // At position 0 the zero byte sits on the mark column: the scans must
    // know the re-mark block by its text.
    m_own_block = m_dev_blocks - 1;
    m_own_block_text = MARK;
    m_own_block_text_bytes = sizeof MARK;
}

void BBMgr_MTK6516::BuildListPage(int s) {
    uint8_t* page = m_bb_list_page_p.Page(s);
    std::memset(page, 0x00, m_bb_list_page_p.Bytes());
    const uint32_t fit = m_bb_list_page_p.Bytes() / 4;
    const BadBlkEntry* list = m_bad_blk_list[s];
    for (uint32_t i = 0; list != nullptr && i < m_bad_blk_listed[s] && i < fit; ++i) {
        store_be32(page + 4 * i, list[i].block);
    }
}

void BBMgr_MTK6516::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                                ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
    if (block != m_remark_block) return;
    const uint32_t p = m_pages_per_blk;
    if (page == 0 || page == 1 || page + 4 == p || page + 2 == p) {
        m_marker_page.HandOut(mode, pointer);
    } else if (page + 1 == p && m_bSetBBTable != 0) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) BuildListPage(s);
        m_bb_list_page_p.HandOut(mode, pointer);
    } else {
        m_blank_page.HandOut(mode, pointer);
    }
}

int BBMgr_MTK6516::NeedBBMStyleErase() { return 1; }

void BBMgr_MTK6516::SwapBuff(uint8_t* buffer, uint32_t n) {
    if (buffer == nullptr) return;
    for (uint32_t i = 0; i + 1 < n; i += 2) {
        const uint8_t t = buffer[i];
        buffer[i] = buffer[i + 1];
        buffer[i + 1] = t;
    }
}
