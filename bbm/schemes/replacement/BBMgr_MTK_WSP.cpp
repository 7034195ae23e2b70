#include "bbm/schemes/replacement/BBMgr_MTK_WSP.h"

#include <cstdio>
#include <cstring>

#include "bbm/codes/HammingParts.h"
#include "bbm/common/BBFailReport.h"
#include "bbm/common/BBSelect.h"
#include "core/include/ByteOrder.h"

BB_DEFINE_SCHEME(BBMgr_MTK_WSP, 148, "WSP NAND Training", "..\\BBMgr_MTK_WSP")

namespace {
// The parity covers eight chunks of 256 bytes.
enum : uint32_t { kChunk = 256, kChunks = 8 };
// The table pages and where page 0 holds the next free RBA block.
enum : uint32_t { kBitMaskPage = 3, kBadTablePage = 4, kNextRbaAt = 12 };

uint32_t CeilDiv(uint32_t a, uint32_t b) { return b == 0 ? 0 : (a + b - 1) / b; }
}  // namespace

void BBMgr_MTK_WSP::ReleaseOwned() {
    m_pBadBlkTable.Release(*this);
    m_pBitMaskTable.Release(*this);
    m_pPageBuf.Release(*this);
}

void BBMgr_MTK_WSP::Initialize() {
    SFValueGetPrivate(m_bbt_size_name, &m_usBBTSize, __LINE__, kFile);
    dbgprintf("m_usBBTSize = %d\n", static_cast<int>(m_usBBTSize));
    SFValueGetPrivate(m_bitmask_size_name, &m_usBitMaskSize, __LINE__, kFile);
    dbgprintf("m_usBitMaskSize = %d\n", static_cast<int>(m_usBitMaskSize));
    const uint64_t rba = uint64_t{m_usBBTSize} + 2;
    // The RBA must leave user blocks below it, and the image must reach past it.
    if (m_img_blocks > m_dev_blocks) Raise(553, __LINE__, kFile, "Image blks exceed device blks");
    if (rba >= m_dev_blocks || m_img_blocks < rba) Raise(553, __LINE__, kFile, "UBA start block is in RBA area.");
    m_usRBABlkAmount = static_cast<uint32_t>(rba);
    m_usRBAStartNo = m_dev_blocks - m_usRBABlkAmount;
    m_usUBAStartNo = 0;
    m_blk_bad_max = m_usBBTSize;
    BadBlockMgr::Initialize();
    m_dwPageBytes = m_dev_word_size * (m_page_size + m_spare_size);

    const uint32_t main_bytes = m_page_size * m_dev_word_size;
    if (m_usBitMaskSize < CeilDiv(m_usRBAStartNo, 8) || m_usBitMaskSize > main_bytes) {
        Raise(553, __LINE__, kFile, "Bit Mask Table Size out of range");
    }
    if (uint64_t{kBadTablePage} + CeilDiv(m_usBBTSize, main_bytes / 2) > m_pages_per_blk) {
        Raise(553, __LINE__, kFile, "Bad Block Table Size out of range");
    }
    m_pBadBlkTable.Ensure(*this, m_usBBTSize == 0 ? 1 : m_usBBTSize, bbm::Source::kHeap,
                          "No enough memory m_pBadBlkTable");
    m_pBitMaskTable.Ensure(*this, m_usBitMaskSize == 0 ? 1 : m_usBitMaskSize, bbm::Source::kHeap,
                           "No enough memory m_pBitMaskTable");
    m_pPageBuf.Ensure(*this, m_dwPageBytes, bbm::Source::kHeap, "No enough memory m_pPageBuf");
    m_pBadBlkTable.Fill(0xFF);
    m_pBitMaskTable.Fill(0xFF);
    m_pPageBuf.Fill(0xFF);

    m_dwUserBlocks = m_img_blocks - m_usRBABlkAmount;

    bbm::SelectRange(*this, bbm::kSelectProgram, m_usRBAStartNo, m_dev_blocks - 3, false);
    bbm::SelectRange(*this, bbm::kSelectProgram, m_dev_blocks - 2, m_dev_blocks - 1, true);
    bbm::SelectCommit(*this);
}

