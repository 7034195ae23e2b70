#include "bbm/schemes/replacement/BBMgr_RBA_LGE25.h"

#include <cstdio>
#include <cstring>

#include "bbm/codes/Bch4m14_code.h"
#include "bbm/schemes/replacement/Rba4Lge.h"
#include "core/include/ByteOrder.h"

BB_DEFINE_SCHEME(BBMgrRBALGE25, 271, "RBALGE25", "..\\BBMgr_RBA_LGE25")

namespace {

constexpr uint32_t kGroupBytes = 16;

}  // namespace

void BBMgrRBALGE25::nand_calculate_ecc_BRCM_bch(const uint8_t* sector, uint8_t parity[7]) {
    bch4m14::SectorParity(sector, parity);
}

BB_RBA4LGE_DEFINE_COMMON(BBMgrRBALGE25)

uint32_t BBMgrRBALGE25::NumBlocksProgGet() { return kRbaStart; }

void BBMgrRBALGE25::Initialize() {
    const uint32_t d = m_dev_blocks;
    // The fixed layout: reserve from 1984 up, at least two blocks of it.
    if (d < kRbaStart + 2 || m_mainarea_sz_bytes != 2048 || m_spare_sz_bytes < 64) {
        Raise(553, __LINE__, kFile, "RBALGE25 needs more than 1985 blocks and 2048+64 byte pages");
    }
    m_usRBAStart = kRbaStart;
    m_dwRsvAreaBlocks = d - kRbaStart;
    m_dwUserBlkStart = 1;
    m_dwLastUserBlk = kRbaStart - 1;
    m_dwTableLogBlk = kTableLogBlk;
    rba4lge::PostLayout(*this, m_dwRsvAreaBlocks, m_dwUserBlkStart, kFile);
    if (m_blk_bad_max > m_dwRsvAreaBlocks) m_blk_bad_max = m_dwRsvAreaBlocks;
    BadBlockMgr::Initialize();

    rba4lge::EnsureBuffers(*this, m_pdwBlockMap, m_pPageBuf, 0);
    rba4lge::SelectTables(*this, m_dwTableLogBlk, m_dwTableLogBlk, kRbaStart, d - 1);
}

void BBMgrRBALGE25::MapBlocks(bbm::FailTally& tally) {
    dbgprintf("MapBlocks()\n");
    const uint32_t d = m_dev_blocks;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        BadBlkEntry* list = m_bad_blk_list[s];
        const uint32_t n = m_bad_blk_listed[s];
        rba4lge::DebugSocket(s, n, m_usRBAStart);
        char line[96];
        const bool block0 = rba4lge::Listed(list, n, 0);
        if (block0) {
            // The base has reported block 0 already and honoured that answer.
            std::snprintf(line, sizeof line, "0 block is bad block on DUT%d \n", 4 - s);
            (void)bbm::ReportSocketFailed(*this, s, line);
        }
        uint32_t below = 0;
        for (uint32_t i = 0; i < n; ++i) below += list[i].block < kRbaStart ? 1u : 0u;
        // Candidates D - 1 down to 1985: 1984 holds logical 1983.
        const rba4lge::RunResult run = rba4lge::ReplaceDown(list, n, d - 1, kRbaStart + 1, kRbaStart);
        m_dwBadBlkCnt[s] = below + run.skipped;
        m_dwReDirectBlkIdx[s] = run.next;
        dbgprintf("m_stBadBlkInfo[skt].dwBadBlkCnt : %4X (%4X)\n", static_cast<unsigned>(m_dwBadBlkCnt[s]),
                  static_cast<unsigned>(m_dwBadBlkCnt[s]));
        dbgprintf("m_stBadBlkInfo[skt].dwReDirectBlkIdx : %4X (%4X)\n", static_cast<unsigned>(run.next),
                  static_cast<unsigned>(run.next));
        // A bad 1984 would leave logical 1983 on a bad block.
        if (!rba4lge::CheckServed(*this, s, list, n, kRbaStart, tally) && rba4lge::Listed(list, n, kRbaStart)) {
            rba4lge::ReportUnserved(*this, s, kRbaStart, tally);
        }
        rba4lge::MapShifted(m_pdwBlockMap, s, list, n, kRbaStart, 1, kRbaStart);
        m_pdwBlockMap.Set(s, m_dwTableLogBlk, block0 ? NO_BLOCK : 0);
        dbgprintf("fill a dwBlockMap End\n");
    }
}

void BBMgrRBALGE25::SetSpareAreaValues(uint8_t* page) const {
    const uint32_t sectors = (m_mainarea_sz_bytes + bch4m14::kSectorBytes - 1) / bch4m14::kSectorBytes;
    for (uint32_t k = 0; k < sectors; ++k) {
        uint8_t* group = page + m_mainarea_sz_bytes + kGroupBytes * k;
        std::memset(group, 0xFF, bch4m14::kFillBytes);
        nand_calculate_ecc_BRCM_bch(page + bch4m14::kSectorBytes * k, group + bch4m14::kFillBytes);
    }
}

void BBMgrRBALGE25::BMPBufferGenerate() {
    dbgprintf("BBMgrRBA4LGE::BMPBufferGenerate()\n");
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        uint8_t* page = m_pPageBuf.Page(s);
        std::memset(page, 0, m_pPageBuf.Bytes());
        store_le32(page, kSignature);
        store_le32(page + 4, m_dwBadBlkCnt[s]);
        store_le32(page + 8, m_dwReDirectBlkIdx[s]);
        rba4lge::WritePairs(page + 12, m_bad_blk_list[s], m_bad_blk_listed[s], kRbaStart, 4);
        SetSpareAreaValues(page);
    }
}

void BBMgrRBALGE25::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                                ImagePageInfo& window) {
    mode = DATA_MODE_GANG;
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
    if (block != m_dwTableLogBlk) return;
    if (page == 0) {
        dbgprintf("Map Block = %d\n", static_cast<int>(block));
        m_pPageBuf.HandOut(mode, pointer);
        return;
    }
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) pointer[s] = nullptr;
}
