// Register-bus and block-RAM self-tests of the FPGAs with a NAND state machine.
#include <cstdio>
#include <cstdlib>

#include "core/LM_Phapi.h"
#include "core/NANDAPI.h"
#include "core/include/ByteOrder.h"

namespace {

const char kFile[] = "NANDAPI";

// Moving patterns; they keep counting across runs so a later Initialize of
// the same module life writes other values.
uint16_t s_RegTestPattern[11] = {0x1234, 0x0000, 0xFFFF, 0x5555, 0xAA55, 0x55AA,
                                 0x00FF, 0xFF00, 0xABCD, 0xDEAD, 0xBEEF};

constexpr int kRegIterations = 1000;
constexpr int kRegsUnderTest = 7;
constexpr int kRegPasses = 4;

constexpr uint32_t kBramTestWords = VQ_PAGE_RAM_SIZE / 4;  // 4608
constexpr uint32_t kPageBufWords = 2048;
constexpr uint32_t kAddrRamWords = 16;
constexpr uint32_t kAddrPasses = 1000;
constexpr uint32_t kDataPasses = 100;

const uint32_t kBramPattern[8] = {0x12345678, 0x00000000, 0xFFFFFFFF, 0x55555555,
                                  0xAAAAAAAA, 0x55AA55AA, 0x00FF00FF, 0xFF00FF00};

uint32_t word_at(const uint8_t* buf, uint32_t j) { return load_be32(buf + 4 * j); }

// Whether ram[0..n) holds buf words from..from+n.
bool ram_matches(const bus::Ram32& ram, const uint8_t* buf, uint32_t from, uint32_t n) {
    for (uint32_t j = 0; j < n; ++j)
        if (ram.read(j) != word_at(buf, from + j)) return false;
    return true;
}

void copy_to_ram(bus::Ram32& ram, const uint8_t* buf, uint32_t from, uint32_t n) {
    for (uint32_t j = 0; j < n; ++j) ram.write(j, word_at(buf, from + j));
}

void clear_ram(bus::Ram32& ram, uint32_t n) {
    for (uint32_t j = 0; j < n; ++j) ram.write(j, 0);
}

}  // namespace

void NANDHardwareAPI::FPGARegisterTest() {
    kv_printf("FPGARegisterTest\n");
    bus::Reg16* regs[kRegsUnderTest] = {&m_CompareData_p, &m_DutData_p[0], &m_DutData_p[1],
                                        &m_DutData_p[2],  &m_DutData_p[3], &m_DutDataSel_p,
                                        &m_PinCfg2_p};
    uint16_t saved[kRegsUnderTest];
    for (int j = 0; j < kRegsUnderTest; ++j) saved[j] = regs[j]->read();

    int code = 0;
    for (int it = 0; it < kRegIterations; ++it) {
        for (int k = 0; k < kRegPasses; ++k) {
            for (int j = 0; j < kRegsUnderTest; ++j) regs[j]->write(s_RegTestPattern[k + j]);
            for (int j = 0; j < kRegsUnderTest; ++j) {
                uint16_t got = regs[j]->read();
                uint16_t want = s_RegTestPattern[k + j];
                // Resource 9 implements its low byte only.
                if (j == kRegsUnderTest - 1) {
                    got &= 0xFF;
                    want &= 0xFF;
                }
                if (got != want) code = j + 1;
            }
        }
        for (uint16_t& p : s_RegTestPattern) p = static_cast<uint16_t>(p + 1);
    }

    for (int j = 0; j < kRegsUnderTest; ++j) regs[j]->write(saved[j]);

    if (code != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "FPGARegisterTest failed - code %d\n", code);
        ExcErrorMsg(32, __LINE__, kFile, text);
    }
    FPGATest_BRAM();
}

void NANDHardwareAPI::FPGATest_BRAM() {
    kv_printf("FPGATest_BRAM\n");
    uint8_t* buf = static_cast<uint8_t*>(m_api_p->MemAlloc(kBramTestWords * 4));
    // Refused before any RAM is touched; the test is never skipped.
    if (buf == nullptr) ExcErrorMsg(553, __LINE__, kFile, "No Enough Memory!");
    for (uint32_t j = 0; j < kBramTestWords; ++j) store_be32(buf + 4 * j, kBramPattern[j % 8]);

    const bool vq = IsStreamingFPGA();
    const bool pb1 = !vq && m_FPGARevision >= 4;
    int code = 0;

    for (uint32_t s = 0; s < kAddrPasses && code == 0; ++s) {
        if (vq) {
            for (uint32_t j = 0; j < kBramTestWords; ++j) m_FPGA_BRAM_p.write(j, j * s);
            for (uint32_t j = 0; j < kBramTestWords; ++j)
                if (m_FPGA_BRAM_p.read(j) != j * s) {
                    code = 2;
                    break;
                }
        } else {
            for (uint32_t j = 0; j < kPageBufWords; ++j) m_FPGA_BRAM_p.write(j, j * s);
            if (pb1)
                for (uint32_t j = 0; j < kPageBufWords; ++j) m_FPGA_BRAM3_p.write(j, j * (s + 1));
            for (uint32_t j = 0; j < kPageBufWords; ++j)
                if (m_FPGA_BRAM_p.read(j) != j * s) {
                    code = 1;
                    break;
                }
            if (pb1 && code == 0)
                for (uint32_t j = 0; j < kPageBufWords; ++j)
                    if (m_FPGA_BRAM3_p.read(j) != j * (s + 1)) {
                        code = 2;
                        break;
                    }
        }
    }

    for (uint32_t pass = 0; pass < kDataPasses && code == 0; ++pass) {
        if (vq) {
            copy_to_ram(m_FPGA_BRAM_p, buf, 0, kBramTestWords);
            if (!ram_matches(m_FPGA_BRAM_p, buf, 0, kBramTestWords)) code = 3;
        } else {
            copy_to_ram(m_FPGA_BRAM_p, buf, 0, kPageBufWords);
            copy_to_ram(m_SM_ADDR_RAM_p, buf, 0, kAddrRamWords);
            if (pb1) copy_to_ram(m_FPGA_BRAM3_p, buf, kPageBufWords, kPageBufWords);
            if (!ram_matches(m_FPGA_BRAM_p, buf, 0, kPageBufWords)) code = 50;
            if (code == 0 && !ram_matches(m_SM_ADDR_RAM_p, buf, 0, kAddrRamWords)) code = 51;
            if (code == 0 && pb1 && !ram_matches(m_FPGA_BRAM3_p, buf, kPageBufWords, kPageBufWords))
                code = 52;
        }
        // Fresh data for the next pass, over the whole buffer.
        for (uint32_t j = 0; j < kBramTestWords; ++j)
            store_be32(buf + 4 * j, word_at(buf, j) + static_cast<uint32_t>(std::rand()));
    }

    clear_ram(m_FPGA_BRAM_p, vq ? kBramTestWords : kPageBufWords);
    clear_ram(m_SM_ADDR_RAM_p, kAddrRamWords);
    if (pb1) clear_ram(m_FPGA_BRAM3_p, kPageBufWords);
    m_api_p->MemFree(buf);

    if (code != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "Reset to solve: BRAM failed - code %d", code);
        ExcErrorMsg(32, __LINE__, kFile, text);
    }
}