uint32_t BBMgr_MTK_WSP::NumBlocksProgGet() { return m_dev_blocks; }

uint32_t BBMgr_MTK_WSP::NumBlocksReadGet() { return m_dev_blocks; }

uint32_t BBMgr_MTK_WSP::NumWordsProgPerPageGet(uint32_t block, uint32_t) {
    return m_page_size + (m_spare_enable != 0 || block >= m_dwUserBlocks ? m_spare_size : 0);
}

uint32_t BBMgr_MTK_WSP::NumWordsReadPerPageGet(uint32_t, uint32_t) {
    return m_page_size + (m_spare_enable == 1 ? m_spare_size : 0);
}

void BBMgr_MTK_WSP::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    if (logical >= m_dev_blocks) Raise(40, __LINE__, kFile, nullptr);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (logical == m_dev_blocks - 1) {
            physical[s] = m_dwTableBlk[s][0];
        } else if (logical == m_dev_blocks - 2) {
            physical[s] = m_dwTableBlk[s][1];
        } else if (logical < m_dwUserBlocks) {
            uint32_t p = logical + m_usUBAStartNo;
            if (m_usUBAStartNo <= m_usRBAStartNo && m_usRBAStartNo <= p) p += m_usRBABlkAmount;
            physical[s] = p;
            for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
                if (m_bad_blk_list[s][i].block == p) {
                    physical[s] = m_bad_blk_list[s][i].companion;
                    break;
                }
            }
        } else {
            // Outside the selection: no block.
            physical[s] = NO_BLOCK;
        }
    }
}

int BBMgr_MTK_WSP::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    if (r != 0) return r;
    return CalculateReplacementBlks() ? 1 : 0;
}

bool BBMgr_MTK_WSP::CalculateReplacementBlks() {
    bbm::FailTally tally;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        uint8_t* mask = m_pBitMaskTable.Page(s);
        std::memset(mask, 0xFF, m_usBitMaskSize);
        uint32_t b = m_dev_blocks;
        for (int k = 0; k < 2; ++k) {
            --b;
            while (b > 0 && IsListed(s, b)) --b;
            m_dwTableBlk[s][k] = b;
        }
        BadBlkEntry* list = m_bad_blk_list[s];
        uint32_t next = m_usRBAStartNo;
        uint32_t users = 0;
        for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
            const uint32_t x = list[i].block;
            if (x >= m_usRBAStartNo) {
                list[i].companion = x;
                continue;
            }
            while (IsListed(s, next)) ++next;
            mask[x >> 3] = static_cast<uint8_t>(mask[x >> 3] & ~(1u << (x & 7)));
            // A replacement reaching the table blocks would overwrite them.
            list[i].companion = next < m_dwTableBlk[s][1] ? next : NO_BLOCK;
            ++next;
            ++users;
        }
        m_dwNextRBABlk[s] = next;
        if (next - 1 < m_dwTableBlk[s][1] && users <= m_usBBTSize / 2) {
            uint8_t* table = m_pBadBlkTable.Page(s);
            std::memset(table, 0xFF, m_usBBTSize);
            uint32_t at = 0;
            for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
                if (list[i].block >= m_usRBAStartNo) continue;
                store_le16(table + at, static_cast<uint16_t>(list[i].block));
                at += 2;
            }
            continue;
        }
        char line[96];
        std::snprintf(line, sizeof line, "Bad block Table overflow : %d bad blocks on DUT%d \n",
                      static_cast<int>(m_bad_blk_listed[s]), s + 1);
        tally.add(bbm::ReportSocketFailed(*this, s, line));
    }
    return tally.result != 0;
}

