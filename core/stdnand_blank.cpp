// Blank check: every word of every page of the blocks the scheme programs
// must read back erased, checked through the data port or, for the first
// pages of each block, by the state machine against a page of 0xFF.
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "core/NANDAPI.h"
#include "core/stdnand.h"
#include "platform/board/board.h"
#include "platform/ose/ose.h"

// Checks each enabled block on each existing die for 0xFF, then the OTP area when m_OTPInfo_p is
// set, and ends with a device reset. devOptions bit 0x4 or a missing speed-up selects the data
// port pass, otherwise the state machine compares. Both passes share one frame: OpenBlankWindow
// prepares an erased image for the scheme, BlankBlockDuts picks the DUTs for a block, and
// LeaveBlock closes each die's turn. Result 1 is a system event, 3 a device failure or a mismatch
// on which MisCompare returned 0. Mismatches it lets pass leave the result 0.
int StdNand::BlankCheck() {
    RequireInitialized(__LINE__);
    SwitchToDie(0, nullptr);
    StartDataOperation();
    int r;
    if ((m_parms_p->devOptions & 0x4u) || !m_nand_api_p->SpeedUpInstalled())
        r = BlankCheck_Std();
    else
        r = BlankCheck_SM();
    if (r != 0) return r;
    if (m_OTPInfo_p) {
        r = BlankCheckOTP();
        if (r != 0) return r;
    }
    if (ResetDevice()) return 3;
    return 0;
}

// Returns a buffer the caller must release with MemFree, or nullptr when the scheme does not
// disturb the blank check. In that case w.beg_data_p stays null from the memset, which is how
// BlankBlockDuts knows not to ask the scheme.
uint8_t* StdNand::OpenBlankWindow(ImagePageInfo& w) {
    std::memset(&w, 0, sizeof w);
    w.img_offset_hi = 0xFFFFFFFFu;
    w.img_offset_lo = 0xFFFFFFFFu;
    w.num_blks = 1;
    if (!m_bb_mgr_p->BBMDisturbBlankCheck()) return nullptr;
    // A whole block of 0xFF: the scheme may look at any page of the block.
    const uint32_t bytes = m_PagesPerBlk * m_PageBytes;
    uint8_t* buf = HostAlloc(bytes);
    if (!buf) Raise(553, __LINE__, "No Enough Memory!");
    std::memset(buf, 0xFF, bytes);
    w.beg_data_p = buf;
    // The end pointer is inclusive: 64 pages of 2112 bytes give 135168 bytes, so it points at buf
    // + 135167.
    w.end_data_p = buf + bytes - 1;
    return buf;
}

// Returns false when no DUT is left to check in this block. The callers run LeaveBlock in either
// case, so an early return needs no cleanup here.
bool StdNand::BlankBlockDuts(ImagePageInfo& w, uint32_t b, uint32_t die, const uint32_t* dies) {
    uint8_t live = 0xF;
    if (w.beg_data_p) {
        // One 0xFF buffer stands for the image of each block in turn; only the start block and
        // offset move. Block 3 with 64 pages of 2112 bytes starts at offset 405504.
        w.start_blk = b;
        w.beg_offset_lo = b * m_PagesPerBlk * m_PageBytes;
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
        uint8_t* ptr[4] = {nullptr, nullptr, nullptr, nullptr};
        m_bb_mgr_p->PageDataGet(b, 0, mode, ptr, w);
        live = static_cast<uint8_t>(CheckDutlife(mode, ptr) & 0xFu);
        if (live == 0) return false;
    }
    if (!EnterBlock(die, dies)) return false;
    if (live != 0xF) {
        if (!NarrowPage(live)) return false;
        // Carries the narrowed page mask over to the block mask, so the excluded DUTs stay out for
        // the whole block and not just for one page.
        m_BlockDutMask = m_PageDutMask;
    }
    return true;
}

int StdNand::BlankCheck_Std() {
    FlashProgAPI* api = m_flash_api_p;
    dbgprintf("StdNand::BlankCheck_Std()\n");
    ImagePageInfo w;
    uint8_t* buf = OpenBlankWindow(w);
    const uint32_t n = m_bb_mgr_p->NumBlocksProgGet();
    SwitchToDie(0, nullptr);
    CELow();
    const uint32_t words = m_PageSize + m_SpareSize;
    int r = 0;
    for (uint32_t b = 0; b < n && r == 0; ++b) {
        if (!api->SectorEnableGet(1, b + m_SectorOffset)) continue;
        if (api->SysEvtChk()) {
            r = 1;
            break;
        }
        uint32_t physical[4] = {b, b, b, b};
        uint32_t dieBlocks[4];
        uint32_t dies[4];
        BlockNumTranslate(b, physical, dieBlocks, dies);
        for (uint32_t d = 0; d < DieCount() && r == 0; ++d) {
            if (!CheckDieExist(d, dies) || !SwitchToDie(d, dies)) continue;
            if (BlankBlockDuts(w, b, d, dies)) {
                for (uint32_t p = 0; p < m_PagesPerBlk && r == 0; ++p) {
                    if (PageReadSetup(b, dieBlocks, p, kReadSetupOneConfirm)) {
                        r = 3;
                        break;
                    }
                    SetCmpMask(m_DefaultMarkMask);
                    SetCmpData(0xFFFF);
                    const uint32_t base = DeviceAddrCompute(b, p);
                    for (uint32_t k = 0; k < words; ++k) {
                        const uint16_t m = GangRead();
                        // A zero from MisCompare ends the check; any other value moves on to the
                        // next word, so one page can report several mismatches.
                        if (m && MisCompare(AlgorithmTypes::DEV_OP_BLANKCHECK, static_cast<uint8_t>(m & 0xFF),
                                            base + k, 0xFFFF) == 0) {
                            r = 3;
                            break;
                        }
                    }
                }
            }
            LeaveBlock();
        }
    }
    // A failed reset replaces an earlier result, even a 1 from a system event.
    if (ResetDevice()) r = 3;
    if (buf) api->MemFree(buf);
    return r;
}

