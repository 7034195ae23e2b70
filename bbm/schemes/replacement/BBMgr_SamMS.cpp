#include "bbm/schemes/replacement/BBMgr_SamMS.h"

#include <cstdio>
#include <cstring>

#include "bbm/codes/EccGen.h"
#include "bbm/common/BBFailReport.h"
#include "core/include/ByteOrder.h"

BB_DEFINE_SCHEME(BBMgr_SamMS, 16, "Samsung Windows CE style", "..\\BBMgr_SamMS")

namespace {
constexpr uint16_t kNoReplacement = 0xFFFF;
constexpr uint32_t kEccAt = 8;  // spare byte of the table page's code
}  // namespace

void BBMgr_SamMS::ReleaseOwned() {
    m_tables.Release(*this);
    m_first_page.Release(*this);
    m_next_page.Release(*this);
    m_spare_copy.Release(*this);
    for (BBFI& b : m_BBFI) b.pTable = nullptr;
}

void BBMgr_SamMS::FetchPage(uint32_t offset, uint8_t* buf) {
    uint8_t* dst = buf;
    const uint32_t got = m_flashapi_p->ImageBufGet(offset, &dst, m_page_sz_bytes2);
    const uint32_t kept = got < m_page_sz_bytes2 ? got : m_page_sz_bytes2;
    std::memset(buf + kept, 0xFF, m_page_sz_bytes2 - kept);
}

uint8_t* BBMgr_SamMS::GetPointerToBlockInBBFI(uint8_t* table, uint32_t b) const {
    const uint64_t unit = 1 + uint64_t{b} + uint64_t{m_spare_size} * ((uint64_t{b} + 1) / m_page_size);
    return table + 2 * unit;
}

uint64_t BBMgr_SamMS::TableExtent() const {
    const uint64_t p = m_page_size;
    const uint64_t sw = m_spare_size;
    const uint64_t d = m_dev_blocks;
    uint64_t end = 2 * (1 + d + sw * (d / p));
    // Each full table page (its last entry b = (k + 1) P - 2 below D) gets
    // the spare copy after that entry and the code over its first 512 bytes.
    for (uint64_t k = 0;; ++k) {
        if ((k + 1) * p < 2) continue;
        if ((k + 1) * p - 2 >= d) break;
        const uint64_t page_start = 2 * k * (p + sw);
        const uint64_t spare = 2 * (k * (p + sw) + p);
        uint64_t e = spare + m_spare_bytes;
        if (spare + kEccAt + 3 > e) e = spare + kEccAt + 3;
        if (page_start + 512 > e) e = page_start + 512;
        if (e > end) end = e;
    }
    return end;
}

void BBMgr_SamMS::Initialize() {
    m_spare_bytes = m_spare_size * m_dev_word_size;
    m_first_page.Ensure(*this, m_page_sz_bytes2, bbm::Source::kHostMemory, "No enough memory m_first_page_p");
    m_next_page.Ensure(*this, m_page_sz_bytes2, bbm::Source::kHostMemory, "No enough memory m_next_page_p");
    m_spare_copy.Ensure(*this, m_spare_bytes == 0 ? 1 : m_spare_bytes, bbm::Source::kHostMemory,
                        "No enough memory m_spare_copy_p");
    FetchPage(0, m_first_page.Page());
    std::memcpy(m_spare_copy.Page(), m_first_page.Page() + m_page_size * m_dev_word_size, m_spare_bytes);

    m_table_bytes = (m_pages_per_blk - 1) * m_page_sz_bytes2;
    if (m_page_size == 0 || m_blk_bad_max + 2 > m_dev_blocks || TableExtent() > m_table_bytes) {
        Raise(553, __LINE__, kFile, "BBFI table exceeds the table block");
    }
    m_tables.Ensure(*this, m_table_bytes, bbm::Source::kHostMemory, "No enough memory pTable");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_BBFI[s].pTable = m_tables.Page(s);
    BadBlockMgr::Initialize();
}

void BBMgr_SamMS::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (logical == TableLogical()) {
            physical[s] = m_BBFI[s].dwTableBlk;
            continue;
        }
        // The table has entries for device blocks only.
        if (logical >= m_dev_blocks) {
            physical[s] = NO_BLOCK;
            continue;
        }
        const uint16_t e = load_le16(GetPointerToBlockInBBFI(m_BBFI[s].pTable, logical));
        physical[s] = e == kNoReplacement ? logical : e;
    }
}

