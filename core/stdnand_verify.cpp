// Verify: every selected block read back on the processor path (compares
// through the data port) or on the state-machine path (compares run by the
// FPGA from block RAM), judged against the page allowance and block budget.
#include <cstdio>

#include "bbm/BadBlockMgr.h"
#include "core/LM_Phapi.h"
#include "core/NANDAPI.h"
#include "core/include/ByteOrder.h"
#include "core/stdnand.h"
#include "platform/board/board.h"
#include "platform/ose/ose.h"

namespace {

constexpr uint16_t kModePerDutCompare = 0x8;
constexpr uint32_t kNoBudget = 0x0FFFFFFF;

uint32_t BitCount(uint32_t v) {
    uint32_t n = 0;
    for (; v; v &= v - 1) ++n;
    return n;
}

}  // namespace

void StdNand::SetUpAllowance(uint32_t block, bool budget) {
    // The scheme's -1 (unsigned: the largest value) leaves the setting in force.
    const uint32_t scheme = static_cast<uint32_t>(m_bb_mgr_p->ErrorBitsAllowedPerSector(static_cast<int>(block)));
    m_ErrBitsAllowed = scheme < m_ErrBitsSetting ? scheme : m_ErrBitsSetting;
    if (!budget) return;
    const uint32_t total = static_cast<uint32_t>(m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(static_cast<int>(block)));
    for (uint32_t& b : m_BlkErrBudget) b = total;
}

uint16_t StdNand::ProcessVerifyBitFail(uint32_t b, uint32_t p, uint16_t mask, const int* counts) {
    if (!counts) return JudgeCompare(b, p, mask, m_nand_api_p->m_SM_BITERR_REG.read());
    uint16_t result = 0;
    for (int i = 0; i < 4; ++i) {
        if (counts[i] > 0 && JudgeDut(b, p, i, static_cast<uint32_t>(counts[i])))
            result = static_cast<uint16_t>(result | (1u << i));
    }
    return result;
}

uint16_t StdNand::JudgeCompare(uint32_t b, uint32_t p, uint16_t mask, uint32_t bitErrors) {
    if (bitErrors == 0) return mask;
    uint16_t result = mask;
    for (int i = 0; i < 4; ++i) {
        const uint16_t bit = static_cast<uint16_t>(1u << i);
        // A DUT that timed out has no count to judge.
        if (!(mask & bit) || (mask & (bit << 4))) continue;
        if (JudgeDut(b, p, i, (bitErrors >> (4 * i)) & 0xFu))
            result = static_cast<uint16_t>(result | bit);
        else
            result = static_cast<uint16_t>(result & ~bit);
    }
    return result;
}

bool StdNand::JudgeDut(uint32_t b, uint32_t p, int i, uint32_t f) {
    char text[160];
    const int skt = 4 - i;
    bool fail = false;
    if (f > m_ErrBitsAllowed || f > m_BlkErrBudget[i]) {
        std::snprintf(text, sizeof text, "Verify blk %d page %d - fail Skt%d (%d bit-errors)", static_cast<int>(b),
                      static_cast<int>(p), skt, static_cast<int>(f));
        m_flash_api_p->EvtLogPost(text);
        fail = true;
    } else {
        dbgprintf("Verify blk %d page %d - pass Skt%d (%d bit-errors)", static_cast<int>(b), static_cast<int>(p), skt,
                  static_cast<int>(f));
    }
    if (m_BlkErrBudget[i] < f) {
        std::snprintf(text, sizeof text,
                      "Verify blk %d page %d - fail Skt%d (%d bit-errors, only %d bit-errors left allowed in this "
                      "block)",
                      static_cast<int>(b), static_cast<int>(p), skt, static_cast<int>(f),
                      static_cast<int>(m_BlkErrBudget[i]));
        m_flash_api_p->EvtLogPost(text);
        m_BlkErrBudget[i] = 0;
    } else {
        m_BlkErrBudget[i] -= f;
    }
    return fail;
}

// ---------------------------------------------------------------- Verify

int StdNand::Verify(ImagePageInfo& info) {
    RequireInitialized(__LINE__);
    SwitchToDie(0, nullptr);
    StartDataOperation();
    int r;
    if ((m_parms_p->devOptions & 0x4u) || !m_nand_api_p->SpeedUpInstalled())
        r = Verify_Std(info);
    else if (info.data_kind == kDataKindStream && IsSupported(AlgorithmTypes::ALG_SUPPORT_STREAMING, nullptr))
        r = PV_VQ(info, AlgorithmTypes::DEV_OP_VERIFY);
    else
        r = Verify_SM(info);
    if (r == 0 && m_OTPInfo_p) {
        r = VerifyOTP(info);
        if (r != 0) return r;
    }
    if (r == 0 && ResetDevice()) r = 11;
    return r;
}

