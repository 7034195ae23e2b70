// Streaming program and verify: the FPGA state machine takes each page's data
// straight from the streaming buffer, which the processor keeps filled one
// page ahead of the page it starts; set-mode scheme pages are handled by the
// processor. The first run at a new stream position goes through the whole
// request and passes the stream data of whatever it did not program or
// verify through the buffer, so the stream ends where the request ends.
#include "bbm/BadBlockMgr.h"
#include "core/LM_Phapi.h"
#include "core/NANDAPI.h"
#include "core/stdnand.h"
#include "platform/board/board.h"
#include "platform/ose/ose.h"

#include <cstdint>
#include <cstring>
#include <exception>

namespace {

constexpr const char* kFile = "stdnand";
constexpr uint8_t kCmdProgram = 0x80;
constexpr uint8_t kCmdProgramConfirm = 0x10;
constexpr uint32_t kSectorBytes = 512;
constexpr uint32_t kPrefetchBytes = 0x2000;
constexpr uint8_t kPseudoFill = 0xDE;
constexpr uint32_t kPseudoRun = 8;
constexpr uint32_t kLoadBusy = 0x400;
// 5 us each: the 75 ms the engine's own wait allows.
constexpr uint32_t kLoadWaitPolls = 15000;

enum StreamCmd { kStreamState = 1, kStreamReport = 2, kStreamSeek = 3 };

// Gives a host page back when a raise leaves the scope that holds it.
class HostPage {
public:
    HostPage(FlashProgAPI* api, uint8_t* p) : api_(api), p_(p) {}
    ~HostPage() {
        if (p_) api_->MemFree(p_);
    }
    HostPage(const HostPage&) = delete;
    HostPage& operator=(const HostPage&) = delete;
    uint8_t* get() const { return p_; }

private:
    FlashProgAPI* api_;
    uint8_t* p_;
};

// The pseudo window's page, released if the probe raises before the window
// is destroyed.
class PseudoGuard {
public:
    PseudoGuard(FlashProgAPI* api, ImagePageInfo& w) : api_(api), w_(w) {}
    ~PseudoGuard() {
        if (w_.beg_data_p) {
            api_->MemFree(w_.beg_data_p);
            w_.beg_data_p = nullptr;
            w_.end_data_p = nullptr;
        }
    }
    PseudoGuard(const PseudoGuard&) = delete;
    PseudoGuard& operator=(const PseudoGuard&) = delete;

private:
    FlashProgAPI* api_;
    ImagePageInfo& w_;
};

// A raise out of a run gives the bus back to the processor and the engine
// its resting state; the page still on the state machine is waited for first
// (the inner UnwindGuard). Otherwise the power-down re-check would read the
// switched bus, not the devices.
class StreamUnwind {
public:
    explicit StreamUnwind(NANDHardwareAPI& hw) : hw_(hw) {}
    ~StreamUnwind() {
        if (std::uncaught_exceptions() != 0) hw_.VQ_Reset();
    }
    StreamUnwind(const StreamUnwind&) = delete;
    StreamUnwind& operator=(const StreamUnwind&) = delete;

private:
    NANDHardwareAPI& hw_;
};

bool RunOf(const uint8_t* p, uint32_t n, uint8_t v) {
    if (n < kPseudoRun) return false;
    for (uint32_t i = 0; i < kPseudoRun; ++i)
        if (p[i] != v) return false;
    return true;
}

}  // namespace

