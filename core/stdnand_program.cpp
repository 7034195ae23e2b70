// Program: the first-program-after-power-up work, the path choice, the block
// loops of the processor and state-machine paths, the program status checks
// and the per-page helpers that verify and blank check share.
#include <exception>

#include "bbm/BadBlockMgr.h"
#include "core/LM_Phapi.h"
#include "core/NANDAPI.h"
#include "core/include/ByteOrder.h"
#include "core/stdnand.h"
#include "platform/board/board.h"
#include "platform/ose/ose.h"

namespace {
constexpr uint8_t kCmdReadStatus = 0x70;
constexpr uint8_t kCmdProgram = 0x80;
constexpr uint8_t kCmdProgramConfirm = 0x10;
constexpr uint32_t kSchemeMarksEveryPage = 88;
}  // namespace

// ---------------------------------------------------------------- DUT sets

StdNand::UnwindGuard::~UnwindGuard() {
    if (std::uncaught_exceptions() == 0) return;
    // Bus work only: nothing here may raise again.
    NANDHardwareAPI& hw = *alg->m_nand_api_p;
    if (stateMachine) {
        for (uint32_t n = 0; n < 1000001 && (hw.m_SM_CTRL_REG.read() & 0x1u); ++n) {
        }
        hw.SM_ResetSwitchMask();
    } else if (alg->m_Pend.valid) {
        alg->StatusPoll(false);
    }
    alg->m_Pend.valid = 0;
}

void StdNand::StartDataOperation() {
    m_Pend.valid = 0;
    m_BlockDutMask = 0xFF;
    if (m_DutsSwitchedOff) SetDutsState(0xFF);
}

bool StdNand::UseDuts(uint32_t want) {
    const uint32_t active = ActiveDUTMaskGet() & 0xFu;
    const uint32_t target = (active | m_DutsSwitchedOff) & want & 0xFu;
    if (target == active) return active != 0;
    return SetDutsState(want);
}

bool StdNand::EnterBlock(uint32_t die, const uint32_t* dies) {
    uint32_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        const bool onDie = DieCount() == 1 || !dies || dies[i] == die;
        if (onDie && !(m_NoBlockMask & (1u << i))) mask |= 1u << i;
    }
    m_BlockDutMask = mask == 0xFu ? 0xFFu : mask;
    if (mask == 0) {
        m_BlockDutMask = 0xFF;
        return false;
    }
    if (m_BlockDutMask == 0xFF) return true;
    if (!UseDuts(m_BlockDutMask)) {
        LeaveBlock();
        return false;
    }
    return true;
}

void StdNand::LeaveBlock() {
    m_BlockDutMask = 0xFF;
    if (m_DutsSwitchedOff) SetDutsState(0xFF);
}

bool StdNand::NarrowPage(uint8_t live) {
    uint32_t want = m_BlockDutMask & 0xFu;
    if ((live & 0xFu) != 0xFu) want &= live;
    m_PageDutMask = want;
    if (want == 0) return false;
    if (!UseDuts(want)) {
        UseDuts(m_BlockDutMask);
        return false;
    }
    return true;
}

void StdNand::StartPending(uint32_t block, uint32_t page, bool onStateMachine) {
    m_Pend.valid = 1;
    m_Pend.onStateMachine = onStateMachine ? 1 : 0;
    m_Pend.block = block;
    m_Pend.page = page;
    m_Pend.mask = m_PageDutMask;
}

uint32_t StdNand::BlockEnd(const ImagePageInfo& info, uint32_t count) const {
    const uint64_t end = uint64_t{info.start_blk} + info.num_blks;
    return end < count ? static_cast<uint32_t>(end) : count;
}

// ---------------------------------------------------------------- page helpers

uint32_t StdNand::FetchPage(ImagePageInfo& info, uint32_t block, uint32_t page, BadBlockMgr::DATA_MODE_E& mode,
                            uint8_t* pointers[4]) {
    for (int i = 0; i < 4; ++i) pointers[i] = nullptr;
    mode = BadBlockMgr::DATA_MODE_GANG;
    const uint32_t len = m_bb_mgr_p->NumWordsProgPerPageGet(block, page);
    m_bb_mgr_p->PageDataGet(block, page, mode, pointers, info);
    return len;
}

