#include "bbm/schemes/replacement/BBMgr_HyundaiTelecom.h"

#include <cstdio>
#include <cstring>

#include "bbm/codes/EccGen.h"
#include "bbm/common/BBSelect.h"
#include "bbm/schemes/replacement/Rba4Lge.h"
#include "core/include/ByteOrder.h"

BB_DEFINE_SCHEME(BBMgrHYUNDAI, 218, "HYUNDAI", "..\\BBMgr_HyundaiTelecom")

namespace {

constexpr uint32_t kSpareBytes = 64;

}  // namespace

void BBMgrHYUNDAI::Calculate_ECC(const uint8_t* sector, uint8_t out[3]) { EccGen_S(sector, out); }

void BBMgrHYUNDAI::ReleaseOwned() {
    m_pPageBuf.Release(*this);
    m_pdwBlockMap.Release(*this);
}

uint32_t BBMgrHYUNDAI::NumBlocksProgGet() { return m_dev_blocks; }

uint32_t BBMgrHYUNDAI::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrHYUNDAI::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    m_pdwBlockMap.Translate(logical, physical);
}

void BBMgrHYUNDAI::Initialize() {
    const uint32_t d = m_dev_blocks;
    m_dwRsvAreaBlocks = 20 * (d / 1024);
    m_usRBAStart = d - m_dwRsvAreaBlocks - 2;
    m_dwUserBlkStart = 0;
    m_dwLastUserBlk = m_usRBAStart - 1;
    m_dwTableLogBlk1 = d - 2;
    m_dwTableLogBlk2 = d - 1;
    dbgprintf("%d , %d \n", static_cast<int>(m_dwTableLogBlk1), static_cast<int>(m_dwTableLogBlk2));
    char line[96];
    std::snprintf(line, sizeof line, "Device Total Blocks=%d, Reserved Area Blocks = %d", static_cast<int>(d),
                  static_cast<int>(m_dwRsvAreaBlocks));
    m_flashapi_p->EvtLogPost(line);
    std::snprintf(line, sizeof line, "User Block Start=%d", static_cast<int>(m_dwUserBlkStart));
    m_flashapi_p->EvtLogPost(line);
    if (m_img_blocks > d) Raise(553, __LINE__, kFile, "Image blks exceed device blks");
    if (m_spare_sz_bytes < kSpareBytes || m_mainarea_sz_bytes < 512 || d < 3) {
        Raise(553, __LINE__, kFile, "Spare area too small for this bad block scheme");
    }
    if (m_blk_bad_max > m_dwRsvAreaBlocks) m_blk_bad_max = m_dwRsvAreaBlocks;
    BadBlockMgr::Initialize();

    m_pdwBlockMap.Ensure(*this, d, bbm::Source::kHostMemory, "No enough memory m_pdwBlockMap");
    m_pPageBuf.Ensure(*this, m_page_sz_bytes, bbm::Source::kHostMemory, "No enough memory m_pPageBuf");
    m_pPageBuf.Fill(0xFF);

    for (uint32_t b = m_dwTableLogBlk1; b <= m_dwTableLogBlk2; ++b) {
        m_flashapi_p->SectorEnableSet(bbm::kSelectProgram, b, true);
        dbgprintf("%d devices set enabled for BBT program\n", static_cast<int>(b));
    }
    bbm::SelectCommit(*this);
    bbm::SelectRange(*this, bbm::kSelectProgram, m_usRBAStart, d - 3, false);
    bbm::SelectCommit(*this);
}

void BBMgrHYUNDAI::MapBlocks(bbm::FailTally& tally) {
    dbgprintf("MapBlocks()\n");
    const uint32_t d = m_dev_blocks;
    const uint32_t r = m_usRBAStart;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        BadBlkEntry* list = m_bad_blk_list[s];
        const uint32_t n = m_bad_blk_listed[s];
        dbgprintf("BadBlockNum[%d] = %d\n", s, static_cast<int>(n));
        dbgprintf("m_usRBAStart#%d\n", static_cast<int>(r));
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

int BBMgrHYUNDAI::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    if (r != 0) return r;
    bbm::FailTally tally;
    MapBlocks(tally);
    BMPBufferGenerate();
    return tally.result;
}

void BBMgrHYUNDAI::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                               ImagePageInfo& window) {
    BadBlockMgr::PageDataGet(block, page, mode, pointer, window);
    mode = DATA_MODE_GANG;
    if (page != 0 || (block != m_dwTableLogBlk1 && block != m_dwTableLogBlk2)) return;
    dbgprintf("Map Block = %d\n", static_cast<int>(block));
    m_pPageBuf.HandOut(mode, pointer);
}
