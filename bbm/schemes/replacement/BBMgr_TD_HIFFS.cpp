#include "bbm/schemes/replacement/BBMgr_TD_HIFFS.h"

#include <cstdio>
#include <cstring>

#include "bbm/common/BBFailReport.h"
#include "bbm/common/BBSelect.h"
#include "core/include/ByteOrder.h"

BB_DEFINE_SCHEME(BBMgr_TD_HIFFS, 214, "MTK_MTD_MP", "..\\BBMgr_TD_HIFFS")

namespace {
constexpr uint8_t kSignature[4] = {0x0E, 0xC7, 0xB3, 0x5D};
// Byte offsets in the table: copy number, entries, zeros, sum.
enum : uint32_t { kCopyAt = 4, kEntriesAt = 12, kZerosAt = 492, kSumAt = 508 };
// Byte 0 of an entry that names no replaced block.
enum : uint8_t { kMapBlock = 0xFC, kBadReserve = 0xF9 };
}  // namespace

void BBMgr_TD_HIFFS::ReleaseOwned() {
    m_pSectorTable1.Release(*this);
    m_pSectorTable2.Release(*this);
}

uint32_t BBMgr_TD_HIFFS::SectorTableSum(const uint8_t* table) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < kSumAt; i += 4) sum += load_le32(table + i);
    return sum;
}

void BBMgr_TD_HIFFS::Initialize() {
    BadBlockMgr::Initialize();
    dbgprintf("BBMgr_TD_HIFFS::Initialize()\n");
    // A page smaller than the table still holds it whole in the buffer.
    const uint32_t bytes = m_page_sz_bytes > kTableBytes ? m_page_sz_bytes : kTableBytes;
    m_pSectorTable1.Ensure(*this, bytes, bbm::Source::kHeap, "No enough memory m_pSectorTable1");
    m_pSectorTable2.Ensure(*this, bytes, bbm::Source::kHeap, "No enough memory m_pSectorTable2");
    m_pSectorTable1.Fill(0xFF);
    m_pSectorTable2.Fill(0xFF);
    char line[200];
    if (m_blk_bad_max > kMaxBad) {
        std::snprintf(line, sizeof line,
                      "ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #%d\n",
                      static_cast<int>(m_blk_bad_max));
        m_flashapi_p->EvtLogPost(line);
        Raise(553, __LINE__, kFile, "Too many bad block allowed");
    }
    // The two map blocks lie below the reserve's end: at least B + 2 blocks.
    if (NumBlocksProgGet() < m_blk_bad_max + 2) {
        Raise(553, __LINE__, kFile, "Too many bad block allowed");
    }
    m_dwMapLogBlk1 = NumBlocksProgGet() - m_blk_bad_max - 1;
    m_dwMapLogBlk2 = m_dwMapLogBlk1 - 1;
    std::snprintf(line, sizeof line,
                  "The two sectors(#%d, #%d) of sector table are reserved as 'BBM map blocks' and there should be "
                  "empty in your data file\n",
                  static_cast<int>(m_dwMapLogBlk1), static_cast<int>(m_dwMapLogBlk2));
    m_flashapi_p->EvtLogPost(line);
    m_dwRsvStart = m_dev_blocks - m_blk_bad_max - 2;
    bbm::SelectRange(*this, bbm::kSelectProgram, m_dwMapLogBlk2, m_dwMapLogBlk1, true, true);
    bbm::SelectCommit(*this);
}

uint32_t BBMgr_TD_HIFFS::NumBlocksProgGet() { return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks; }

uint32_t BBMgr_TD_HIFFS::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_TD_HIFFS::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (logical == m_dwMapLogBlk1) {
            physical[s] = m_Map_PhyBlk_1[s];
        } else if (logical == m_dwMapLogBlk2) {
            physical[s] = m_Map_PhyBlk_2[s];
        } else if (logical >= m_dwRsvStart) {
            // The reserve holds the replacements: no block of its own.
            physical[s] = NO_BLOCK;
        } else {
            physical[s] = logical;
            for (uint32_t i = 0; i < m_bad_blk_listed[s]; ++i) {
                if (m_bad_blk_list[s][i].block == logical) {
                    physical[s] = m_bad_blk_list[s][i].companion;
                    break;
                }
            }
        }
    }
}