uint8_t StdNand::CheckDutlife(BadBlockMgr::DATA_MODE_E mode, uint8_t* const* pointers) {
    if (mode == BadBlockMgr::DATA_MODE_GANG) return pointers[0] ? 0xFF : 0;
    uint32_t nulls = 0;
    for (int i = 0; i < 4; ++i)
        if (!pointers[i]) nulls |= 1u << i;
    if (nulls == 0) return 0xFF;
    if (nulls == 0xFu) return 0;
    // DUTs the module set aside for an earlier page still count as active.
    const uint32_t active = (ActiveDUTMaskGet() | m_DutsSwitchedOff) & 0xFu;
    const uint32_t r = active & ~nulls;
    return r == active ? 0xFF : static_cast<uint8_t>(r);
}

void StdNand::GenerateDevAddr(const uint32_t* dieBlocks, uint32_t page, uint32_t addr[5]) {
    uint32_t b[3] = {0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const uint32_t row = page + dieBlocks[i] * m_PagesPerBlk;
        for (int k = 0; k < 3; ++k) b[k] |= ((row >> (8 * k)) & 0xFFu) << (8 * i);
    }
    if (m_AleStyle <= 1) {
        addr[0] = 0;
        addr[1] = b[0];
        addr[2] = b[1];
        addr[3] = b[2];
        addr[4] = 0;
    } else if (m_AleStyle <= 7) {
        addr[0] = 0;
        addr[1] = 0;
        addr[2] = b[0];
        addr[3] = b[1];
        addr[4] = b[2];
    }
}

void StdNand::CheckMarkPage(const ImagePageInfo& info, uint32_t block, uint32_t page, uint32_t words,
                            BadBlockMgr::DATA_MODE_E mode, uint8_t* const* pointers) {
    if (!m_bCheckImageBBMark || m_bProgramPassed) return;
    const int b = static_cast<int>(block);
    bool markPage = false;
    const int n = GetBBMarkPages(b);
    for (int j = 0; j < n && !markPage; ++j) markPage = GetRealBBMarkPage(b, j) == static_cast<int>(page);
    if (!markPage) return;
    const uint16_t* desc = nullptr;
    if (m_bb_mgr_p->HasSpecialBBmark())
        desc = m_bb_mgr_p->GetSpecialBBmark();
    else if (m_DataWidth == 16 && words < 1024)
        desc = m_BBmark16SmallPage;
    CheckImageBadBlkmark(info, words, pointers, mode, block, page, desc);
}

// ---------------------------------------------------------------- status checks

void StdNand::WaitStateMachineIdle() {
    // A page takes hundreds of microseconds: polling every 5 us instead of at
    // bus speed costs at most 5 us per page and spares thousands of reads.
    // 20000 polls of 5 us cover the 100 ms the result read itself allows.
    NANDHardwareAPI& hw = *m_nand_api_p;
    for (uint32_t n = 0; n < 20000 && (hw.m_SM_CTRL_REG.read() & 0x1u); ++n) board::spin(49);
}

uint16_t StdNand::StatusPoll(bool leadingDelay) {
    // Only ready, not write-protected and pass are compared.
    SetCmpData(static_cast<uint16_t>(m_ReadyBit | 0x80));
    SetCmpMask(static_cast<uint16_t>(~(m_ReadyBit | 0x81)));
    if (leadingDelay && m_uSdelayBusyPoll) board::spin(m_uSdelayBusyPoll * 10);
    Cmd(kCmdReadStatus);
    const int polls = static_cast<int>(m_parms_p->busyTimeout);
    if (polls < 1) return 0;
    const bool repeat = (m_parms_p->devOptions & 0x2u) != 0;
    uint16_t m = 0;
    for (int n = 0; n < polls; ++n) {
        m = GangRead();
        if (m == 0) return 0;
        if (repeat) Cmd(kCmdReadStatus);
        board::spin(10);
    }
    return m;
}

