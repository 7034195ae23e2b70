#include "bbm/schemes/replacement/BBMgr_HyundaiTelecom.h"

#include <cstdio>
#include <cstring>

#include "bbm/codes/EccGen.h"
#include "bbm/schemes/replacement/Rba4Lge.h"
#include "core/include/ByteOrder.h"

BB_DEFINE_SCHEME(BBMgrHYUNDAI, 218, "HYUNDAI", "..\\BBMgr_HyundaiTelecom")

namespace {

constexpr uint32_t kSpareBytes = 64;

}  // namespace

void BBMgrHYUNDAI::Calculate_ECC(const uint8_t* sector, uint8_t out[3]) { EccGen_S(sector, out); }

BB_RBA4LGE_DEFINE_COMMON(BBMgrHYUNDAI)

uint32_t BBMgrHYUNDAI::NumBlocksProgGet() { return m_dev_blocks; }

void BBMgrHYUNDAI::Initialize() {
    const uint32_t d = m_dev_blocks;
    m_dwRsvAreaBlocks = 20 * (d / 1024);
    m_usRBAStart = d - m_dwRsvAreaBlocks - 2;
    m_dwUserBlkStart = 0;
    m_dwLastUserBlk = m_usRBAStart - 1;
    m_dwTableLogBlk1 = d - 2;
    m_dwTableLogBlk2 = d - 1;
    dbgprintf("%d , %d \n", static_cast<int>(m_dwTableLogBlk1), static_cast<int>(m_dwTableLogBlk2));
    rba4lge::PostLayout(*this, m_dwRsvAreaBlocks, m_dwUserBlkStart, kFile);
    if (m_spare_sz_bytes < kSpareBytes || m_mainarea_sz_bytes < 512 || d < 3) {
        Raise(553, __LINE__, kFile, "Spare area too small for this bad block scheme");
    }
    if (m_blk_bad_max > m_dwRsvAreaBlocks) m_blk_bad_max = m_dwRsvAreaBlocks;
    BadBlockMgr::Initialize();

    rba4lge::EnsureBuffers(*this, m_pdwBlockMap, m_pPageBuf, 0xFF);
    rba4lge::SelectTables(*this, m_dwTableLogBlk1, m_dwTableLogBlk2, m_usRBAStart, d - 3);
}

void BBMgrHYUNDAI::MapBlocks(bbm::FailTally& tally) {
    dbgprintf("MapBlocks()\n");
    const uint32_t d = m_dev_blocks;
    const uint32_t r = m_usRBAStart;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        BadBlkEntry* list = m_bad_blk_list[s];
        const uint32_t n = m_bad_blk_listed[s];
        rba4lge::DebugSocket(s, n, r);
        // Candidates D - 3 down to R + 1; blocks above R get none.
        const rba4lge::RunResult run = rba4lge::ReplaceDown(list, n, d - 3, r + 1, r + 1);
        m_dwBadBlkCnt[s] = static_cast<uint16_t>(run.given + run.skipped);
        dbgprintf("m_stBadBlkInfo[skt].dwBadBlkCnt : %4X (%4X)\n", m_dwBadBlkCnt[s], m_dwBadBlkCnt[s]);
        rba4lge::CheckServed(*this, s, list, n, r, tally);
        rba4lge::MapShifted(m_pdwBlockMap, s, list, n, d, 0, r + 1);
        for (uint32_t t = d - 2; t < d; ++t) {
            const bool bad = rba4lge::Listed(list, n, t);
            if (bad) {
                char line[96];
                std::snprintf(line, sizeof line, "Not enough blocks for bad block table area %d on DUT%d \n",
                              static_cast<int>(t), 4 - s);
                tally.add(bbm::ReportSocketFailed(*this, s, line));
            }
            m_pdwBlockMap.Set(s, t, bad ? NO_BLOCK : t);
        }
        dbgprintf("fill a dwBlockMap End\n");
    }
}

void BBMgrHYUNDAI::SetSpareAreaValues(uint8_t* page) const {
    uint8_t* spare = page + m_mainarea_sz_bytes;
    std::memset(spare, 0xFF, kSpareBytes);
    Calculate_ECC(page, spare + 6);
}

void BBMgrHYUNDAI::BMPBufferGenerate() {
    dbgprintf("BBMgrRBA4LGE::BMPBufferGenerate()\n");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        uint8_t* page = m_pPageBuf.Page(s);
        std::memset(page, 0xFF, m_pPageBuf.Bytes());
        page[0] = 0x81;
        page[1] = 0x7E;
        store_le16(page + 2, m_dwBadBlkCnt[s]);
        // The pairs fill 4 x n bytes at most; the rest of them stays 0xFF.
        rba4lge::WritePairs(page + 4, m_bad_blk_list[s], m_bad_blk_listed[s], m_dev_blocks - 2, 2);
        SetSpareAreaValues(page);
    }
}

void BBMgrHYUNDAI::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                               ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
    mode = DATA_MODE_GANG;
    if (page != 0 || (block != m_dwTableLogBlk1 && block != m_dwTableLogBlk2)) return;
    dbgprintf("Map Block = %d\n", static_cast<int>(block));
    m_pPageBuf.HandOut(mode, pointer);
}
