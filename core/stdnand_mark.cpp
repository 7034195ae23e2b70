// Bad-block marking: merging the scheme's new bad blocks, marking them on the
// devices, filling factory bad blocks with zeros and the fixed spare mark of
// scheme 88.
#include <cstdio>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "core/LM_Phapi.h"
#include "core/NANDAPI.h"
#include "core/stdnand.h"
#include "platform/board/board.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "stdnand";
constexpr uint8_t kCmdErase = 0x60;
constexpr uint8_t kCmdEraseConfirm = 0xD0;
constexpr uint8_t kCmdProgram = 0x80;
constexpr uint8_t kCmdProgramConfirm = 0x10;
}  // namespace

void StdNand::AddNewBadBlocksToTable(uint8_t* info) {
    if (!m_NewBadBlkCount || !m_NewBadBlkList) return;
    const uint16_t active = ActiveDUTMaskGet();
    for (int dut = 0; dut < 4; ++dut) {
        if (!(active & (1u << dut)) || !m_NewBadBlkList[dut]) continue;
        for (int i = 0; i < m_NewBadBlkCount[dut]; ++i) {
            const uint32_t block = m_NewBadBlkList[dut][i];
            if (block >= m_DevBlocks) {
                dbgprintf("AddNewBadBlocksToTable: DUT%d block %u beyond device ignored\n", dut, block);
                continue;
            }
            info[block] = static_cast<uint8_t>(info[block] | (1u << dut));
        }
    }
}

bool StdNand::IsBlockBad(uint32_t dut, uint32_t block) {
    if (block >= m_DevBlocks) ExcErrorMsg(32, __LINE__, kFile, "assert failed: nBlockNum<m_DevBlocks");
    return (m_PrimaryBadBlockInfo_p[block] >> dut) & 1u;
}

void StdNand::WriteNewBadBlocks() {
    dbgprintf("StdNand::WriteNewBadBlocks(): Marking New Bad Blocks:");
    if (ResetDevice()) Raise(553, __LINE__, "Unknown error calling ResetDie");
    const uint16_t active = ActiveDUTMaskGet();
    uint32_t pages = m_MarkPageCount > 0 ? static_cast<uint32_t>(m_MarkPageCount) : 0;
    if (pages > m_PagesPerBlk) pages = m_PagesPerBlk;
    for (int dut = 0; dut < 4 && m_NewBadBlkCount && m_NewBadBlkList; ++dut) {
        if (!(active & (1u << dut)) || !m_NewBadBlkList[dut]) continue;
        for (int i = 0; i < m_NewBadBlkCount[dut]; ++i) {
            const uint32_t block = m_NewBadBlkList[dut][i];
            if (block >= m_DevBlocks) {
                dbgprintf("AddNewBadBlocksToTable: DUT%d block %u beyond device ignored\n", dut, block);
                continue;
            }
            if (m_InitialBadBlockInfo_p && ((m_InitialBadBlockInfo_p[block] >> dut) & 1u)) continue;
            dbgprintf("DUT%d-%u, ", dut, block);
            uint32_t dieBlocks[4];
            uint32_t dies[4];
            BlockNumTranslate(block, nullptr, dieBlocks, dies);
            for (uint32_t d = 0; d < DieCount(); ++d) {
                if (!CheckDieExist(d, dies) || !SwitchToDie(d, dies)) continue;
                for (uint32_t page = 0; page < pages; ++page) {
                    bool taken[4];
                    CEHigh();
                    DisableAllDutsExcept(dut, taken);
                    CELow();
                    if (BlkAddSet(kCmdProgram, false, block, dieBlocks, page, m_parms_p->busyTimeout, false) == 0) {
                        PageProgramGang(m_ErasedPage_p, m_PageWords);
                        Cmd(kCmdProgramConfirm);
                        board::spin(10);
                        BusyWait(static_cast<int>(m_parms_p->busyTimeout), AlgorithmTypes::DEV_OP_PROGRAM,
                                 DeviceAddrCompute(block, page), true);
                    }
                    CEHigh();
                    EnableDutsExcept(dut, taken);
                    CELow();
                }
            }
        }
    }
    dbgprintf("\n");
    if (ResetDevice()) Raise(553, __LINE__, "Unknown error calling ResetDie");
}

void StdNand::FillBadBlock() {
    uint8_t* zeros = HostAlloc(m_PageBytes);
    if (!zeros) Raise(553, __LINE__, "No Enough Memory!");
    std::memset(zeros, 0, m_PageBytes);
    const bool eraseFirst = m_bb_mgr_p->EraseBadBlockBeforeFillWithZeros() == 1;
    for (uint32_t d = 0; d < DieCount(); ++d) {
        SwitchToDie(d, nullptr);
        for (uint32_t block = m_DieInfo_p[d].firstBlock; block <= m_DieInfo_p[d].lastBlock; ++block) {
            if (m_PrimaryBadBlockInfo_p[block] == 0) continue;
            uint32_t dieBlocks[4];
            BlockNumTranslate(block, nullptr, dieBlocks, nullptr);
            if (eraseFirst) {
                if (BlkAddSet(kCmdErase, false, block, dieBlocks, 0, m_read_timeout, true) == 0) {
                    Cmd(kCmdEraseConfirm);
                    board::spin(100);
                    // An erase takes longer than a program: wait for it here,
                    // without a report (a bad block may well fail to erase).
                    BusyWait(static_cast<int>(m_parms_p->eraseTimeout), AlgorithmTypes::DEV_OP_ERASE,
                             DeviceAddrCompute(block, 0), false);
                }
            }
            for (int dut = 0; dut < 4; ++dut) {
                if (!IsBlockBad(static_cast<uint32_t>(dut), block)) continue;
                for (int page = 0; page < 2; ++page) PageProgramDut(dut, block, dieBlocks, page, zeros, m_PageWords);
                CEHigh();
                CELow();
            }
        }
    }
    m_flash_api_p->MemFree(zeros);
}

void StdNand::MarkBadBlock() {
    // The marks go to byte 5 of each spare quarter of an 8-bit large page.
    if (m_PageSize != 2048 || m_DataWidth != 8) Raise(552, __LINE__, "MarkBadBlock() can only run with large page device!");
    uint8_t* page = HostAlloc(m_PageBytes);
    if (!page) Raise(553, __LINE__, "No Enough Memory!");
    std::memset(page, 0xFF, m_PageBytes);
    static const uint32_t kMarks[4] = {2053, 2069, 2085, 2101};
    for (uint32_t at : kMarks)
        if (at < m_PageBytes) page[at] = 0x00;
    for (uint32_t d = 0; d < DieCount(); ++d) {
        SwitchToDie(d, nullptr);
        for (uint32_t block = m_DieInfo_p[d].firstBlock; block <= m_DieInfo_p[d].lastBlock; ++block) {
            if (m_PrimaryBadBlockInfo_p[block] == 0) continue;
            uint32_t dieBlocks[4];
            BlockNumTranslate(block, nullptr, dieBlocks, nullptr);
            for (int dut = 0; dut < 4; ++dut) {
                if (!IsBlockBad(static_cast<uint32_t>(dut), block)) continue;
                for (uint32_t p = 0; p < m_PagesPerBlk; ++p)
                    PageProgramDut(dut, block, dieBlocks, static_cast<int>(p), page, m_PageWords);
                CELow();
            }
        }
    }
    m_flash_api_p->MemFree(page);
    ResetDevice();
    CELow();
}
