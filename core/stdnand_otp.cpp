// The OTP-area steps: after the main pass of blank check, program, verify and
// read, the OTP pages the device table describes are opened by the vendor
// command sequence and handled like ordinary pages, each mapped to a host
// sector. All run on the processor path.
#include "core/NANDAPI.h"
#include "core/NandOtpInfo.h"
#include "core/include/ByteOrder.h"
#include "core/stdnand.h"
#include "platform/board/board.h"
#include "platform/ose/ose.h"

namespace {

constexpr uint32_t kOpBlank = 1;
constexpr uint32_t kOpProgram = 3;
constexpr uint32_t kOpVerify = 5;
constexpr uint32_t kOpRead = 12;
constexpr uint8_t kCmdRead = 0x00;
constexpr uint8_t kCmdProgram = 0x80;
constexpr uint32_t kMaxCommands = 14;

// Start (in device words) and length of host sector s from the groups; false
// when no group holds it.
bool GroupSector(const DEVSECTORGROUPS* g, uint64_t s, uint64_t& start, uint64_t& length) {
    uint64_t first = 0;
    for (; g->count != 0 && g->size != 0; ++g) {
        if (s - first < g->count) {
            start = g->start + (s - first) * g->size;
            length = g->size;
            return true;
        }
        first += g->count;
    }
    return false;
}

int FailureCode(uint32_t op) {
    switch (op) {
        case kOpBlank: return 3;
        case kOpProgram: return 6;
        case kOpVerify: return 11;
        default: return 12;
    }
}

}  // namespace

int StdNand::BlankCheckOTP() { return OTPStep(kOpBlank, nullptr); }
int StdNand::ProgramOTP(ImagePageInfo& info) { return OTPStep(kOpProgram, &info); }
int StdNand::VerifyOTP(ImagePageInfo& info) { return OTPStep(kOpVerify, &info); }
int StdNand::ReadOTP(ImagePageInfo& info) { return OTPStep(kOpRead, &info); }