int StdNand::BlankCheck_SM() {
    FlashProgAPI* api = m_flash_api_p;
    NANDHardwareAPI& hw = *m_nand_api_p;
    dbgprintf("StdNand::BlankCheck_SM()\n");
    const uint32_t n = m_bb_mgr_p->NumBlocksProgGet();
    ImagePageInfo w;
    uint8_t* buf = OpenBlankWindow(w);
    // The stride shortens the check instead of spacing it out: 64 pages with a stride of 4 give
    // 16, and the loop then reads pages 0 to 15.
    const uint32_t pages = m_PagesPerBlk / m_VerifyStride;
    if (pages != m_PagesPerBlk)
        dbgprintf("StdNand::BlankCheck_SM() - Checking %d device pages per device block\n", pages);
    const int rs = ResetDevice();
    // A system event outranks a failed reset here. Leaving now is simple because the switch mask
    // is not set yet and only the window buffer is held.
    int r = api->SysEvtChk() ? 1 : (rs ? 3 : 0);
    if (r != 0) {
        if (buf) api->MemFree(buf);
        return r;
    }
    const uint32_t words = m_PageSize + m_SpareSize;
    // Counts bytes from bus words: 1056 words on a 16-bit device and 2112 on an 8-bit one both
    // give 2112.
    const uint32_t pageBytes = words * m_DataWidth / 8;
    const auto prepare = [&]() {
        GangRead();
        CELow();
        hw.SM_Clear();
        hw.SM_SetSwitchMask(2, 1);
        SetCmpMask(m_DefaultMarkMask);
    };
    prepare();
    uint8_t* erased = HostAlloc(pageBytes + 10);
    // prepare() has already set the switch mask, so this path must reset it and free the window
    // buffer before raising.
    if (!erased) {
        hw.SM_ResetSwitchMask();
        if (buf) api->MemFree(buf);
        Raise(553, __LINE__, "No Enough Memory!");
    }
    std::memset(erased, 0xFF, pageBytes + 10);
    // Every page is compared with the same erased data, so one load before the loop is enough and
    // the host copy can go.
    hw.CopyData2BRAM(erased, false, pageBytes);
    api->MemFree(erased);
    prepare();
    UnwindGuard guard{this, true};
    for (uint32_t b = 0; b < n && r == 0; ++b) {
        if (!api->SectorEnableGet(1, b + m_SectorOffset)) continue;
        if (api->SysEvtChk()) {
            r = 1;
            break;
        }
        uint32_t physical[4] = {b, b, b, b};
        uint32_t dieBlocks[4];
        uint32_t dies[4];
        BlockNumTranslate(b, physical, dieBlocks, dies);
        for (uint32_t d = 0; d < DieCount() && r == 0; ++d) {
            if (!CheckDieExist(d, dies) || !SwitchToDie(d, dies)) continue;
            if (BlankBlockDuts(w, b, d, dies)) {
                for (uint32_t p = 0; p < pages && r == 0; ++p) {
                    uint32_t addr[5] = {0, 0, 0, 0, 0};
                    GenerateDevAddr(dieBlocks, p, addr);
                    hw.SM_SetNandAddr(addr, false);
                    hw.SM_DataCompareBuff8(words, false, true);
                    // Each page's compare is read before the next starts.
                    WaitStateMachineIdle();
                    const uint8_t m = hw.SM_VerData_GetResult();
                    if (m != 0) {
                        dbgprintf("BlankCheck fail, blk %d, page %d\n", b, p);
                        if (MisCompare(AlgorithmTypes::DEV_OP_BLANKCHECK, m, DeviceAddrCompute(b, p), 0xFFFF) == 0)
                            r = 3;
                    }
                }
            }
            LeaveBlock();
        }
    }
    hw.SM_ResetSwitchMask();
    if (ResetDevice()) r = 3;
    if (buf) api->MemFree(buf);
    return r;
}