// Reads the result of the page last started (block and page name that page,
// not the arguments, which name the page about to start).
int StdNand::GetProgResult(uint32_t, uint32_t*, uint32_t) {
    if (!m_Pend.valid) return 0;
    const PendingPage pend = m_Pend;
    m_Pend.valid = 0;
    // Exactly the DUTs that took part in that page answer.
    UseDuts(pend.mask);
    const uint32_t addr = DeviceAddrCompute(pend.block, pend.page);
    const uint16_t statusExpected = static_cast<uint16_t>(m_ReadyBit | 0x80);
    uint16_t m = 0;
    uint16_t compare = 0;
    uint32_t bitErrors = 0;
    if (!pend.onStateMachine) {
        m = StatusPoll(true);
    } else {
        WaitStateMachineIdle();
        m = m_nand_api_p->SM_ProgData_GetResult();
        if (m_nand_api_p->m_bInterleavedVerify) {
            // DUTs whose program failed have no compare worth judging.
            compare = static_cast<uint16_t>(m_nand_api_p->m_SM_LastCompQ & 0x0Fu & ~(m & 0x0Fu));
            bitErrors = m_nand_api_p->m_SM_LastBitErr;
        }
    }
    int result = 0;
    if (m) {
        dbgprintf("Program fail, log_blk %d, page %d\n", pend.block, pend.page);
        if (MisCompare(AlgorithmTypes::DEV_OP_PROGRAM, static_cast<uint8_t>(m & 0xFF), addr, statusExpected) == 0)
            result = 6;
    }
    if (compare) {
        const uint16_t failed = static_cast<uint16_t>(JudgeCompare(pend.block, pend.page, compare, bitErrors) & 0x0F);
        if (failed) {
            dbgprintf("Verify fail, blk %d, page %d\n", pend.block, pend.page);
            if (MisCompare(AlgorithmTypes::DEV_OP_VERIFY, static_cast<uint8_t>(failed), addr, m_CmpDataShadow) == 0 &&
                result == 0)
                result = 11;
        }
    }
    return result;
}

int StdNand::ProgStatusCheck() {
    if (m_Pend.valid) {
        const int r = GetProgResult(m_Pend.block, nullptr, m_Pend.page);
        LeaveBlock();
        return r;
    }
    const uint16_t m = StatusPoll(false);
    if (m && MisCompare(AlgorithmTypes::DEV_OP_PROGRAM, static_cast<uint8_t>(m & 0xFF), 0,
                        static_cast<uint16_t>(m_ReadyBit | 0x80)) == 0)
        return 6;
    return 0;
}

// ---------------------------------------------------------------- Program

int StdNand::Program(ImagePageInfo& info) {
    RequireInitialized(__LINE__);
    SwitchToDie(0, nullptr);
    StartDataOperation();
    if ((m_PowerUpFlags & 1u) && m_BlocksToMarkState == 0) WriteNewBadBlocks();
    if (ResetDevice()) return 6;
    CELow();
    if (m_PowerUpFlags & 1u) {
        uint32_t fill = 0;
        if (!m_flash_api_p->SFValueGet("Fill bad block with zero", &fill)) fill = 0;
        if (m_bb_mgr_p->FillBadBlocksWithZeros() == 1) fill = 1;
        if (fill == 1) FillBadBlock();
        // The id of the scheme built (a changed setting was refused at Initialize).
        if (m_BBHandlingType == kSchemeMarksEveryPage) MarkBadBlock();
        const int r = PreProgVeriBlocks();
        if (r != 0) return r;
    }

    int r;
    if ((m_parms_p->devOptions & 0x4u) || !m_nand_api_p->SpeedUpInstalled())
        r = Program_Std(info);
    else if (info.data_kind == kDataKindStream && IsSupported(AlgorithmTypes::ALG_SUPPORT_STREAMING, nullptr))
        r = PV_VQ(info, AlgorithmTypes::DEV_OP_PROGRAM);
    else
        r = Program_SM(info);
    if (r == 0 && m_OTPInfo_p) r = ProgramOTP(info);
    if (r == 0 && ResetDevice()) r = 6;
    m_PowerUpFlags = static_cast<uint8_t>(m_PowerUpFlags & ~1u);
    return r;
}

