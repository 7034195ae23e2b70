// The NAND device primitives: translation and die selection, taking sockets
// out and back, command and address cycles, the ready wait, resets, page
// programs, on-chip ECC control and the failure report.
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "core/LM_Phapi.h"
#include "core/NANDAPI.h"
#include "core/include/ByteOrder.h"
#include "core/stdnand.h"
#include "platform/board/board.h"

namespace {
constexpr uint8_t kCmdReadStatus = 0x70;
constexpr uint8_t kCmdReset = 0xFF;
constexpr uint8_t kCmdRead = 0x00;
constexpr uint8_t kCmdReadConfirm = 0x30;
constexpr uint8_t kCmdProgram = 0x80;
constexpr uint8_t kCmdProgramConfirm = 0x10;

uint32_t popcount4(uint32_t v) {
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n += (v >> i) & 1u;
    return n;
}
}  // namespace

int GetNum512bPages(int bytes) { return (bytes + 511) / 512; }

void _FLUSH_CACHE(const void* address, uint32_t length) {
    const uint32_t version = board::mfspr(board::kSprPvr) >> 16;
    const uint32_t line = (version == 0x50 || version == 0x20) ? 16 : 32;
    const uint8_t* p = static_cast<const uint8_t*>(address);
    for (uint32_t off = 0; off < length; off += line) board::dcbf(p + off);
    if (length && (length % line)) board::dcbf(p + length - 1);
}

// ---------------------------------------------------------------- bus helpers

void StdNand::Cmd(uint8_t c) {
    m_nand_api_p->SetCLE(true);
    m_nand_api_p->m_GangSktData_p.write(c);
    m_nand_api_p->SetCLE(false);
}

void StdNand::AddrAll(uint8_t a) {
    m_nand_api_p->SetALE(true);
    m_nand_api_p->m_GangSktData_p.write(a);
    m_nand_api_p->SetALE(false);
}

void StdNand::CEHigh() { m_nand_api_p->PinSet(m_pinCE, PIN_HIGH); }
void StdNand::CELow() { m_nand_api_p->PinSet(m_pinCE, PIN_LOW); }

void StdNand::SetCmpData(uint16_t v) {
    m_CmpDataShadow = v;
    m_CmpDataReg.write(v);
}

void StdNand::SetCmpMask(uint16_t v) {
    m_CmpMaskShadow = v;
    m_CmpMaskReg.write(v);
}

uint16_t StdNand::GangRead() { return m_nand_api_p->m_GangSktData_p.read(); }

bool StdNand::TwoCommandRead() const { return (m_parms_p->cmdOptions & 0x11u) != 0; }

// ---------------------------------------------------------------- translation

int StdNand::BlockNumTranslate(uint32_t logical, uint32_t* physical, uint32_t* dieBlocks, uint32_t* dies) {
    const bool inRange =
        m_bb_mgr_p && (logical < m_bb_mgr_p->NumBlocksProgGet() || logical < m_bb_mgr_p->NumBlocksReadGet());
    uint32_t work[4];
    for (int i = 0; i < 4; ++i) {
        work[i] = (physical && !inRange) ? physical[i] : logical;
        dieBlocks[i] = work[i];
        if (physical) physical[i] = work[i];
        if (dies) dies[i] = 0;
    }
    if (physical && inRange) m_bb_mgr_p->BlockNumTranslate(logical, work);

    const bool subtract = (m_parms_p->devOptions & 0x1000u) != 0;
    const uint32_t nDies = DieCount();
    m_NoBlockMask = 0;
    for (int i = 0; i < 4; ++i) {
        if (physical) physical[i] = work[i];
        bool found = false;
        if (work[i] < m_DevBlocks && m_DieInfo_p) {
            for (uint32_t d = 0; d < nDies; ++d) {
                const NandDieInfo& die = m_DieInfo_p[d];
                if (die.firstBlock <= work[i] && work[i] <= die.lastBlock) {
                    if (dies) dies[i] = d;
                    dieBlocks[i] = subtract ? work[i] - die.firstBlock : work[i];
                    found = true;
                    break;
                }
            }
        }
        if (!found) {
            // No block for this DUT: it sits the block out and its address
            // bytes are never taken from the logical number.
            m_NoBlockMask |= 1u << i;
            dieBlocks[i] = 0;
        }
    }
    return 1;
}

