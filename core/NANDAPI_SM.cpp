// FPGA NAND state machine and Veloquix streaming engine.
#include <cstdio>

#include "core/LM_Phapi.h"
#include "core/NANDAPI.h"
#include "core/include/ByteOrder.h"
#include "platform/board/board.h"

namespace {

const char kFile[] = "NANDAPI";

constexpr uint32_t kCtrlProgram = 0x100;
constexpr uint32_t kCtrlCompare1 = 0x200;
constexpr uint32_t kCtrlCompare0 = 0x400;
constexpr uint32_t kCtrlReset = 0x10000;
constexpr uint32_t kCtrlDataInput = 0x20000;
constexpr uint32_t kCtrlBusy = 0x1;
constexpr uint32_t kCtrlDutTimeout = 0xF0;

constexpr uint32_t kStartBuffer1 = 0x20000000;
constexpr uint32_t kCountInterleaved = 0x20;

constexpr uint32_t kVqSectorsShift = 24;
constexpr uint32_t kVqSectorsMask = 0x3Fu << kVqSectorsShift;
constexpr uint32_t kVqMuxMask = 0xC0000000u;
constexpr uint32_t kVqMuxMode2 = 0x80000000u;
constexpr uint32_t kVqWrap = 0x800000;
constexpr uint32_t kVqHalf = 0x4000;
constexpr uint32_t kVqStart = 0x20000;
constexpr uint32_t kVqBusy = 0x400;

constexpr uint32_t kProgPolls = 1000001;
constexpr uint32_t kVerPolls = 100001;
constexpr uint32_t kLoadPolls = 750001;
// Board-timer reads SM_Clear waits for one count at most (10 ms of bus time);
// a stopped timer must not hang the caller.
constexpr uint32_t kTimerPolls = 100000;

}  // namespace

void NANDHardwareAPI::SetFPGADefaults() {
    m_bInterleavedVerify = false;
    SM_COUNT_REG.write(0);
    m_SM_START_ADDR_REG.write(0);
    m_SM_SW_DATA_REG.write(0);
    m_SM_SW_PIN_REG.write(0);
    m_SM_SW_FLAG_REG.write(0);
    m_SM_START_ADDR_REG.write(0);
    m_SM_PINCFG_REG.write(0);
    SM_Clear();
    if (m_bSpeedUp && m_FPGARevision >= 5) ExtPinEnable(false);
    if (SM_COUNT_REG.read() != 0 || m_SM_START_ADDR_REG.read() != 0 ||
        m_SM_SW_DATA_REG.read() != 0 || m_SM_SW_PIN_REG.read() != 0 ||
        m_SM_SW_FLAG_REG.read() != 0 || m_SM_PINCFG_REG.read() != 0)
        ExceptionThrow(32, __LINE__, kFile, "SetFPGADefaults: Register reset fail");
}