int StdNand::VQ_Seek(uint64_t pos, int& fill, int& required, int& sectors, uint32_t& pageAddr) {
    (void)sectors;  // left as the caller set it
    NANDHardwareAPI& hw = *m_nand_api_p;
    FlashProgAPI* api = m_flash_api_p;
    hw.SD_MassStorageWaitDone();
    uint64_t a = 0, at = 0, c = 0;
    api->VQ_ImageStreamCtrl(kStreamState, &a, &at, &c);
    if (a != 1) Raise(552, __LINE__, nullptr);
    if (pos != at) {
        dbgprintf("StdNand::PV_VQ: runnning Seek\n");
        a = 1;
        at = pos;
        c = 0;
        if (!api->VQ_ImageStreamCtrl(kStreamSeek, &a, &at, &c)) Raise(689, __LINE__, nullptr);
    }
    // The host's prefetch put 16 sectors into the current half.
    fill = static_cast<int>(kPrefetchBytes);
    required = 0;
    pageAddr = 0;
    if (hw.VQ_MassStorageGetCurrentBRAMBuffer() == 1) {
        fill += static_cast<int>(kPrefetchBytes);
        required += static_cast<int>(kPrefetchBytes);
        pageAddr += kPrefetchBytes;
    }
    hw.SD_MassStorageWaitDone();
    hw.VQ_MassStorageSetAddrWrapMode(1);
    hw.VQ_MassStorageSetBRAMAddr(static_cast<uint32_t>(fill));
    return 1;
}

int StdNand::CreatePseudoImagePageInfo(ImagePageInfo& w, int block, int page) {
    uint8_t* buf = HostAlloc(m_PageBytes);
    if (!buf) Raise(32, __LINE__, "assert failed: impi.beg_data_p != NULL");
    std::memset(buf, kPseudoFill, m_PageBytes);
    const uint64_t offset =
        (uint64_t{static_cast<uint32_t>(page)} + uint64_t{static_cast<uint32_t>(block)} * m_PagesPerBlk) *
        m_PageBytes;
    dbgprintf("blk_idx = #%d page_idx = #%d i = 0x%X\n", block, page, static_cast<uint32_t>(offset));
    w.beg_data_p = buf;
    w.end_data_p = buf + m_PageBytes - 1;
    w.beg_offset_lo = static_cast<uint32_t>(offset);
    w.beg_offset_hi = static_cast<uint32_t>(offset >> 32);
    w.start_blk = static_cast<uint32_t>(block);
    w.num_blks = 1;
    w.rsvd_14 = 0;
    w.rsvd_15 = 1;
    w.rsvd_16 = 1;
    w.rsvd_18 = 1;
    w.rsvd_1a = 0;
    w.data_kind = kDataKindMemory;
    w.rsvd_24 = 0;
    w.img_offset_hi = static_cast<uint32_t>(offset >> 32);
    w.img_offset_lo = static_cast<uint32_t>(offset);
    return 1;
}

void StdNand::DestroyPseudoImagePageInfo(ImagePageInfo& w) {
    uint8_t* buf = w.beg_data_p;
    if (!buf) return;
    // The scheme has to have written the page over at both ends.
    const bool untouched = RunOf(buf, m_PageBytes, kPseudoFill) ||
                           (m_PageBytes >= kPseudoRun && RunOf(buf + m_PageBytes - kPseudoRun, kPseudoRun, kPseudoFill));
    // The page goes back to the host whatever the verdict.
    m_flash_api_p->MemFree(buf);
    w.beg_data_p = nullptr;
    w.end_data_p = nullptr;
    if (untouched) Raise(552, __LINE__, "VQ not compatible with this BBM\n");
}