bool StdNand::SwitchToDie(uint32_t die, uint32_t* dies) {
    if (DieCount() == 1) return true;
    if (!m_DieInfo_p || die >= DieCount()) return false;
    CEHigh();
    uint32_t mask = 0xFF;
    if (dies) {
        mask = 0;
        for (int i = 0; i < 4; ++i)
            if (dies[i] == die) mask |= 1u << i;
    }
    if (!SetDutsState(mask)) return false;
    m_pinCE = static_cast<PIN_NAME_E>(m_DieInfo_p[die].pinCE);
    CELow();
    m_parms_p->devId = m_DieInfo_p[die].devId;
    return true;
}

bool StdNand::CheckDieExist(uint32_t die, uint32_t* dies) {
    if (DieCount() == 1 || !dies) return true;
    for (int i = 0; i < 4; ++i)
        if (dies[i] == die) return true;
    return false;
}

bool StdNand::TakePartInBlock(uint32_t die, const uint32_t* dies) {
    if (m_NoBlockMask == 0) return true;
    uint32_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        const bool onDie = DieCount() == 1 || !dies || dies[i] == die;
        if (onDie && !(m_NoBlockMask & (1u << i))) mask |= 1u << i;
    }
    if (mask == 0) return false;
    return SetDutsState(mask);
}

// ---------------------------------------------------------------- socket states

bool StdNand::SetDutsState(uint32_t mask) {
    if (m_parms_p->opOptions & 0x20u) m_nand_api_p->m_GangSktData_p.write(0xFF);
    const uint16_t active = ActiveDUTMaskGet();
    int count = static_cast<int>(popcount4(active));
    for (int i = 0; i < 4; ++i) {
        const uint32_t bit = 1u << i;
        const uint16_t socket = static_cast<uint16_t>(4 - i);
        if (!(mask & bit) && (active & bit)) {
            m_flash_api_p->SocketStateSet(kSocketSetAside, socket);
            m_DutsSwitchedOff |= bit;
            --count;
            if (m_bDutSpecificCE) {
                CEHigh();
                CELow();
            }
        } else if ((mask & bit) && !(active & bit) && (m_DutsSwitchedOff & bit)) {
            m_flash_api_p->SocketStateSet(kSocketActive, socket);
            m_DutsSwitchedOff &= ~bit;
            ++count;
            if (m_bDutSpecificCE) CELow();
        }
    }
    return count > 0;
}

void StdNand::DisableAllDutsExcept(int dut, bool taken[4]) {
    for (int i = 0; i < 4; ++i) {
        taken[i] = false;
        if (i == dut) continue;
        const uint16_t socket = static_cast<uint16_t>(4 - i);
        if (m_flash_api_p->SocketStateGet(socket) == kSocketActive) {
            m_flash_api_p->SocketStateSet(kSocketSetAside, socket);
            taken[i] = true;
        }
    }
}

void StdNand::EnableDutsExcept(int dut, const bool taken[4]) {
    for (int i = 0; i < 4; ++i) {
        if (i == dut || !taken[i]) continue;
        m_flash_api_p->SocketStateSet(kSocketActive, static_cast<uint16_t>(4 - i));
    }
}

// ---------------------------------------------------------------- address cycles

void StdNand::AddressCycles(uint32_t column, const uint32_t* dieBlocks, uint32_t page, bool rowOnly) {
    uint32_t row[4];
    for (int i = 0; i < 4; ++i) row[i] = dieBlocks[i] * m_PagesPerBlk + (page & 0xFFFFu);

    // Byte selectors per cycle: 0/1 column low/high, 2/3/4 row bits 0-7/8-15/16-23.
    int sel[5];
    int n = 0;
    switch (m_AleStyle) {
        case 0:
            if (!rowOnly) sel[n++] = 0;
            sel[n++] = 2;
            sel[n++] = 3;
            break;
        case 1:
            if (!rowOnly) sel[n++] = 0;
            sel[n++] = 2;
            sel[n++] = 3;
            sel[n++] = 4;
            break;
        case 2:
        case 4:
            if (!rowOnly) {
                sel[n++] = 0;
                sel[n++] = 1;
            }
            sel[n++] = 2;
            sel[n++] = 3;
            break;
        default:
            if (!rowOnly) {
                sel[n++] = 0;
                sel[n++] = 1;
            }
            sel[n++] = 2;
            sel[n++] = 3;
            sel[n++] = 4;
            break;
    }

    const bool inPlace = (m_parms_p->cmdOptions & 0x100u) != 0;
    for (int c = 0; c < n; ++c) {
        uint16_t bytes[4];
        for (int i = 0; i < 4; ++i) {
            uint32_t v = 0;
            switch (sel[c]) {
                case 0: v = column; break;
                case 1: v = column >> 8; break;
                case 2: v = row[i]; break;
                case 3: v = row[i] >> 8; break;
                default: v = row[i] >> 16; break;
            }
            bytes[i] = static_cast<uint16_t>(v & 0xFFu);
        }
        if (inPlace) {
            board::IrqGuard guard;
            NANDHardwareAPI& hw = *m_nand_api_p;
            for (int i = 0; i < 4; ++i) hw.m_DutData_p[i].write(bytes[i]);
            const uint16_t saved = hw.m_DutDataSel_p.read();
            hw.m_DutDataSel_p.write(0xFFFF);
            hw.SetALE(true);
            hw.m_GangSktData_p.write(0);
            hw.SetALE(false);
            hw.m_DutDataSel_p.write(saved);
            for (int i = 0; i < 4; ++i) hw.m_DutData_p[i].write(0);
        } else {
            m_nand_api_p->AddrWriteSet(bytes);
        }
    }
}