uint32_t BBMgr_SamMS::NumBlocksProgGet() {
    const uint32_t user = m_dev_blocks - m_blk_bad_max;
    return m_img_blocks < user ? m_img_blocks : user;
}

uint32_t BBMgr_SamMS::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_SamMS::PageCode(uint8_t* table, uint32_t k) {
    const uint64_t page = 2 * uint64_t{k} * (m_page_size + m_spare_size);
    make_ecc_512(table + page);
    std::memcpy(table + page + 2 * uint64_t{m_page_size} + kEccAt, ecc_gen, 3);
}

bool BBMgr_SamMS::FailOverReserve(int s, bbm::FailTally& tally) {
    char line[80];
    std::snprintf(line, sizeof line, "Number of bad blocks exceeds maximum on dut%d",
                  static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1)));
    tally.add(bbm::ReportSocketFailed(*this, s, line));
    return false;
}

bool BBMgr_SamMS::BuildTable(int s, bbm::FailTally& tally) {
    BBFI& f = m_BBFI[s];
    uint8_t* table = f.pTable;
    std::memset(table, 0xFF, m_table_bytes);
    f.dwTableBlk = m_dev_blocks - 1;
    f.dwBadCount = 0;
    const uint32_t floor = m_dev_blocks - 2 - m_blk_bad_max;
    while (IsListed(s, f.dwTableBlk) && f.dwTableBlk > floor) {
        ++f.dwBadCount;
        --f.dwTableBlk;
    }
    if (f.dwBadCount >= m_blk_bad_max) return FailOverReserve(s, tally);
    f.dwNextRepl = f.dwTableBlk - 1;
    for (uint32_t b = 0; b < m_dev_blocks; ++b) {
        uint16_t entry = kNoReplacement;
        if (IsListed(s, b)) {
            ++f.dwBadCount;
            uint32_t c = f.dwNextRepl;
            while (IsListed(s, c) && f.dwBadCount <= m_blk_bad_max) {
                --c;
                ++f.dwBadCount;
            }
            entry = static_cast<uint16_t>(c);
            f.dwNextRepl = c - 1;
        }
        uint8_t* at = GetPointerToBlockInBBFI(table, b);
        store_le16(at, entry);
        if ((b + 2) % m_page_size != 0) continue;
        // The last entry of a full table page: its spare and code follow.
        std::memcpy(at + 2, m_spare_copy.Page(), m_spare_bytes);
        PageCode(table, (b + 1) / m_page_size);
    }
    bool ok = true;
    if (f.dwBadCount >= m_blk_bad_max) ok = FailOverReserve(s, tally);
    store_le16(table, static_cast<uint16_t>(f.dwBadCount));
    // The count lies on the first table page: its code covers the count too.
    if (m_dev_blocks + 1 >= m_page_size) PageCode(table, 0);
    return ok;
}

int BBMgr_SamMS::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    if (r != 0) return r;
    bbm::FailTally tally;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) BuildTable(s, tally);
    return tally.result;
}

void BBMgr_SamMS::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                              ImagePageInfo& window) {
    mode = DATA_MODE_GANG;
    if (block == TableLogical()) {
        if (page >= m_pages_per_blk) Raise(40, __LINE__, kFile, nullptr);
        mode = DATA_MODE_SET;
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            pointer[s] = page == 0 ? m_first_page.Page() : m_BBFI[s].pTable + (page - 1) * m_page_sz_bytes2;
        }
        return;
    }
    if (page + 1 < m_pages_per_blk) {
        BadBlockMgr::PageDataGet(block, page + 1, mode, pointer, window);
        return;
    }
    if (block == window.start_blk + window.num_blks - 1) {
        const uint64_t offset = (uint64_t{block} + 1) * m_pages_per_blk * m_page_sz_bytes2;
        if (offset > 0xFFFFFFFFu) {
            m_next_page.Fill(0xFF);
        } else {
            FetchPage(static_cast<uint32_t>(offset), m_next_page.Page());
        }
        m_next_page.HandOut(mode, pointer);
        return;
    }
    BadBlockMgr::PageDataGet(block + 1, 0, mode, pointer, window);
}
