// Pre-programmed blocks: the blocks a scheme wants programmed and verified
// before the main pass, taken out of the host's selection until power-down.
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "core/NANDAPI.h"
#include "core/stdnand.h"
#include "platform/ose/ose.h"

void StdNand::GrowPreProgFlags(uint32_t index) {
    if (m_PreProgFlags_p && index < m_PreProgFlagBytes) return;
    const uint32_t bytes = index + 1 + 5;
    uint8_t* flags = HostAlloc(bytes);
    if (!flags) Raise(553, __LINE__, "No Enough Memory!");
    std::memset(flags, 0, bytes);
    // Flags of blocks still out of the selection are kept.
    if (m_PreProgFlags_p) {
        std::memcpy(flags, m_PreProgFlags_p, m_PreProgFlagBytes);
        m_flash_api_p->MemFree(m_PreProgFlags_p);
    }
    m_PreProgFlags_p = flags;
    m_PreProgFlagBytes = bytes;
}

int StdNand::PreProgVeriBlocks() {
    FlashProgAPI* api = m_flash_api_p;
    if (m_bb_mgr_p->GetNumBlocksPreProg() <= 0) return 0;
    dbgprintf("STDNAND::PreProgVeriBlocks()\n");
    SwitchToDie(0, nullptr);
    const uint32_t blockBytes = m_PageBytes * m_PagesPerBlk;
    uint8_t* work = HostAlloc(blockBytes);
    if (!work) Raise(553, __LINE__, "No Enough Memory!");
    struct Release {
        FlashProgAPI* api;
        uint8_t* p;
        ~Release() { api->MemFree(p); }
    } release{api, work};

    int r = 0;
    for (uint32_t i = 0; r == 0 && static_cast<int>(i) < m_bb_mgr_p->GetNumBlocksPreProg(); ++i) {
        // Sockets the scheme names no block for sit the block out.
        uint32_t physical[4] = {NO_BLOCK, NO_BLOCK, NO_BLOCK, NO_BLOCK};
        uint32_t j = m_bb_mgr_p->GetPreProgBlock(i, physical);
        if (j < m_ImgBlocks) {
            if (!api->SectorEnableGet(1, j + m_SectorOffset)) continue;
            if (m_DataWidth % 8)
                dbgprintf("STDNAND::PreProgVeriBlocks() (m_DataWidth %% 0x08) != 0x00, maybe cause problem\n");
            // Block j of the image lies at j block lengths.
            uint8_t* data = work;
            if (api->ImageBufGet(j * blockBytes, &data, blockBytes) < blockBytes || !data)
                Raise(552, __LINE__, "ImageBufGet Failed");
            if (data != work) std::memcpy(work, data, blockBytes);
            GrowPreProgFlags(i);
            api->SectorEnableSet(1, j + m_SectorOffset, false);
            m_PreProgFlags_p[i] = 1;
        } else {
            std::memset(work, 0xFF, blockBytes);
            j = m_DevBlocks - 1;
        }
        if (api->SysEvtChk()) {
            r = 1;
            break;
        }
        ImagePageInfo window;
        std::memset(&window, 0, sizeof window);
        window.img_offset_hi = 0xFFFFFFFFu;
        window.img_offset_lo = 0xFFFFFFFFu;
        window.num_blks = 1;
        window.beg_data_p = work;
        window.end_data_p = work + blockBytes - 1;
        window.start_blk = j;
        window.beg_offset_lo = j * blockBytes;
        uint32_t dieBlocks[4];
        uint32_t dies[4];
        BlockNumTranslate(0xFFFFFFFFu, physical, dieBlocks, dies);
        SetChipECC(QueryExpOnChipECCState(static_cast<int>(j)));
        m_Pend.valid = 0;
        for (uint32_t d = 0; d < DieCount() && r == 0; ++d) {
            if (!CheckDieExist(d, dies) || !SwitchToDie(d, dies)) continue;
            if (EnterBlock(d, dies)) {
                // The block's last page is checked before it is read back.
                if (ProgramBlock_Std(window, j, dieBlocks) != 0 || GetProgResult(j, dieBlocks, m_PagesPerBlk) != 0)
                    r = 6;
                else if (VerifyBlock_Std(window, j, dieBlocks) != 0)
                    r = 11;
            }
            if (r != 0 && m_Pend.valid) GetProgResult(j, dieBlocks, m_PagesPerBlk);
            LeaveBlock();
        }
    }
    if (r != 0) return r;
    r = ProgStatusCheck();
    if (r != 0) return r;
    // The main pass starts from die 0 on devices at rest.
    SwitchToDie(0, nullptr);
    if (ResetDevice()) return 6;
    CELow();
    return 0;
}