int StdNand::BlkAddSet(uint8_t cmd, bool wait, uint32_t block, const uint32_t* dieBlocks, uint32_t page,
                       uint32_t timeout, bool rowOnly) {
    const uint32_t addr = DeviceAddrCompute(block, page);
    if (BusyWait(static_cast<int>(timeout), AlgorithmTypes::DEV_OP_BBM, addr, true)) return 1;
    if ((m_bResetBeforeProgram && cmd == kCmdProgram) ||
        (m_bResetBeforeRead && (cmd == kCmdRead || cmd == kCmdReadConfirm))) {
        CEHigh();
        CELow();
        Cmd(kCmdReset);
        if (BusyWait(static_cast<int>(m_reset_timeout), AlgorithmTypes::DEV_OP_BBM, 0, true)) return 1;
    }
    // Styles beyond the table send neither command nor address.
    if (m_AleStyle > 7) return 0;
    Cmd(cmd);
    if (m_parms_p->cmdOptions & 0x10000u) {
        CEHigh();
        CELow();
    }
    AddressCycles(0, dieBlocks, page, rowOnly);
    if (wait) {
        if (BusyWait(static_cast<int>(timeout), AlgorithmTypes::DEV_OP_BBM, addr, true)) return 1;
        // Back to data output after the status reads.
        Cmd(cmd);
    }
    return 0;
}

int StdNand::BlkAddSet(uint8_t cmd, bool wait, uint32_t logical, uint32_t page, uint32_t timeout, bool rowOnly) {
    uint32_t physical[4] = {logical, logical, logical, logical};
    uint32_t dieBlocks[4];
    BlockNumTranslate(logical, physical, dieBlocks, nullptr);
    return BlkAddSet(cmd, wait, logical, dieBlocks, page, timeout, rowOnly);
}

int StdNand::PageReadSetup(uint32_t block, const uint32_t* dieBlocks, uint32_t page, uint32_t flags) {
    if (TwoCommandRead()) {
        const auto command = [&]() {
            if (BlkAddSet(kCmdRead, false, block, dieBlocks, page, m_read_timeout, false)) return false;
            Cmd(kCmdReadConfirm);
            return true;
        };
        bool sent;
        if (flags & kReadSetupMaskIrq) {
            // Some parts need the command phase free of interrupts.
            board::IrqGuard guard;
            sent = command();
        } else {
            sent = command();
        }
        if (!sent) return 1;
        if (BusyWait(static_cast<int>(m_read_timeout), AlgorithmTypes::DEV_OP_BBM, DeviceAddrCompute(block, page),
                     true))
            return 2;
        Cmd(kCmdRead);
        if ((m_parms_p->cmdOptions & 0x10u) && !(flags & kReadSetupOneConfirm)) Cmd(kCmdReadConfirm);
        board::spin(10);
        return 0;
    }
    if (BlkAddSet(kCmdRead, true, block, dieBlocks, page, m_read_timeout, false)) return 3;
    return 0;
}

// ---------------------------------------------------------------- ready and reset

int StdNand::BusyWait(int timeout, AlgorithmTypes::DEV_OP_E op, uint32_t address, bool report) {
    SetCmpData(m_ReadyBit);
    SetCmpMask(static_cast<uint16_t>(~m_ReadyBit));
    Cmd(kCmdReadStatus);
    if (timeout <= 0) return 0;
    const bool repeat = (m_parms_p->devOptions & 0x2u) != 0;
    uint16_t answer = 0;
    for (int n = 0; n < timeout; ++n) {
        answer = GangRead();
        if (answer == 0) return 0;
        if (repeat) Cmd(kCmdReadStatus);
        board::spin(10);
    }
    if (report) return MisCompare(op, static_cast<uint8_t>(answer & 0xFF), address, 0) == 0 ? 1 : 0;
    return 0;
}