int StdNand::Program_Std(ImagePageInfo& info) {
    dbgprintf("StdNand::Program() blk %d to %d\n", info.start_blk, info.start_blk + info.num_blks - 1);
    FlashProgAPI* api = m_flash_api_p;
    int st = ResetDevice() ? 6 : 0;
    CELow();
    m_bProgramPassed = 0;
    m_Pend.valid = 0;
    UnwindGuard guard{this, false};
    const uint32_t end = BlockEnd(info, m_bb_mgr_p->NumBlocksProgGet());
    for (uint32_t i = info.start_blk; i < end && st == 0; ++i) {
        if (api->SysEvtChk()) {
            st = 1;
            break;
        }
        if (!api->SectorEnableGet(1, i + m_SectorOffset)) continue;
        uint32_t physical[4] = {i, i, i, i};
        uint32_t dieBlocks[4];
        uint32_t dies[4];
        BlockNumTranslate(i, physical, dieBlocks, dies);
        SetChipECC(QueryExpOnChipECCState(static_cast<int>(i)));
        for (uint32_t d = 0; d < DieCount() && st == 0; ++d) {
            if (!CheckDieExist(d, dies)) continue;
            // A page still programming on another die is checked first.
            if (DieCount() > 1 && m_Pend.valid && GetProgResult(i, dieBlocks, 0)) {
                st = 6;
                break;
            }
            if (!SwitchToDie(d, dies)) continue;
            if (EnterBlock(d, dies) && ProgramBlock_Std(info, i, dieBlocks) != 0) st = 6;
            LeaveBlock();
        }
    }
    if (st == 0) {
        st = ProgStatusCheck();
    } else if (m_Pend.valid) {
        // A failing last page is still reported; the result stays.
        GetProgResult(m_Pend.block, nullptr, m_Pend.page);
        LeaveBlock();
    }
    if (ResetDevice()) st = 6;
    if (st == 0) m_bProgramPassed = 1;
    return st;
}

bool StdNand::PageLeftOut(uint32_t block, uint32_t page) {
    if (block >= m_ImgBlocks) return false;
    if (m_bSkipFreePages) {
        if (!m_pPageFreeStatus) return false;
        const uint32_t n = block * m_PagesPerBlk + page;
        return ((m_pPageFreeStatus[n / 8] >> (n % 8)) & 1u) != 0;
    }
    if (m_bSkipLastFreeSpace) {
        if (!m_pBlockLastFreeSpaceBgnPage) return false;
        return page >= load_be16(m_pBlockLastFreeSpaceBgnPage + 2 * block);
    }
    return false;
}

int StdNand::ProgramBlock_Std(ImagePageInfo& info, uint32_t b, uint32_t* dieBlocks) {
    CheckBlockFreePages(info, b);
    int result = 0;
    for (uint32_t p = 0; p < m_PagesPerBlk && result == 0; ++p) {
        if (PageLeftOut(b, p)) continue;
        BadBlockMgr::DATA_MODE_E mode;
        uint8_t* ptr[4];
        const uint32_t len = FetchPage(info, b, p, mode, ptr);
        const uint8_t live = CheckDutlife(mode, ptr);
        if ((live & 0xFu) == 0) continue;
        // The page before is checked with its own DUTs before this one narrows.
        result = GetProgResult(b, dieBlocks, p);
        if (result != 0) break;
        CheckMarkPage(info, b, p, len, mode, ptr);
        if (!NarrowPage(live)) continue;
        if (BlkAddSet(kCmdProgram, false, b, dieBlocks, p, m_parms_p->busyTimeout, false)) return 2;
        if (mode == BadBlockMgr::DATA_MODE_GANG)
            PageProgramGang(ptr[0], len);
        else if (mode == BadBlockMgr::DATA_MODE_SET)
            PageProgramSet(ptr, len);
        Cmd(kCmdProgramConfirm);
        board::spin(10);
        StartPending(b, p, false);
        if (m_parms_p->cmdOptions & 0x1000u) result = GetProgResult(b, dieBlocks, p);
    }
    // The last page's status is read with the next page or at the end.
    return result;
}