void NANDHardwareAPI::SM_InitNandParameters(const NAND_API_PARMS* p) {
    m_SM_DataMask = 0;
    uint32_t mode = (p->NumAddrBytes & 7) | (p->TwoByteReadCmd != 0 ? 0x10 : 0);
    m_busWidth = static_cast<uint8_t>(p->DataWidth);
    if (p->DataWidth == 8) {
        mode |= 0x300;
        m_SM_DataMask = 0xFF;
        m_SM_Bram2Sel = m_FPGARevision >= 4 ? 0x4000 : 0x1000;
        m_SM_Bram2Ofs = 0x2400;
    } else if (p->DataWidth == 16) {
        mode |= 0x400;
        m_SM_DataMask = 0xFFFF;
        m_SM_Bram2Sel = m_FPGARevision >= 4 ? 0x1000 : 0x800;
        m_SM_Bram2Ofs = 0x1200;
    } else {
        ExceptionThrow(32, __LINE__, kFile, "unsupported data width");
    }

    // Buffer 1 of a revision-3 FPGA lies in the upper half of page buffer 0,
    // just below the address RAM: a longer page would overwrite both.
    const uint32_t pageBytes = (p->PageSize & 0xFFFF) * (p->DataWidth / 8);
    const uint32_t room = IsStreamingFPGA() ? VQ_PAGE_RAM_SIZE / 2
                          : m_FPGARevision >= 4 ? 0x2000u
                                                : 0x1000u;
    if (pageBytes > room)
        ExceptionThrow(32, __LINE__, kFile, "assert failed: page exceeds FPGA page buffer");

    mode |= (p->WaitStates & 7) << 12;
    m_bInterleavedVerify = false;
    SM_COUNT_REG.write(mode);
    m_FPGA_BRAM_p.write(0, 0);
    if (SM_COUNT_REG.read() != mode) ExceptionThrow(32, __LINE__, kFile, "SM_COUNT_REG verify fail");

    const uint32_t start = p->PageSize & 0xFFFF;
    m_SM_START_ADDR_REG.write(start);
    m_FPGA_BRAM_p.write(0, 0);
    if (m_SM_START_ADDR_REG.read() != start)
        ExceptionThrow(32, __LINE__, kFile, "m_SM_START_ADDR_REG verify fail");

    const uint32_t startNow = m_SM_START_ADDR_REG.read();
    const uint32_t modeNow = SM_COUNT_REG.read();
    kv_printf("NandAPI params: PageSize=%d\tNumAddrBytes=%d\tTwoByteReadCmd=%d\tWaitStates=%d\n",
              static_cast<int>(startNow & 0xFFFF), static_cast<int>(modeNow & 7),
              static_cast<int>((modeNow >> 4) & 1), static_cast<int>((modeNow >> 12) & 7));

    if (IsAcceleratedFPGA() && m_FPGARevision >= 6) {
        m_SM_BUSYWAIT_REG.write(p->uSdelayBusyPoll * 48);
        kv_printf("*m_SM_BUSYWAIT_REG = #%d(clks at 48Mhz)\n",
                  static_cast<int>(m_SM_BUSYWAIT_REG.read()));
    } else if (p->uSdelayBusyPoll != 0) {
        kv_printf("*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = "
                  "#%d!!!!!\n",
                  static_cast<int>(p->uSdelayBusyPoll));
    }
}

void NANDHardwareAPI::SM_Clear() {
    m_SM_CTRL_REG.set(kCtrlReset);
    bus::Reg16 timer{bus::BusAddr(board::kTimerAddr)};
    const uint16_t t0 = timer.read();
    for (uint32_t i = 0; i < kTimerPolls; ++i)
        if (static_cast<uint16_t>(timer.read() - t0) != 0) break;
    m_SM_CTRL_REG.write(0);
    m_SM_START_ADDR_REG.write(0);
    if (m_SM_CTRL_REG.read() & kCtrlBusy) ExceptionThrow(32, __LINE__, kFile, "Clear: SM busy fail");
    if (m_SM_CTRL_REG.read() != 0) ExceptionThrow(32, __LINE__, kFile, "Clear: SM reset failed");
    if (SM_COMP_Q_REG.read() != 0)
        ExceptionThrow(32, __LINE__, kFile, "Clear: Compare result reset failed");
    if (m_SM_BITERR_REG.read() != 0)
        ExceptionThrow(32, __LINE__, kFile, "Clear: BitError result reset failed");
}

void NANDHardwareAPI::SM_SetNandAddr(const uint32_t addr[5], bool set1) {
    const uint32_t base = set1 ? 8 : 0;
    for (uint32_t i = 0; i < 5; ++i) m_SM_ADDR_RAM_p.write(base + i, addr[i]);
}

void NANDHardwareAPI::SM_SetInterleavedVerify(bool on) {
    m_bInterleavedVerify = on;
    if (on)
        SM_COUNT_REG.set(kCountInterleaved);
    else
        SM_COUNT_REG.clear(kCountInterleaved);
}