bool BBMgr_TD_HIFFS::BuildTables(int s) {
    uint8_t* t2 = m_pSectorTable2.Page(s);
    uint8_t* t1 = m_pSectorTable1.Page(s);
    std::memset(t2, 0xFF, m_pSectorTable2.Bytes());
    std::memcpy(t2, kSignature, 4);
    std::memset(t2 + kCopyAt, 0, kEntriesAt - kCopyAt);
    t2[kCopyAt] = 1;
    for (uint32_t u = 0; u <= m_blk_bad_max + 1 && u < kEntries; ++u) t2[kEntriesAt + 4 * u + 3] = 0;
    const uint32_t maps[2] = {m_Map_PhyBlk_1[s], m_Map_PhyBlk_2[s]};
    for (uint32_t m : maps) {
        if (m >= m_dwRsvStart && m - m_dwRsvStart < kEntries) t2[kEntriesAt + 4 * (m - m_dwRsvStart)] = kMapBlock;
    }

    bool fits = true;
    char line[96];
    const int skt = static_cast<int>(SocketNumChange(static_cast<uint32_t>(s) + 1));
    BadBlkEntry* list = m_bad_blk_list[s];
    const uint32_t n = m_bad_blk_listed[s];
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t x = list[i].block;
        uint32_t entry = 0;
        if (x < m_dwRsvStart) {
            uint32_t cand = i == 0 ? m_dev_blocks - 1 : list[i - 1].companion - 1;
            for (uint32_t j = n; j-- > 0;) {
                if (list[j].block == cand) --cand;
            }
            list[i].companion = cand;
            entry = cand - m_dwRsvStart;
            if (entry < kEntries) store_le24(t2 + kEntriesAt + 4 * entry, x);
        } else {
            list[i].companion = x;
            entry = x - m_dwRsvStart;
            if (entry < kEntries) t2[kEntriesAt + 4 * entry] = kBadReserve;
        }
        if (entry >= kEntries && fits) {
            std::snprintf(line, sizeof line, "Sector table too small for bad block %d on Skt%d", static_cast<int>(x),
                          skt);
            m_flashapi_p->EvtLogPost(line);
            fits = false;
        }
    }
    std::memset(t2 + kZerosAt, 0, kSumAt - kZerosAt);
    const uint32_t sum = SectorTableSum(t2);
    store_le32(t2 + kSumAt, sum);
    std::memcpy(t1, t2, m_pSectorTable2.Bytes());
    t1[kCopyAt] = 0;
    store_le32(t1 + kSumAt, sum - 1);
    return fits;
}

int BBMgr_TD_HIFFS::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    if (r != 0) return r;
    BlockNumTranslate_Skip(m_dwRsvStart + 1, m_Map_PhyBlk_1, m_dwRsvStart);
    BlockNumTranslate_Skip(m_dwRsvStart, m_Map_PhyBlk_2, m_dwRsvStart);
    dbgprintf("m_Map_PhyBlk_1[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n", m_Map_PhyBlk_1[0], m_Map_PhyBlk_1[1],
              m_Map_PhyBlk_1[2], m_Map_PhyBlk_1[3]);
    dbgprintf("m_Map_PhyBlk_2[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n", m_Map_PhyBlk_2[0], m_Map_PhyBlk_2[1],
              m_Map_PhyBlk_2[2], m_Map_PhyBlk_2[3]);
    bbm::FailTally tally;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (!BuildTables(s)) tally.add(bbm::ReportSocketFailed(*this, s, nullptr));
    }
    return tally.result;
}

void BBMgr_TD_HIFFS::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                                 ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
    if (page != 0) return;
    if (block == m_dwMapLogBlk1) {
        m_pSectorTable1.HandOut(mode, pointer);
    } else if (block == m_dwMapLogBlk2) {
        m_pSectorTable2.HandOut(mode, pointer);
    }
}