int StdNand::Program_SM(ImagePageInfo& info) {
    FlashProgAPI* api = m_flash_api_p;
    NANDHardwareAPI& hw = *m_nand_api_p;
    const uint32_t end = BlockEnd(info, m_bb_mgr_p->NumBlocksProgGet());
    dbgprintf("StdNand::Program_SM() blk %d to %d\n", info.start_blk, end - 1);
    if (info.start_blk >= end) return 0;
    const int rs = ResetDevice();
    CELow();
    const int ev = api->SysEvtChk();
    GangRead();
    hw.SM_Clear();
    hw.SM_SetInterleavedVerify(m_bVerifyAfterProg != 0);
    SetCmpMask(m_DefaultMarkMask);
    m_Pend.valid = 0;
    UnwindGuard guard{this, true};
    int st = ev ? 1 : (rs ? 6 : 0);
    for (uint32_t i = info.start_blk; i < end && st == 0; ++i) {
        if (api->SysEvtChk()) {
            st = 1;
            break;
        }
        if (!api->SectorEnableGet(1, i + m_SectorOffset)) continue;
        uint32_t physical[4] = {i, i, i, i};
        uint32_t dieBlocks[4];
        uint32_t dies[4];
        BlockNumTranslate(i, physical, dieBlocks, dies);
        hw.SM_ResetSwitchMask();
        SetChipECC(QueryExpOnChipECCState(static_cast<int>(i)));
        for (uint32_t d = 0; d < DieCount() && st == 0; ++d) {
            if (!CheckDieExist(d, dies) || !SwitchToDie(d, dies)) continue;
            if (EnterBlock(d, dies)) {
                const int r = ProgramBlock_SM(info, i, dieBlocks);
                if (r != 0) st = r == 11 ? 11 : 6;
            }
            LeaveBlock();
        }
    }
    hw.SM_ResetSwitchMask();
    hw.SM_SetInterleavedVerify(false);
    if (st == 0) st = ProgStatusCheck();
    if (ResetDevice()) st = 6;
    return st;
}

int StdNand::ProgramBlock_SM(ImagePageInfo& info, uint32_t b, uint32_t* dieBlocks) {
    NANDHardwareAPI& hw = *m_nand_api_p;
    CheckBlockFreePages(info, b);
    if (m_bVerifyAfterProg) SetUpAllowance(b, true);
    hw.SM_SetSwitchMask(2, 1);
    bool t = false;
    int err = 0;
    for (uint32_t p = 0; p < m_PagesPerBlk && err == 0; ++p) {
        if (PageLeftOut(b, p)) continue;
        BadBlockMgr::DATA_MODE_E mode;
        uint8_t* ptr[4];
        const uint32_t len = FetchPage(info, b, p, mode, ptr);
        const uint8_t live = CheckDutlife(mode, ptr);
        if ((live & 0xFu) == 0) continue;
        if (mode == BadBlockMgr::DATA_MODE_GANG) {
            // Filled while the state machine programs from the other buffer.
            uint32_t addr[5] = {0, 0, 0, 0, 0};
            GenerateDevAddr(dieBlocks, p, addr);
            hw.SM_SetNandAddr(addr, t);
            hw.CopyData2BRAM(ptr[0], t, len * m_DataWidth / 8);
            err = GetProgResult(b, dieBlocks, p);
            if (err != 0) break;
            CheckMarkPage(info, b, p, len, mode, ptr);
            if (!NarrowPage(live)) continue;
            hw.SM_DataWriteBuff8(len, t);
            StartPending(b, p, true);
        } else {
            err = GetProgResult(b, dieBlocks, p);
            if (err != 0) break;
            CheckMarkPage(info, b, p, len, mode, ptr);
            hw.SM_ResetSwitchMask();
            if (NarrowPage(live) &&
                BlkAddSet(kCmdProgram, false, b, dieBlocks, p, m_parms_p->busyTimeout, false) == 0) {
                if (mode == BadBlockMgr::DATA_MODE_SET) PageProgramSet(ptr, len);
                Cmd(kCmdProgramConfirm);
                board::spin(10);
                // The state machine did not program this page: its status is read here.
                StartPending(b, p, false);
                err = GetProgResult(b, dieBlocks, p);
                SetCmpMask(m_DefaultMarkMask);
            }
            hw.SM_SetSwitchMask(2, 1);
        }
        t = !t;
    }
    // Every page started here is checked before the block ends.
    const int last = GetProgResult(b, dieBlocks, m_PagesPerBlk);
    if (err == 0) err = last;
    hw.SM_ResetSwitchMask();
    return err;
}