namespace {
uint32_t CurrentOpWord(FlashProgAPI* api) {
    const uint32_t* op = api->CurrentOpGet();
    return op ? op[0] : 0;
}
}  // namespace

int StdNand::VerifyReadSetup(uint32_t block, const uint32_t* dieBlocks, uint32_t page, bool maskIrq) {
    return PageReadSetup(block, dieBlocks, page, maskIrq ? kReadSetupMaskIrq : 0) != 0 ? 2 : 0;
}

int StdNand::Verify_Std(ImagePageInfo& info) {
    FlashProgAPI* api = m_flash_api_p;
    dbgprintf("StdNand::Verify() blk %d to %d\n", info.start_blk, info.start_blk + info.num_blks - 1);
    CELow();
    const uint32_t n =
        CurrentOpWord(api) == 13 ? m_bb_mgr_p->NumBlocksReadGet() : m_bb_mgr_p->NumBlocksProgGet();
    const uint32_t end = BlockEnd(info, n);
    int st = 0;
    for (uint32_t i = info.start_blk; i < end && st == 0; ++i) {
        if (!api->SectorEnableGet(1, i + m_SectorOffset)) continue;
        if (api->SysEvtChk()) {
            st = 1;
            break;
        }
        uint32_t physical[4] = {i, i, i, i};
        uint32_t dieBlocks[4];
        uint32_t dies[4];
        BlockNumTranslate(i, physical, dieBlocks, dies);
        SetChipECC(QueryExpOnChipECCState(static_cast<int>(i)));
        for (uint32_t d = 0; d < DieCount() && st == 0; ++d) {
            if (!CheckDieExist(d, dies) || !SwitchToDie(d, dies)) continue;
            if (EnterBlock(d, dies) && VerifyBlock_Std(info, i, dieBlocks) != 0) st = 11;
            LeaveBlock();
        }
    }
    if (ResetDevice()) st = 11;
    return st;
}

int StdNand::VerifyBlock_Std(ImagePageInfo& info, uint32_t b, uint32_t* dieBlocks) {
    SetUpAllowance(b, false);
    // Compared unsigned: the scheme's -1 means no budget.
    const uint32_t budget = static_cast<uint32_t>(m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(static_cast<int>(b)));
    if (budget < kNoBudget) {
        dbgprintf("TotallyErrorBitsAllowedInBlock needs to run with FPGA.\n");
        LeaveBlock();
        Raise(552, __LINE__, "TotallyErrorBitsAllowedInBlock not supported on KVI");
    }
    const uint32_t skip = QueryExpOnChipECCState(static_cast<int>(b)) ? m_SpareSize : 0;
    const bool maskIrq = (m_parms_p->devOptions & 0x40000000u) != 0;
    int err = 0;
    for (uint32_t p = 0; p < m_PagesPerBlk && err == 0; ++p) {
        BadBlockMgr::DATA_MODE_E mode;
        uint8_t* ptr[4];
        const uint32_t len = FetchPage(info, b, p, mode, ptr);
        const uint8_t live = CheckDutlife(mode, ptr);
        if ((live & 0xFu) == 0) continue;
        if (!NarrowPage(live)) continue;
        if (VerifyReadSetup(b, dieBlocks, p, maskIrq)) {
            err = 2;
            break;
        }
        const uint32_t words = len > skip ? len - skip : 0;
        if (mode == BadBlockMgr::DATA_MODE_GANG)
            err = PageVerifyGang(b, p, ptr[0], words);
        else if (mode == BadBlockMgr::DATA_MODE_SET)
            err = PageVerifySet(b, p, ptr, words);
        UseDuts(m_BlockDutMask);
    }
    UseDuts(m_BlockDutMask);
    if ((m_parms_p->opOptions & 0x10u) && ResetDie()) return 11;
    return err;
}