int StdNand::OTPStep(uint32_t op, ImagePageInfo* info) {
    const NAND_OTP_Info* otp = m_OTPInfo_p;
    if (!otp) return 0;
    FlashProgAPI* api = m_flash_api_p;
    NANDHardwareAPI& hw = *m_nand_api_p;
    const int code = FailureCode(op);
    if (otp->count > kNandOtpMaxPages) Raise(552, __LINE__, nullptr);
    const bool bus8 = m_DataWidth == 8;
    const uint32_t wordBytes = bus8 ? 1 : 2;
    // Without sector groups an OTP sector's data sits at the start of its
    // block-sized image slot; groups give every sector's place and length.
    const uint64_t slotBytes = uint64_t{m_PagesPerBlk} * m_PageBytes;
    const DEVSECTORGROUPS* groups = m_groups_p;

    // Which pages take part, and where their data lies; all checked before
    // any page is touched.
    bool take[kNandOtpMaxPages];
    uint8_t* place[kNandOtpMaxPages];
    uint32_t words[kNandOtpMaxPages];
    for (uint32_t i = 0; i < otp->count; ++i) {
        const NAND_OTP_Page& pg = otp->pages[i];
        take[i] = false;
        place[i] = nullptr;
        words[i] = 0;
        if (info) {
            const bool inRequest = pg.sector >= info->start_blk && pg.sector - info->start_blk < info->num_blks;
            take[i] = inRequest && api->SectorEnableGet(1, pg.sector);
        } else {
            take[i] = m_bForceOTPBlankCheck || api->SectorEnableGet(1, pg.sector);
        }
        if (!take[i]) continue;
        if (pg.column >= m_PageWords) Raise(40, __LINE__, nullptr);
        words[i] = m_PageWords - pg.column;
        uint64_t groupStart = 0, groupLength = 0;
        if (groups) {
            if (!GroupSector(groups, pg.sector, groupStart, groupLength)) Raise(40, __LINE__, nullptr);
            if (groupLength < words[i]) words[i] = static_cast<uint32_t>(groupLength);
        }
        if (!info) continue;
        const uint64_t bytes = uint64_t{words[i]} * wordBytes;
        if (!info->beg_data_p || !info->end_data_p || info->end_data_p < info->beg_data_p)
            Raise(40, __LINE__, nullptr);
        const uint64_t span = static_cast<uint64_t>(info->end_data_p - info->beg_data_p) + 1;
        // Where the sector's data lies past the window's start.
        uint64_t rel = 0;
        if (groups) {
            uint64_t windowStart = 0, unused = 0;
            if (!GroupSector(groups, info->start_blk, windowStart, unused) || groupStart < windowStart)
                Raise(40, __LINE__, nullptr);
            rel = (groupStart - windowStart) * wordBytes;
        } else {
            const uint64_t at = uint64_t{pg.sector} * slotBytes;
            if (at < info->beg_offset_lo) Raise(40, __LINE__, nullptr);
            rel = at - info->beg_offset_lo;
        }
        if (rel > span || bytes > span - rel) Raise(40, __LINE__, nullptr);
        place[i] = info->beg_data_p + static_cast<size_t>(rel);
    }

    if (op == kOpBlank) dbgprintf("StdNand::BlankCheckOTP()\n");
    const uint32_t nCommands = otp->commandCount < kMaxCommands ? otp->commandCount : kMaxCommands;
    const uint16_t expectedStatus = static_cast<uint16_t>(m_ReadyBit | 0x80);
    for (uint32_t i = 0; i < otp->count; ++i) {
        if (!take[i]) continue;
        const NAND_OTP_Page& pg = otp->pages[i];
        if (op == kOpProgram) dbgprintf("StdNand::ProgramOTP() sector #%d\n", i);
        if (op == kOpVerify) dbgprintf("StdNand_MT29FOTP::VerifyOTP() sector #%d\n", i);
        if (op == kOpRead) dbgprintf("StdNand::ReadOTP() sector #%d\n", i);
        uint32_t dieBlocks[4];
        uint32_t dies[4];
        // The table names device blocks: no scheme mapping.
        BlockNumTranslate(pg.block, nullptr, dieBlocks, dies);
        // Reports name the OTP page itself.
        const uint32_t address = DeviceAddrCompute(pg.block, pg.page);

        uint16_t bytes[5][4];
        for (int k = 0; k < 4; ++k) {
            const uint32_t row = dieBlocks[k] * m_PagesPerBlk + (pg.page & 0xFFFFu);
            const uint16_t col[2] = {static_cast<uint16_t>(pg.column & 0xFFu), static_cast<uint16_t>((pg.column >> 8) & 0xFFu)};
            const uint16_t r[3] = {static_cast<uint16_t>(row & 0xFFu), static_cast<uint16_t>((row >> 8) & 0xFFu),
                                   static_cast<uint16_t>((row >> 16) & 0xFFu)};
            if (m_AleStyle <= 1) {
                bytes[0][k] = col[0];
                bytes[1][k] = r[0];
                bytes[2][k] = r[1];
                bytes[3][k] = r[2];
                bytes[4][k] = 0;
            } else {
                bytes[0][k] = col[0];
                bytes[1][k] = col[1];
                bytes[2][k] = r[0];
                bytes[3][k] = r[1];
                bytes[4][k] = r[2];
            }
        }
        uint32_t cycles = 0;
        switch (m_AleStyle) {
            case 0: cycles = 3; break;
            case 1:
            case 2:
            case 4: cycles = 4; break;
            case 3:
            case 5:
            case 6:
            case 7: cycles = 5; break;
            default: cycles = 0; break;
        }

        for (uint32_t d = 0; d < DieCount(); ++d) {
            if (!CheckDieExist(d, dies) || !SwitchToDie(d, dies)) continue;
            if (op == kOpRead) api->ReadPhaseSet(1);
            CELow();
            if (ResetDie()) return code;
            if (op == kOpRead && i == 0) api->Delay(50000);
            CELow();
            for (uint32_t c = 0; c < nCommands; ++c) Cmd(otp->commands[c]);
            if (m_AleStyle <= 7) {
                Cmd(op == kOpProgram ? kCmdProgram : kCmdRead);
                if (m_parms_p->cmdOptions & 0x10000u) {
                    CEHigh();
                    CELow();
                }
                if (m_parms_p->cmdOptions & 0x100u) {
                    board::IrqGuard guard;
                    for (uint32_t k = 0; k < cycles; ++k) hw.AddrWriteSet(bytes[k]);
                } else {
                    for (uint32_t k = 0; k < cycles; ++k) hw.AddrWriteSet(bytes[k]);
                }
            }
            if (op == kOpProgram) {
                CELow();
                PageProgramGang(place[i], words[i]);
                if (otp->flags & kOtpFlagProgramConfirm) Cmd(otp->programConfirm);
            } else if (otp->flags & kOtpFlagReadConfirm) {
                Cmd(otp->readConfirm);
            }
            CELow();
            api->ShortDelay(5);

            if (op == kOpProgram) {
                // The program is seen through before anything else reaches the device.
                if (BusyWait(static_cast<int>(m_parms_p->busyTimeout), AlgorithmTypes::DEV_OP_PROGRAM, address, true))
                    return code;
                const uint16_t m = StatusPoll(false);
                if (m && MisCompare(AlgorithmTypes::DEV_OP_PROGRAM, static_cast<uint8_t>(m & 0xFF), address,
                                    expectedStatus) == 0)
                    return code;
            } else if (op == kOpRead) {
                api->ReadPhaseSet(2);
                for (uint32_t k = 0; k < words[i]; ++k) {
                    const uint16_t v = hw.m_SingleSktData_p.read();
                    if (bus8)
                        place[i][k] = static_cast<uint8_t>(v);
                    else
                        store_be16(place[i] + 2 * k, v);
                }
            } else {
                const bool blank = op == kOpBlank;
                SetCmpMask(m_DefaultMarkMask);
                if (blank) SetCmpData(0xFFFF);
                for (uint32_t k = 0; k < words[i]; ++k) {
                    uint16_t expected = 0xFFFF;
                    if (!blank) {
                        expected = bus8 ? place[i][k] : load_be16(place[i] + 2 * k);
                        SetCmpData(expected);
                    }
                    const uint16_t m = GangRead();
                    if (m == 0) continue;
                    if (MisCompare(blank ? AlgorithmTypes::DEV_OP_BLANKCHECK : AlgorithmTypes::DEV_OP_VERIFY,
                                   static_cast<uint8_t>(m & 0xFF), address, expected) == 0)
                        return code;
                }
            }
        }
    }
    if (op == kOpBlank) dbgprintf("StdNand::BlankCheck()  BlankCheck OTP pages finished\n");
    return 0;
}