int StdNand::PV_VQ(ImagePageInfo& info, AlgorithmTypes::DEV_OP_E op) {
    NANDHardwareAPI& hw = *m_nand_api_p;
    FlashProgAPI* api = m_flash_api_p;
    const bool verify = op == AlgorithmTypes::DEV_OP_VERIFY;
    int code = 0;
    const char* name = nullptr;
    if (op == AlgorithmTypes::DEV_OP_PROGRAM) {
        code = 6;
        name = "Program";
    } else if (verify) {
        code = 11;
        name = "Verify ";
    } else {
        Raise(32, __LINE__, nullptr);
    }

    // 1-2: the request and the part of it the scheme has blocks for.
    const uint32_t first = info.start_blk;
    const uint64_t lastWide = uint64_t{info.start_blk} + info.num_blks;
    const uint32_t last = lastWide > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(lastWide);
    const uint32_t* opRecord = api->CurrentOpGet();
    const uint32_t count =
        opRecord && opRecord[0] == 13 ? m_bb_mgr_p->NumBlocksReadGet() : m_bb_mgr_p->NumBlocksProgGet();
    const uint32_t end = last < count ? last : count;
    dbgprintf("StdNand::PV_VQ runs blk %d to %d\n", first, end - 1);

    // 3: the stream position of the request.
    uint64_t pos = uint64_t{info.img_offset_hi} << 32 | info.img_offset_lo;
    if (pos == ~uint64_t{0}) pos = uint64_t{info.beg_offset_hi} << 32 | info.beg_offset_lo;
    const bool newPos = pos != m_VQLastStartPos;
    int fill = 0, required = 0, sectors = 0;
    uint32_t pageAddr = 0;
    StreamUnwind engineBack(hw);
    UnwindGuard busBack{this, true};
    VQ_Seek(pos, fill, required, sectors, pageAddr);

    // Load step: whole sectors, as many as the shortfall needs. A load takes
    // tens of microseconds: its end is polled every 5 us before the engine's
    // own wait (which checks the error bits) rather than at bus speed.
    const auto load = [&](const char* assertText) {
        if (fill >= required) return;
        const int n = (required - fill + static_cast<int>(kSectorBytes) - 1) / static_cast<int>(kSectorBytes);
        if (n <= 0) Raise(32, __LINE__, assertText);
        for (uint32_t k = 0; k < kLoadWaitPolls && (hw.m_VQ_CTRL_REG.read() & kLoadBusy); ++k) board::spin(49);
        hw.SD_MassStorageWaitDone();
        hw.SD_MassStorageLoad(n);
        fill += static_cast<int>(kSectorBytes) * n;
        sectors += n;
    };
    const int pageBytes = static_cast<int>(m_PageBytes);

    // 4: reset and the state machine.
    const int rs = ResetDevice();
    CELow();
    const int ev = api->SysEvtChk();
    if (first < end) dbgprintf("StdNand::%s_VQ() blk %d to %d\n", name, first, end - 1);
    hw.SM_Clear();
    m_Pend.valid = 0;
    int st = ev ? 1 : (rs ? code : 0);

    // The page the state machine was started on last, read before the next
    // starts (never at the first page of a block: nothing is pending there).
    bool pending = false;
    uint32_t pendBlock = 0, pendPage = 0;
    // A stop the host asked for in a run at a new position: the run goes on
    // and ends with the failure code.
    bool stopAsked = false;
    const auto failed = [&](int r) {
        if (newPos)
            stopAsked = true;
        else
            st = r;
    };
    const auto collect = [&](const char* text) {
        if (!pending) return;
        pending = false;
        WaitStateMachineIdle();
        uint16_t r = hw.SM_VerData_GetResult();
        if (r == 0) return;
        if (verify) r = ProcessVerifyBitFail(pendBlock, pendPage, r, nullptr);
        if ((r & 0xFFFF) == 0) return;
        dbgprintf(text, pendBlock, pendPage);
        if (api->MisCompare(op, static_cast<uint8_t>(r & 0xFF), DeviceAddrCompute(pendBlock, pendPage), 0) == 0)
            failed(code);
    };

    // Where the stream stands within the request when the loop ends: the
    // block and its first page not yet passed (blockOpen: that block's
    // stream data has begun).
    uint32_t stopBlock = first;
    uint32_t stopPage = 0;
    bool blockOpen = false;
    bool t = false;
    uint32_t b = first;
    for (; b < end && st == 0; ++b) {
        stopBlock = b;
        stopPage = 0;
        blockOpen = false;
        if (api->SysEvtChk()) {
            st = 1;
            break;
        }
        if (!api->SectorEnableGet(1, b + m_SectorOffset)) continue;
        if (verify) SetUpAllowance(b, true);
        const uint32_t skip =
            verify && m_bb_mgr_p->QueryExpOnChipECCState(static_cast<int>(b)) ? m_SpareSize : 0;
        uint32_t physical[4] = {b, b, b, b};
        uint32_t dieBlocks[4];
        uint32_t dies[4];
        BlockNumTranslate(b, physical, dieBlocks, dies);
        SetChipECC(QueryExpOnChipECCState(static_cast<int>(b)));
        for (uint32_t d = 0; d < DieCount() && st == 0; ++d) {
            if (!CheckDieExist(d, dies) || !SwitchToDie(d, dies)) continue;
            // The dummy read of the data port is made with CE high: after a
            // compare the devices stand at the end of the page.
            CEHigh();
            GangRead();
            CELow();
            hw.SM_SetSwitchMask(2, 0);
            SetCmpMask(m_DefaultMarkMask);
            required += pageBytes;
            load("assert failed: nNumPages_MS > 0");
            blockOpen = true;
            // DUTs without a block here sit it out; the stream goes on.
            const bool anyDut = EnterBlock(d, dies);
            uint32_t p = 0;
            for (; p < m_PagesPerBlk && st == 0; ++p) {
                stopPage = p;
                // The next page is in the buffer before this one starts.
                if (p < m_PagesPerBlk - 1) {
                    required += pageBytes;
                    load("assert failed: nNumPages_MS > 0");
                }
                const uint32_t len = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
                if (len != m_PageWords) Raise(553, __LINE__, "VQ des not support  partial page yet\n");
                BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
                uint8_t* ptr[4] = {nullptr, nullptr, nullptr, nullptr};
                m_bb_mgr_p->PageDataGet(b, p, mode, ptr, info);
                if (mode == BadBlockMgr::DATA_MODE_GANG) {
                    // The state machine takes the stream, which holds the plain image.
                    const uint64_t at = (uint64_t{p} + uint64_t{b} * m_PagesPerBlk) * m_PageBytes - info.beg_offset_lo;
                    const uintptr_t want = reinterpret_cast<uintptr_t>(info.beg_data_p) + static_cast<uintptr_t>(at);
                    if (reinterpret_cast<uintptr_t>(ptr[0]) != want) {
                        dbgprintf("This special BBM might can't run with VQ\n");
                        Raise(553, __LINE__, "buf_p != data_pp[0]");
                    }
                } else if (mode == BadBlockMgr::DATA_MODE_SET) {
                    ImagePageInfo pseudo;
                    std::memset(&pseudo, 0, sizeof pseudo);
                    PseudoGuard guard(api, pseudo);
                    CreatePseudoImagePageInfo(pseudo, static_cast<int>(b), static_cast<int>(p));
                    BadBlockMgr::DATA_MODE_E probeMode = mode;
                    uint8_t* probe[4] = {nullptr, nullptr, nullptr, nullptr};
                    m_bb_mgr_p->PageDataGet(b, p, probeMode, probe, pseudo);
                    DestroyPseudoImagePageInfo(pseudo);
                } else {
                    Raise(553, __LINE__, nullptr);
                }
                const uint8_t live = anyDut ? CheckDutlife(mode, ptr) : 0;

                uint32_t addr[5] = {0, 0, 0, 0, 0};
                GenerateDevAddr(dieBlocks, p, addr);
                hw.SM_SetNandAddr(addr, t);
                collect("Prog/Verify fail @ blk %d, page %d\n");
                if (st != 0) break;

                if ((live & 0xFu) != 0 && NarrowPage(live)) {
                    if (mode == BadBlockMgr::DATA_MODE_GANG) {
                        hw.VQ_StartOp(op, len - skip, pageAddr, true, newPos, t);
                        pending = true;
                        pendBlock = b;
                        pendPage = p;
                    } else {
                        hw.SM_ResetSwitchMask();
                        if (!verify) {
                            if (BlkAddSet(kCmdProgram, false, b, dieBlocks, p, m_parms_p->busyTimeout, false) == 0) {
                                PageProgramSet(ptr, len);
                                Cmd(kCmdProgramConfirm);
                                board::spin(10);
                                // The state machine did not program this page: its status is read here.
                                StartPending(b, p, false);
                                const int r = GetProgResult(b, dieBlocks, p);
                                if (r != 0) failed(code);
                            }
                        } else if (VerifyReadSetup(b, dieBlocks, p, false)) {
                            st = 2;
                        } else {
                            const int r = PageVerifySet(b, p, ptr, len - skip);
                            if (r != 0) failed(r);
                        }
                        SetCmpMask(m_DefaultMarkMask);
                        hw.SM_SetSwitchMask(2, 0);
                    }
                    UseDuts(m_BlockDutMask);
                }
                if (st != 0) break;
                pageAddr += m_PageBytes;
                t = !t;
            }
            if (st == 0) stopPage = m_PagesPerBlk;
            // The page still running is waited for before the bus changes hands.
            if (st == 0) {
                collect("Final Prog/Verify fail @ blk %d, page %d\n");
            } else if (pending) {
                pending = false;
                WaitStateMachineIdle();
                hw.SM_VerData_GetResult();
            }
            hw.SM_ResetSwitchMask();
            LeaveBlock();
        }
        if (st == 0) blockOpen = false;
    }
    if (st == 0) stopBlock = b;

    // 6: the rest of the request passes through the buffer (a private page:
    // the host's window is not the module's to write).
    if (newPos && stopBlock < last) {
        dbgprintf("StdNand::%s_VQ() blk %d to %d - Calc CRC\n", name, stopBlock, last - 1);
        HostPage scratch(api, HostAlloc(m_PageBytes));
        if (!scratch.get()) Raise(553, __LINE__, "No Enough Memory!");
        for (uint32_t blk = stopBlock; blk < last; ++blk) {
            const bool resume = blk == stopBlock && blockOpen;
            // Only the blocks the host streams, from the first page not yet passed.
            if (!resume && !api->SectorEnableGet(1, blk + m_SectorOffset)) continue;
            const uint32_t from = resume ? stopPage : 0;
            if (!resume) {
                required += pageBytes;
                load("assert failed: nNumPages_MS>0");
            }
            for (uint32_t p = from; p < m_PagesPerBlk; ++p) {
                // At the page the loop stopped at, the page after it is counted already.
                if (p < m_PagesPerBlk - 1 && !(resume && p == from)) {
                    required += pageBytes;
                    load("assert failed: nNumPages_MS>0");
                }
                hw.VQ_CopyBRAMBuffer(scratch.get(), m_PageBytes, pageAddr, true);
                pageAddr += m_PageBytes;
            }
            if (fill != required) Raise(32, __LINE__, "assert failed: nFillLevel_MassStorage == nRequiredFillLevel_MS");
        }
    }

    // 7: the engine back to its resting state; the host learns where the stream stands.
    hw.SD_MassStorageWaitDone();
    hw.VQ_MassStorageSetAddrWrapMode(0);
    hw.SD_MassStorageSetNumPages(16);
    hw.SM_ResetSwitchMask();
    m_VQLastStartPos = pos;
    if (sectors != 0) {
        uint64_t a = 1, at = pos + uint64_t{kSectorBytes} * static_cast<uint32_t>(sectors), c = 0;
        api->VQ_ImageStreamCtrl(kStreamReport, &a, &at, &c);
    }

    // 8: the status of the devices, then the reset.
    if (st == 0 && ProgStatusCheck() != 0) st = code;
    if (ResetDevice()) st = code;
    if (st == 0 && stopAsked) st = code;
    return st;
}