uint16_t BBMgr_MTK_WSP::calculate_ecc1(const uint8_t* chunk256) {
    const HammingParts h(chunk256, kChunk);
    // Bits 0..2 index the bit within a byte: CP1, CP3, CP5; bits 3..10 the byte.
    return static_cast<uint16_t>(h.cp(1) | h.cp(3) << 1 | h.cp(5) << 2 | h.xWord(8) << 3);
}

uint16_t BBMgr_MTK_WSP::calculate_ecc2(const uint8_t* chunk256) {
    const HammingParts h(chunk256, kChunk);
    return static_cast<uint16_t>(h.cp(0) | h.cp(2) << 1 | h.cp(4) << 2 | h.yWord(8) << 3);
}

void BBMgr_MTK_WSP::UpdateECCLargeBlk(const uint8_t* main, uint8_t* spare) const {
    const uint32_t main_bytes = m_page_size * m_dev_word_size;
    const uint32_t spare_bytes = m_spare_size * m_dev_word_size;
    for (uint32_t j = 0; j < kChunks; ++j) {
        const uint32_t at = 16 * (j / 2) + 4 * (j % 2) + 8;
        if (kChunk * (j + 1) > main_bytes || at + 4 > spare_bytes) continue;
        store_le16(spare + at, calculate_ecc1(main + kChunk * j));
        store_le16(spare + at + 2, calculate_ecc2(main + kChunk * j));
    }
}

bool BBMgr_MTK_WSP::IsTablePage(uint32_t page) const {
    const uint32_t half = m_page_size * m_dev_word_size / 2;
    return page == 0 || page == kBitMaskPage ||
           (page >= kBadTablePage && page - kBadTablePage < CeilDiv(m_usBBTSize, half));
}

void BBMgr_MTK_WSP::TableContent(int s, uint32_t page, uint8_t* buf) const {
    const uint32_t half = m_page_size * m_dev_word_size / 2;
    if (page == 0) {
        store_le16(buf + kNextRbaAt, static_cast<uint16_t>(m_dwNextRBABlk[s]));
        return;
    }
    if (page == kBitMaskPage) {
        dbgprintf("Make BitMaskTable : blk = %d, page = %d\n", static_cast<int>(m_dwTableBlk[s][0]),
                  static_cast<int>(page));
        std::memcpy(buf, m_pBitMaskTable.Page(s), m_usBitMaskSize);
        return;
    }
    {
        dbgprintf("Make BadBlkTable : blk = %d, page = %d\n", static_cast<int>(m_dwTableBlk[s][0]),
                  static_cast<int>(page));
        const uint32_t from = (page - kBadTablePage) * half;
        const uint32_t to = from + half < m_usBBTSize ? from + half : m_usBBTSize;
        std::memcpy(buf, m_pBadBlkTable.Page(s) + from, to - from);
    }
}

void BBMgr_MTK_WSP::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                                ImagePageInfo& window) {
    if (block >= m_dev_blocks || page >= m_pages_per_blk) Raise(40, __LINE__, kFile, nullptr);
    mode = DATA_MODE_GANG;
    if (block < m_dwUserBlocks) {
        BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
        return;
    }
    if (block + 2 < m_dev_blocks) {
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) pointer[s] = nullptr;
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
    const uint8_t* image = pointer[0];
    if (!IsTablePage(page)) return;
    const uint32_t main_bytes = m_page_size * m_dev_word_size;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        uint8_t* buf = m_pPageBuf.Page(s);
        std::memcpy(buf, image, m_dwPageBytes);
        // The content and parity are those of the target's word order.
        if (m_dev_word_size == 2) BBMgr_SwapEndian(buf, m_dwPageBytes, nullptr, 16);
        TableContent(s, page, buf);
        if (m_page_size > 512) UpdateECCLargeBlk(buf, buf + main_bytes);
        if (m_dev_word_size == 2) BBMgr_SwapEndian(buf, m_dwPageBytes, nullptr, 16);
    }
    m_pPageBuf.HandOut(mode, pointer);
}