void NANDHardwareAPI::SM_SetSwitchMask(int mux, int input) {
    m_SM_SW_DATA_REG.write(m_SM_DataMask);
    m_SM_SW_PIN_REG.write(m_SM_PinBits);
    m_SM_SW_FLAG_REG.write(m_SM_PinFlags);
    VQ_DataInputSel(input);
    VQ_SetBRAM_Mux(mux);
}

void NANDHardwareAPI::SM_ResetSwitchMask() {
    m_SM_SW_DATA_REG.write(0);
    m_SM_SW_PIN_REG.write(0);
    m_SM_SW_FLAG_REG.write(0);
    VQ_DataInputSel(0);
    VQ_SetBRAM_Mux(0);
}

void NANDHardwareAPI::CopyData2BRAM(const uint8_t* buf, bool buffer1, uint32_t bytes) {
    bus::Ram32* dest = &m_FPGA_BRAM_p;
    uint32_t first = 0;
    if (buffer1) {
        if (m_FPGARevision >= 4 || IsStreamingFPGA())
            dest = &m_FPGA_BRAM3_p;
        else
            first = 0x1000 / 4;
    }
    // Whole words from the source, then the tail padded with 0xFF: the
    // source holds only `bytes` bytes.
    uint32_t words = bytes / 4;
    const uint32_t tail = bytes % 4;
    const uint32_t room = dest->words() - first;
    if (words > room) words = room;
    for (uint32_t k = 0; k < words; ++k) dest->write(first + k, load_be32(buf + 4 * k));
    if (tail != 0 && words < room) {
        uint8_t last[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        for (uint32_t t = 0; t < tail; ++t) last[t] = buf[4 * words + t];
        dest->write(first + words, load_be32(last));
    }
}

void NANDHardwareAPI::SM_DataWriteBuff8(uint32_t words, bool buffer1) {
    uint32_t v = words & 0xFFFF;
    if (buffer1) v |= kStartBuffer1 | (m_SM_Bram2Sel << 16);
    m_SM_START_ADDR_REG.write(v);
    if (IsStreamingFPGA()) m_VQ_BRAM_OFS_REG.write(buffer1 ? m_SM_Bram2Ofs : 0);
    m_SM_CTRL_REG.set(kCtrlProgram);
}

int NANDHardwareAPI::SM_DataCompareBuff8(uint32_t words, bool buffer1, bool mode1) {
    uint32_t v = words & 0xFFFF;
    if (buffer1) v |= kStartBuffer1 | (m_SM_Bram2Sel << 16);
    m_SM_START_ADDR_REG.write(v);
    if (IsStreamingFPGA()) m_VQ_BRAM_OFS_REG.write(buffer1 ? m_SM_Bram2Ofs : 0);
    m_SM_CTRL_REG.set(mode1 ? kCtrlCompare1 : kCtrlCompare0);
    return 0;
}

uint8_t NANDHardwareAPI::SM_ProgData_GetResult() {
    uint32_t v = 0;
    for (uint32_t i = 0; i < kProgPolls; ++i) {
        v = m_SM_CTRL_REG.read() & 0xFF;
        if (v == 0) break;
    }
    // The reset of the failure path clears the verify half's results, and
    // the DUTs that did not fail still have theirs.
    if (m_bInterleavedVerify) {
        m_SM_LastCompQ = SM_COMP_Q_REG.read();
        m_SM_LastBitErr = m_SM_BITERR_REG.read();
    }
    if (v == 0) return 0;
    uint8_t result;
    if (v & kCtrlBusy) {
        kv_printf("ProgData_GetResult: SM timeout\n");
        result = 0xFF;
    } else if (v & kCtrlDutTimeout) {
        const uint32_t m = (v & kCtrlDutTimeout) >> 4;
        kv_printf("ProgData_GetResult: DUT timeout, mask 0x%X\n", m);
        result = static_cast<uint8_t>(m | m << 4);
    } else {
        kv_printf("ProgData_GetResult: unexpected failure \n");
        result = 0xFF;
    }
    m_SM_CTRL_REG.set(kCtrlReset);
    m_SM_CTRL_REG.clear(kCtrlReset);
    return result;
}

uint8_t NANDHardwareAPI::SM_VerData_GetResult() {
    uint32_t v = 0;
    for (uint32_t i = 0; i < kVerPolls; ++i) {
        v = m_SM_CTRL_REG.read() & 0xFF;
        if (v == 0) break;
    }
    uint32_t result = 0;
    if (v != 0) {
        if (v & kCtrlBusy) {
            kv_printf("VerData_GetResult: SM timeout\n");
            result = 0xFF;
        } else if (v & kCtrlDutTimeout) {
            const uint32_t m = (v & kCtrlDutTimeout) >> 4;
            kv_printf("VerData_GetResult: DUT timeout, mask 0x%X\n", m);
            result = m | m << 4;
        } else {
            kv_printf("VerData_GetResult: unexpected failure \n");
            result = 0xFF;
        }
    }
    const uint32_t compq = SM_COMP_Q_REG.read();
    result |= compq;
    if (v != 0) {
        m_SM_CTRL_REG.set(kCtrlReset);
        m_SM_CTRL_REG.clear(kCtrlReset);
    }
    if (result > 0xFF) {
        kv_printf("VerData_GetResult: SM_COMP_Q_REG return 0x%X\n", compq);
        ExceptionThrow(32, __LINE__, kFile, "VerData_GetResult: invalid SM_COMP_Q_REG");
    }
    return static_cast<uint8_t>(result);
}

// ---------------------------------------------------------------- streaming

void NANDHardwareAPI::VQ_StartOp(AlgorithmTypes::DEV_OP_E op, uint32_t words, uint32_t bramAddr,
                                 bool mode1, bool setLength, bool buffer1) {
    if (m_SM_CTRL_REG.read() & kCtrlBusy) ExceptionThrow(32, __LINE__, kFile, "VQ_StartOp: SM is busy!");
    const bool x16 = m_busWidth == 16;
    if (setLength) {
        const uint32_t len = x16 ? words * 2 : words;
        m_VQ_LEN1_REG.write(len);
        m_VQ_LEN2_REG.write(len);
    }
    m_SM_START_ADDR_REG.write((words & 0xFFFF) | (buffer1 ? kStartBuffer1 : 0));
    const uint32_t ofs = bramAddr % VQ_PAGE_RAM_SIZE;
    m_VQ_BRAM_OFS_REG.write(x16 ? ofs / 2 : ofs);
    if (op == AlgorithmTypes::DEV_OP_PROGRAM)
        m_SM_CTRL_REG.set(kCtrlProgram);
    else if (op == AlgorithmTypes::DEV_OP_VERIFY || op == AlgorithmTypes::DEV_OP_BLANKCHECK)
        m_SM_CTRL_REG.set(mode1 ? kCtrlCompare1 : kCtrlCompare0);
}

void NANDHardwareAPI::SD_MassStorageLoad(int sectors) {
    uint32_t v = m_VQ_CTRL_REG.read();
    if (v & kVqBusy) ExceptionThrow(553, __LINE__, kFile, nullptr);
    v = (v & ~kVqSectorsMask) | ((static_cast<uint32_t>(sectors - 1) << kVqSectorsShift) & kVqSectorsMask);
    m_VQ_CTRL_REG.write(v | kVqStart);
}

void NANDHardwareAPI::SD_MassStorageLoad(bool half) {
    uint32_t v = m_VQ_CTRL_REG.read();
    if (half)
        v |= kVqHalf;
    else
        v &= ~kVqHalf;
    m_VQ_CTRL_REG.write(v | kVqStart);
}

void NANDHardwareAPI::SD_MassStorageSetNumPages(int n) {
    const uint32_t v = m_VQ_CTRL_REG.read();
    m_VQ_CTRL_REG.write((v & ~kVqSectorsMask) |
                        ((static_cast<uint32_t>(n - 1) << kVqSectorsShift) & kVqSectorsMask));
}

void NANDHardwareAPI::SD_MassStorageWaitDone() {
    uint32_t v = 0;
    bool idle = false;
    for (uint32_t i = 0; i < kLoadPolls; ++i) {
        v = m_VQ_CTRL_REG.read();
        if ((v & kVqBusy) == 0) {
            idle = true;
            break;
        }
    }
    if (!idle) ExceptionThrow(553, __LINE__, kFile, nullptr);
    if (v & 0x800) ExceptionThrow(553, __LINE__, kFile, nullptr);
    if (v & 0x1000) ExceptionThrow(553, __LINE__, kFile, nullptr);
    if (v & 0x2000) ExceptionThrow(553, __LINE__, kFile, nullptr);
}

void NANDHardwareAPI::VQ_MassStorageSetBRAMAddr(uint32_t addr) {
    char text[32];
    if (m_VQ_CTRL_REG.read() & kVqBusy) ExceptionThrow(553, __LINE__, kFile, "SM_BUSY\n");
    const uint32_t want = 2 * addr;
    m_VQ_BRAM_ADDR_REG.write(want);
    for (int i = 0; i < 10; ++i) {
        if (m_VQ_CTRL_REG.read() & kVqBusy) {
            std::snprintf(text, sizeof text, "SM_BUSY: i=%03d\n", i);
            ExceptionThrow(553, __LINE__, kFile, text);
        }
    }
    for (int i = 0; i < 10000; ++i) {
        // Bits 0-2 of the read-back are undefined.
        if ((m_VQ_BRAM_ADDR_REG.read() & ~7u) != want) {
            std::snprintf(text, sizeof text, "i=%03d\n", i);
            ExceptionThrow(553, __LINE__, kFile, text);
        }
    }
}

void NANDHardwareAPI::VQ_MassStorageSetAddrWrapMode(int on) {
    if (on)
        m_VQ_CTRL_REG.set(kVqWrap);
    else
        m_VQ_CTRL_REG.clear(kVqWrap);
}

int NANDHardwareAPI::VQ_MassStorageGetCurrentBRAMBuffer() {
    return (m_VQ_CTRL_REG.read() & kVqHalf) != 0 ? 1 : 0;
}

void NANDHardwareAPI::VQ_SetBRAM_Mux(int mode) {
    if (mode != 0 && mode != 2) ExceptionThrow(32, __LINE__, kFile, "assert failed: false");
    uint32_t v = m_VQ_CTRL_REG.read() & ~kVqMuxMask;
    if (mode == 2) v |= kVqMuxMode2;
    m_VQ_CTRL_REG.write(v);
}

void NANDHardwareAPI::VQ_DataInputSel(int input) {
    if (input == 0)
        m_SM_CTRL_REG.clear(kCtrlDataInput);
    else if (input == 1)
        m_SM_CTRL_REG.set(kCtrlDataInput);
    else
        ExceptionThrow(32, __LINE__, kFile, "assert failed: false");
}

void NANDHardwareAPI::VQ_CopyBRAMBuffer(uint8_t* dest, uint32_t bytes, uint32_t byteAddr,
                                        bool setLength) {
    if (bytes % 4 != 0) ExceptionThrow(32, __LINE__, kFile, "assert failed: (nBytes%4)==0");
    if (byteAddr % 4 != 0) ExceptionThrow(32, __LINE__, kFile, "assert failed: (byte_addr%4)==0");
    if (setLength) {
        m_VQ_LEN1_REG.write(bytes);
        m_VQ_LEN2_REG.write(bytes);
    }
    for (uint32_t k = 0; k < bytes / 4; ++k) {
        store_be32(dest + 4 * k, m_VQ_StreamBuf_p.read((byteAddr % VQ_PAGE_RAM_SIZE) / 4));
        byteAddr += 4;
    }
}

void NANDHardwareAPI::VQ_Reset() {
    VQ_MassStorageSetAddrWrapMode(0);
    SM_ResetSwitchMask();
    SD_MassStorageSetNumPages(16);
}