int StdNand::PageVerifyGang(uint32_t b, uint32_t p, const uint8_t* expected, uint32_t words) {
    NANDHardwareAPI& hw = *m_nand_api_p;
    SetCmpMask(m_DefaultMarkMask);
    uint32_t out[4] = {0, 0, 0, 0};
    uint16_t mask;
    const bool allowance = m_ErrBitsAllowed != 0;
    if (allowance) {
        const int allowed = static_cast<int>(m_ErrBitsAllowed);
        mask = m_DataWidth == 8 ? hw.DataCompareBuff8(expected, words, allowed, out)
                                : hw.DataCompareBuff16(expected, words, allowed, out);
        int counts[4];
        for (int i = 0; i < 4; ++i) counts[i] = static_cast<int>(out[i] >> 24);
        // Charges the budget; the mask already holds the DUTs over the allowance.
        ProcessVerifyBitFail(b, p, 0, counts);
    } else {
        mask = m_DataWidth == 8 ? hw.DataCompareBuff8(expected, words) : hw.DataCompareBuff16(expected, words);
    }
    if (mask == 0) return 0;
    m_CmpDataShadow = hw.m_CompareData_p.read();
    const uint8_t ok = MisCompare(AlgorithmTypes::DEV_OP_VERIFY, static_cast<uint8_t>(mask & 0xFF),
                                  DeviceAddrCompute(b, p), m_CmpDataShadow);
    if (allowance) {
        char text[160];
        for (int i = 0; i < 4; ++i) {
            if (!(mask & (1u << i))) continue;
            std::snprintf(text, sizeof text,
                          "Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page=#%d\n", i,
                          static_cast<int>(out[i] >> 24), static_cast<int>(out[i] & 0xFFFFFF), static_cast<int>(b),
                          static_cast<int>(p));
            m_flash_api_p->EvtLogPost(text);
        }
    }
    return ok ? 0 : 11;
}

int StdNand::PageVerifySet(uint32_t b, uint32_t p, uint8_t* const expected[4], uint32_t words) {
    NANDHardwareAPI& hw = *m_nand_api_p;
    SetCmpMask(m_DefaultMarkMask);
    const bool bus8 = m_DataWidth == 8;
    const uint32_t bits = bus8 ? 0xFFu : 0xFFFFu;
    int counts[4] = {0, 0, 0, 0};
    uint32_t passedAt[4] = {0, 0, 0, 0};
    const int allowed = static_cast<int>(m_ErrBitsAllowed);
    // Each DUT compared with its own register for the whole page.
    const uint16_t modeSaved = hw.m_ModeCtrl_p.read();
    hw.m_ModeCtrl_p.write(static_cast<uint16_t>(modeSaved | kModePerDutCompare));
    for (uint32_t j = 0; j < words; ++j) {
        uint16_t want[4];
        for (int i = 0; i < 4; ++i) {
            // A DUT without data is out of the page; its register only needs a value.
            want[i] = 0xFFFF;
            if (expected[i]) want[i] = bus8 ? expected[i][j] : load_be16(expected[i] + 2 * j);
            hw.m_DutData_p[i].write(want[i]);
        }
        const uint16_t flags = GangRead();
        if (flags == 0) continue;
        for (int i = 0; i < 4; ++i) {
            if (!(flags & (1u << i)) || counts[i] > allowed) continue;
            counts[i] += static_cast<int>(BitCount((want[i] ^ hw.m_DutRead_p[i].read()) & bits));
            // The word where the count passed the allowance, else the last one.
            passedAt[i] = j;
        }
    }
    hw.m_ModeCtrl_p.write(modeSaved);
    for (int i = 0; i < 4; ++i) hw.m_DutData_p[i].write(0);
    // Judged and charged once per page, with the final counts.
    const uint16_t r = ProcessVerifyBitFail(b, p, 0, counts);
    if (r == 0) return 0;
    if (m_ErrBitsAllowed) {
        char text[160];
        for (int i = 0; i < 4; ++i) {
            if (!(r & (1u << i))) continue;
            std::snprintf(text, sizeof text,
                          "Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page =#%d\n", i, counts[i],
                          static_cast<int>(passedAt[i]), static_cast<int>(b), static_cast<int>(p));
            m_flash_api_p->EvtLogPost(text);
        }
    }
    return MisCompare(AlgorithmTypes::DEV_OP_VERIFY, static_cast<uint8_t>(r & 0xFF), DeviceAddrCompute(b, p), 0) ? 0
                                                                                                                   : 11;
}

