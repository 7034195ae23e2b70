/*
 * Shifts the image up by one good block plus an optional offset and, without an offset, fills the
 * first good block with a bad-block table page. The table is addressed as the last logical block,
 * N - 1, although it lies physically first. NumBlocksProgGet defines N, and the translation,
 * OwnPage and the capacity check all derive the table's position from it, so they must stay in
 * step. Initialize validates the settings and takes the page buffer; a successful scan fills it
 * for each socket.
 */
#include "bbm/schemes/table_page/TechsonicTablePage.h"

#include <cstring>

#include "bbm/common/BBCapacity.h"
#include "bbm/common/BBSelect.h"
#include "bbm/common/BBSettings.h"
#include "bbm/common/BBWalk.h"
#include "core/include/ByteOrder.h"

namespace bbm {

const char* const TechsonicTablePage::m_spec_func_offset = "device blocks offset";

uint32_t TechsonicTablePage::Cap() const {
    const uint64_t used = uint64_t{m_blocks_offset} + m_blk_bad_max;
    return used < m_dev_blocks ? static_cast<uint32_t>(m_dev_blocks - used) : 0;
}

uint32_t TechsonicTablePage::ReadCount() const {
    const uint32_t cap = Cap();
    return m_img_blocks < cap ? m_img_blocks : cap;
}

uint32_t TechsonicTablePage::NumBlocksProgGet() {
    // Example with 1024 blocks, a maximum of 20 and no offset: the cap is 1004. An image of 500
    // blocks gives N = 501, or 500 when the table takes the image's last block; an image of 2000
    // gives 1005.
    if (m_format.table_in_image && m_img_blocks < Cap()) return m_img_blocks;
    return ReadCount() + (m_blocks_offset == 0 ? 1 : 0);
}

void TechsonicTablePage::Initialize() {
    BadBlockMgr::Initialize();
    m_table_page_p.Ensure(*this, m_page_sz_bytes, Source::kHeap);
    const uint32_t offset = Optional(*this, m_spec_func_offset, 0);
    // An offset of D - max or more would leave no room at all (and wrap the count).
    if (m_dev_blocks <= m_blk_bad_max || offset >= m_dev_blocks - m_blk_bad_max) {
        InRange(*this, m_spec_func_offset, offset, 0, 0, SchemeFile(), __LINE__);
    }
    // The page must hold a full list.
    if (PageNeed(m_blk_bad_max) > m_page_sz_bytes) {
        InRange(*this, "BB: max allowed", m_blk_bad_max, 0, 0, SchemeFile(), __LINE__);
    }
    // Stored only after the checks, because Cap and the block counts below read it.
    m_blocks_offset = offset;
    if (!m_format.table_forced) return;
    // With an offset block N - 1 is an ordinary image block, forced all the same.
    const uint32_t n = NumBlocksProgGet();
    if (n > 0) {
        SelectRange(*this, kSelectProgram, n - 1, n - 1, true);
        SelectRange(*this, kSelectErase, n - 1, n - 1, true);
    }
    SelectCommit(*this);
}

void TechsonicTablePage::BuildPage(int s) {
    uint8_t* page = m_table_page_p.Page(s);
    std::memset(page, 0xFF, m_table_page_p.Bytes());
    // The stored count is one more than the number of entries. For n = 3 and a one-byte count,
    // byte 16 holds 4, bytes 17 and 18 are zero and the list fills bytes 19 to 24, 25 bytes as
    // PageNeed says. Bytes 14 and 15 stay 0xFF.
    const uint32_t n = m_bad_blk_listed[s];
    if (PageNeed(n) > m_table_page_p.Bytes()) return;  // refused at Initialize
    std::memcpy(page, m_format.signature, 13);
    page[13] = 0x00;
    uint32_t at = 16;
    if (m_format.count_bytes == 1) {
        page[at++] = static_cast<uint8_t>((n + 1) & 0xFF);
    } else {
        store_le16(page + at, static_cast<uint16_t>(n + 1));
        at += 2;
    }
    page[at++] = 0x00;
    page[at++] = 0x00;
    for (uint32_t k = 0; k < n; ++k, at += 2) store_le16(page + at, static_cast<uint16_t>(m_bad_blk_list[s][k].block));
}

void TechsonicTablePage::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    const uint32_t n = NumBlocksProgGet();
    const bool table = m_blocks_offset == 0 && n != 0 && logical == n - 1;
    // Computed in 64 bits so that a huge logical number cannot wrap to a low block. Without an
    // offset, and with block 0 bad, the table goes to block 1 and image block 0 to block 2.
    const uint64_t arg = table ? 0 : uint64_t{logical} + m_blocks_offset + 1;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        physical[s] = arg >= NO_BLOCK ? NO_BLOCK : WalkOrNone(*this, s, static_cast<uint32_t>(arg), 0, m_dev_blocks);
    }
}

bool TechsonicTablePage::OwnPage(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                 uint8_t* pointer[MAX_SOCKET_NUM]) {
    const uint32_t n = NumBlocksProgGet();
    // The range check comes first; with n = 0 it rejects the request before n - 1 is formed.
    if (block >= n || page >= m_pages_per_blk) Raise(40, __LINE__, SchemeFile(), nullptr);
    if (m_blocks_offset != 0 || block != n - 1) return false;
    m_table_page_p.HandOut(mode, pointer);
    return true;
}

int TechsonicTablePage::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    if (r != 0) return r;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) BuildPage(s);
    // Image blocks 0 .. N - 2 (with a table block) or 0 .. N - 1 (without)
    // walk as a + offset + 1 and must stay on the device.
    FailTally tally;
    const uint32_t n = NumBlocksProgGet();
    const uint32_t image_blocks = m_blocks_offset == 0 ? (n > 0 ? n - 1 : 0) : n;
    if (image_blocks > 0) {
        const uint32_t limit[MAX_SOCKET_NUM] = {m_dev_blocks, m_dev_blocks, m_dev_blocks, m_dev_blocks};
        // The count needed includes the shift: 1004 image blocks without an offset need 1005 good
        // blocks, the extra one being the table's.
        CapacityCheck(*this, tally, 0, image_blocks - 1, limit, image_blocks + m_blocks_offset + 1,
                      m_blocks_offset + 1);
    }
    return tally.result;
}

}  // namespace bbm