int StdNand::ResetDie() {
    CEHigh();
    CELow();
    Cmd(kCmdReset);
    if (BusyWait(static_cast<int>(m_reset_timeout), AlgorithmTypes::DEV_OP_BBM, 0, true)) return 1;
    const uint32_t zero[4] = {0, 0, 0, 0};
    if (BlkAddSet(kCmdRead, true, 0, zero, 0, m_read_timeout, false)) return 1;
    CEHigh();
    return 0;
}

int StdNand::ResetDevice() {
    int result = 0;
    for (uint32_t d = 0; d < DieCount() && result == 0; ++d) {
        SwitchToDie(d, nullptr);
        result |= ResetDie();
    }
    SwitchToDie(0, nullptr);
    CEHigh();
    return result;
}

// ---------------------------------------------------------------- page programs

void StdNand::PageProgramGang(const uint8_t* data, uint32_t words) {
    if (m_DataWidth == 8) {
        if (m_parms_p->cmdOptions & 0x10u) {
            board::IrqGuard guard;
            m_nand_api_p->DataWriteBuff8(data, words);
        } else {
            m_nand_api_p->DataWriteBuff8(data, words);
        }
    } else {
        m_nand_api_p->DataWriteBuff16(data, words);
    }
}

void StdNand::PageProgramSet(uint8_t* const data[4], uint32_t words) {
    NANDHardwareAPI& hw = *m_nand_api_p;
    for (uint32_t k = 0; k < words; ++k) {
        for (int i = 0; i < 4; ++i) {
            uint16_t w = 0xFFFF;
            if (data[i]) w = m_DataWidth == 8 ? data[i][k] : load_be16(data[i] + 2 * k);
            hw.m_DutData_p[i].write(w);
        }
        const uint16_t saved = hw.m_DutDataSel_p.read();
        hw.m_DutDataSel_p.write(0xFFFF);
        hw.m_GangSktData_p.write(0);
        hw.m_DutDataSel_p.write(saved);
    }
    for (int i = 0; i < 4; ++i) hw.m_DutData_p[i].write(0);
}

int StdNand::PageProgramDut(int dut, uint32_t block, const uint32_t* dieBlocks, int page, const uint8_t* data,
                            uint32_t words) {
    bool taken[4];
    CEHigh();
    DisableAllDutsExcept(dut, taken);
    CEHigh();
    CELow();
    int result = 0;
    const uint32_t p = static_cast<uint32_t>(page);
    if (BlkAddSet(kCmdProgram, false, block, dieBlocks, p, m_parms_p->busyTimeout, false)) {
        result = 2;
    } else if (m_flash_api_p->SysEvtChk()) {
        result = 1;
    } else {
        PageProgramGang(data, words);
        Cmd(kCmdProgramConfirm);
        board::spin(10);
        BusyWait(static_cast<int>(m_parms_p->busyTimeout), AlgorithmTypes::DEV_OP_PROGRAM,
                 DeviceAddrCompute(block, p), false);
    }
    EnableDutsExcept(dut, taken);
    CEHigh();
    CELow();
    return result;
}

// ---------------------------------------------------------------- ECC, reports, reads

uint8_t StdNand::QueryExpOnChipECCState(int block) {
    uint32_t v = m_bHardwareECC ? 0x0Fu : 0u;
    if (m_bb_mgr_p) v |= static_cast<uint32_t>(m_bb_mgr_p->QueryExpOnChipECCState(block));
    return static_cast<uint8_t>(v);
}

uint8_t StdNand::MisCompare(AlgorithmTypes::DEV_OP_E op, uint8_t dutMask, uint32_t address, uint16_t data) {
    if (dutMask == 0) return m_DutsSwitchedOff ? 1 : 0;
    // The fail status has one entry per DUT; bits 4-7 name the same DUTs.
    theLM_Phapi.SocketFailStatusSet(op, static_cast<uint8_t>(dutMask & 0x0F), address);
    const uint8_t answer = m_flash_api_p->MisCompare(op, dutMask, address, data);
    return m_DutsSwitchedOff ? 1 : answer;
}

void StdNand::GetDutsValue(uint16_t out[4]) {
    for (int i = 0; i < 4; ++i) {
        if (m_DutReadReg[i].value() == 0) m_DutReadReg[i] = m_flash_api_p->HWRegAddrGet(13 + i);
    }
    for (int i = 0; i < 4; ++i) out[i] = bus::Reg16(m_DutReadReg[i]).read();
}