int StdNand::Verify_SM(ImagePageInfo& info) {
    FlashProgAPI* api = m_flash_api_p;
    NANDHardwareAPI& hw = *m_nand_api_p;
    const uint32_t pages = m_PagesPerBlk / m_VerifyStride;
    const uint32_t op = CurrentOpWord(api);
    const uint32_t n = op == 13 ? m_bb_mgr_p->NumBlocksReadGet() : m_bb_mgr_p->NumBlocksProgGet();
    const uint32_t end = BlockEnd(info, n);
    dbgprintf("StdNand::Verify_SM() blk %d to %d\n", info.start_blk, end - 1);
    if (pages != m_PagesPerBlk)
        dbgprintf("StdNand::Verify_SM() - Verifying %d device pages per device block\n", pages);
    if (info.start_blk >= end) return 0;
    // The program of this job compared every page already.
    if (m_bVerifyAfterProg && op == 10) {
        dbgprintf("%s - Skip separate Verify\n", "Verify After Programming");
        return 0;
    }
    const int rs = ResetDevice();
    const int ev = api->SysEvtChk();
    GangRead();
    CELow();
    hw.SM_Clear();
    hw.SM_SetSwitchMask(2, 1);
    SetCmpMask(m_DefaultMarkMask);
    UnwindGuard guard{this, true};
    int st = ev ? 1 : (rs ? 11 : 0);
    for (uint32_t i = info.start_blk; i < end && st == 0; ++i) {
        if (!api->SectorEnableGet(1, i + m_SectorOffset)) continue;
        if (api->SysEvtChk()) {
            st = 1;
            break;
        }
        uint32_t physical[4] = {i, i, i, i};
        uint32_t dieBlocks[4];
        uint32_t dies[4];
        BlockNumTranslate(i, physical, dieBlocks, dies);
        hw.SM_ResetSwitchMask();
        SetChipECC(QueryExpOnChipECCState(static_cast<int>(i)));
        hw.SM_SetSwitchMask(2, 1);
        for (uint32_t d = 0; d < DieCount() && st == 0; ++d) {
            if (!CheckDieExist(d, dies) || !SwitchToDie(d, dies)) continue;
            if (EnterBlock(d, dies) && VerifyBlock_SM(info, i, dieBlocks) != 0) st = 11;
            LeaveBlock();
        }
    }
    hw.SM_ResetSwitchMask();
    if (ResetDevice()) st = 11;
    return st;
}

int StdNand::VerifyBlock_SM(ImagePageInfo& info, uint32_t b, uint32_t* dieBlocks) {
    NANDHardwareAPI& hw = *m_nand_api_p;
    SetUpAllowance(b, true);
    const uint32_t count = m_PagesPerBlk / m_VerifyStride;
    const uint32_t skip = QueryExpOnChipECCState(static_cast<int>(b)) ? m_SpareSize : 0;
    const bool maskIrq = (m_parms_p->devOptions & 0x40000000u) != 0;
    bool t = false;
    // The compare started last; its result is read before the next starts.
    bool pending = false;
    uint32_t pendPage = 0;
    const auto collect = [&]() -> int {
        if (!pending) return 0;
        pending = false;
        WaitStateMachineIdle();
        const uint8_t r = hw.SM_VerData_GetResult();
        if (r == 0) return 0;
        const uint16_t m = ProcessVerifyBitFail(b, pendPage, r, nullptr);
        if ((m & 0xFFFF) == 0) return 0;
        dbgprintf("Verify fail, blk %d, page %d\n", b, pendPage);
        return MisCompare(AlgorithmTypes::DEV_OP_VERIFY, static_cast<uint8_t>(m & 0xFF), DeviceAddrCompute(b, pendPage),
                          m_CmpDataShadow) == 0
                   ? 11
                   : 0;
    };
    int err = 0;
    for (uint32_t p = 0; p < count && err == 0; ++p) {
        BadBlockMgr::DATA_MODE_E mode;
        uint8_t* ptr[4];
        const uint32_t len = FetchPage(info, b, p, mode, ptr);
        const uint8_t live = CheckDutlife(mode, ptr);
        if ((live & 0xFu) == 0) continue;
        const uint32_t words = len > skip ? len - skip : 0;
        if (mode == BadBlockMgr::DATA_MODE_GANG) {
            uint32_t addr[5] = {0, 0, 0, 0, 0};
            GenerateDevAddr(dieBlocks, p, addr);
            hw.SM_SetNandAddr(addr, t);
            hw.CopyData2BRAM(ptr[0], t, len * m_DataWidth / 8);
            err = collect();
            if (err != 0) break;
            if (!NarrowPage(live)) continue;
            hw.SM_DataCompareBuff8(words, t, true);
            pending = true;
            pendPage = p;
        } else {
            // A stop on the page before ends the block here.
            err = collect();
            if (err != 0) break;
            hw.SM_ResetSwitchMask();
            if (NarrowPage(live)) {
                if (VerifyReadSetup(b, dieBlocks, p, maskIrq))
                    err = 2;
                else if (mode == BadBlockMgr::DATA_MODE_SET)
                    err = PageVerifySet(b, p, ptr, words);
                SetCmpMask(m_DefaultMarkMask);
            }
            hw.SM_SetSwitchMask(2, 1);
        }
        t = !t;
    }
    const int last = collect();
    if (err == 0) err = last;
    UseDuts(m_BlockDutMask);
    return err;
}
