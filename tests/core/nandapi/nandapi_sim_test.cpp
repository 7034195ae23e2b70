// NANDHardwareAPI on the FPGA controller model with four simulated devices and
// the replacement host: FPGA kinds, self-tests under injected faults, and
// pages programmed and compared through the processor primitives and the
// state machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/NANDAPI.h"
#include "nandapi_sim.h"
#include "platform/board/board.h"
#include "platform/board/busmap.h"
#include "platform/ose/shell.h"

using sim::Bench;
using sim::kPageBytes;

namespace {

bool has_debug_line(const std::string& text) {
    ose::debug_flush();
    for (const ose::DebugLine& l : ose::debug_lines())
        if (l.text == text) return true;
    return false;
}

void compare_mask(Bench& b, uint16_t mask) { bus::Reg16(b.host.CompareMaskRegAddrGet()).write(mask); }

const uint32_t kSame[4] = {5, 5, 5, 5};

}  // namespace

// ---------------------------------------------------------------- kinds

struct KindCase {
    uint16_t version;
    uint8_t revision;
    const char* second_line;  // event-log line after the version line, or null
    uint32_t error;
    const char* error_text;
    bool speedUp, vq, dutCE;
};

class InitializeKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(InitializeKind, EventLogErrorFlagsAndSelfTest) {
    const KindCase& c = GetParam();
    Bench b(c.version, c.revision);
    const FlashProgError err = b.make();

    char first[80];
    std::snprintf(first, sizeof first, "FPGA version (0x%X; revision %d)\n", c.version, c.revision);
    std::vector<std::string> want{first};
    if (c.second_line) want.push_back(c.second_line);
    EXPECT_EQ(b.host.event_log().entries(), want);
    EXPECT_EQ(err.code, c.error);
    if (c.error != 0) {
        EXPECT_EQ(err.text, c.error_text);
        EXPECT_EQ(err.file, "NANDAPI");
    }
    if (c.error == 32) {
        EXPECT_TRUE(has_debug_line(c.error_text));
    }
    EXPECT_EQ(b.api->SpeedUpInstalled(), c.speedUp);
    EXPECT_EQ(b.api->IsVQSupported(), c.vq);
    EXPECT_EQ(b.api->IsDUTSpecificCESupported(), c.dutCE);
    // The block-RAM test's work buffer is the one host allocation: the
    // self-tests ran exactly when the state machine was accepted.
    EXPECT_EQ(b.host.calls("MemAlloc"), c.speedUp ? 1u : 0u);
    EXPECT_EQ(b.host.memory().live_blocks().size(), 0u);
    EXPECT_EQ(b.counted(), 0u) << b.ctl.diag().counted_text();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, InitializeKind,
    ::testing::Values(
        KindCase{0x0007, 0,
                 "I expect to see a standard FPGA version 8 or higher, but this is version 0x7\n",
                 553, "wrong FPGA version", false, false, false},
        KindCase{0x0008, 0, "Using standard FPGA (0x8)\n", 0, nullptr, false, false, false},
        KindCase{0xF019, 0, "Using Nandx16 TSOP FPGA (0xF019)\n", 0, nullptr, false, false, false},
        KindCase{0xF110, 2, "Using Nand accelerated FPGA (0xF110; revision 2)\n", 32,
                 "obsolete FPGA revision 0x2", false, false, false},
        KindCase{0xF110, 3, "Using Nand accelerated FPGA (0xF110; revision 3)\n", 0, nullptr, true,
                 false, false},
        KindCase{0xF111, 5, "Using Nand accelerated FPGA (0xF111; revision 5)\n", 0, nullptr, true,
                 false, true},
        // A refused streaming FPGA keeps no state machine switched on.
        KindCase{0xF112, 1, "Using Nand-VQ FPGA (0xF112; revision 1)\n", 32,
                 "obsolete FPGA revision 0x1", false, false, false},
        KindCase{0xF112, 2, "Using Nand-VQ FPGA (0xF112; revision 2)\n", 0, nullptr, true, true,
                 false},
        KindCase{0xF200, 0, nullptr, 0, nullptr, false, false, false}));

// ---------------------------------------------------------------- self-tests under faults

struct SelfTestFault {
    uint16_t version;
    uint8_t revision;
    const char* hook;
    const char* text;  // null: passes
};

class SelfTestUnderFault : public ::testing::TestWithParam<SelfTestFault> {};

TEST_P(SelfTestUnderFault, CodeAndTextRegistersRestoredMemoryCleared) {
    const SelfTestFault& c = GetParam();
    Bench b(c.version, c.revision);
    bus::poke(bus::BusAddr(0xFA800018), 2, 0x1357);  // per-DUT data 2 before the test
    b.ctl.add_hook(fpga::parse_fpga_hook(c.hook));
    const FlashProgError err = b.make();
    if (c.text == nullptr) {
        EXPECT_EQ(err.code, 0u) << err.text;
    } else {
        EXPECT_EQ(err.code, 32u);
        EXPECT_EQ(err.text, c.text);
        EXPECT_EQ(err.file, "NANDAPI");
    }
    // The saved value comes back (a stuck bit of that register aside).
    EXPECT_EQ(bus::peek(bus::BusAddr(0xFA800018), 2) | 0x8, 0x1357u | 0x8);
    for (fpga::Ram r : {fpga::Ram::PageBuf0, fpga::Ram::AddrRam, fpga::Ram::PageBuf1, fpga::Ram::VqPageRam}) {
        const uint8_t* m = b.ctl.ram_bytes(r);
        const uint32_t n = b.ctl.ram_size(r);
        EXPECT_TRUE(std::all_of(m, m + n, [](uint8_t x) { return x == 0; })) << static_cast<int>(r);
    }
    EXPECT_EQ(b.host.memory().live_blocks().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SelfTestUnderFault,
    ::testing::Values(
        SelfTestFault{0xF111, 4, "fpga:reg-stuck:compare-data:3:0", "FPGARegisterTest failed - code 1\n"},
        SelfTestFault{0xF111, 4, "fpga:reg-stuck:dut-data2:3:1", "FPGARegisterTest failed - code 4\n"},
        SelfTestFault{0xF111, 4, "fpga:reg-stuck:data-select:3:0", "FPGARegisterTest failed - code 6\n"},
        SelfTestFault{0xF111, 4, "fpga:reg-stuck:reg9:3:1", "FPGARegisterTest failed - code 7\n"},
        SelfTestFault{0xF111, 4, "fpga:reg-stuck:reg9:12:1", nullptr},  // compared in its low byte only
        SelfTestFault{0xF111, 4, "fpga:ram-bad:pb0:100:1:1", "Reset to solve: BRAM failed - code 1"},
        SelfTestFault{0xF111, 4, "fpga:ram-bad:pb1:100:1:1", "Reset to solve: BRAM failed - code 2"},
        SelfTestFault{0xF110, 3, "fpga:ram-bad:pb1:100:1:1", nullptr},  // revision 3 has no buffer 1
        SelfTestFault{0xF111, 4, "fpga:ram-bad:pb0:0:0x20:0", "Reset to solve: BRAM failed - code 50"},
        SelfTestFault{0xF111, 4, "fpga:ram-bad:addr:3:1:0", "Reset to solve: BRAM failed - code 51"},
        SelfTestFault{0xF111, 4, "fpga:ram-bad:pb1:0:0x20:0", "Reset to solve: BRAM failed - code 52"},
        SelfTestFault{0xF112, 2, "fpga:ram-bad:vqram:4600:1:1", "Reset to solve: BRAM failed - code 2"},
        SelfTestFault{0xF112, 2, "fpga:ram-bad:vqram:0:0x20:0", "Reset to solve: BRAM failed - code 3"},
        SelfTestFault{0xF112, 2, "fpga:ram-bad:addr:3:1:0", nullptr}));

// ---------------------------------------------------------------- processor path

class ProcessorPath : public ::testing::TestWithParam<uint16_t> {};

TEST_P(ProcessorPath, OnePageOnFourSocketsProgrammedReadBackAndCompared) {
    const uint16_t version = GetParam();
    Bench b(version, version == 0xF111 ? 6 : 0);
    ASSERT_EQ(b.make().code, 0u);
    b.bring_up();
    const std::vector<uint8_t> page = sim::pattern_page(7);
    b.program_page(kSame, 3, page.data());
    ASSERT_EQ(b.wait_ready(500), 0);
    EXPECT_EQ(b.prog_status(), 0);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(b.device_page(d, 5, 3), page) << "DUT " << d;

    b.read_setup(kSame, 3);
    compare_mask(b, 0xFF00);
    EXPECT_EQ(b.api->DataCompareBuff8(page.data(), kPageBytes), 0);
    // Each DUT drove the last byte into its read-back register.
    for (int d = 0; d < 4; ++d) EXPECT_EQ(b.api->m_DutRead_p[d].read(), page.back());

    std::vector<uint8_t> other = page;
    other[100] ^= 0x01;
    b.read_setup(kSame, 3);
    compare_mask(b, 0xFF00);
    EXPECT_EQ(b.api->DataCompareBuff8(other.data(), kPageBytes), 0xF);
    EXPECT_EQ(b.counted(), 0u) << b.ctl.diag().counted_text();
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProcessorPath, ::testing::Values(uint16_t{0x0010}, uint16_t{0xF111}));

TEST(ProcessorPath, AddrWriteSetGivesEachDutItsOwnBlock) {
    Bench b(0x0010, 0);
    ASSERT_EQ(b.make().code, 0u);
    b.bring_up();
    const uint32_t blocks[4] = {0x10, 0x123, 0x2A0, 0x3FF};
    const std::vector<uint8_t> page = sim::pattern_page(3);
    b.program_page(blocks, 9, page.data());
    ASSERT_EQ(b.wait_ready(500), 0);
    for (int d = 0; d < 4; ++d) {
        EXPECT_EQ(b.device_page(d, blocks[d], 9), page) << "DUT " << d;
        for (int o = 0; o < 4; ++o)
            if (o != d) {
                EXPECT_FALSE(b.devs.dut(d).block_allocated(blocks[o]) &&
                             b.device_page(d, blocks[o], 9) == page);
            }
    }
    EXPECT_EQ(b.counted(), 0u) << b.ctl.diag().counted_text();
}

TEST(ProcessorPath, BitErrorCountingPerDut) {
    Bench b(0x0010, 0);
    ASSERT_EQ(b.make().code, 0u);
    b.bring_up();
    const std::vector<uint8_t> page = sim::pattern_page(11);
    b.program_page(kSame, 0, page.data());
    ASSERT_EQ(b.wait_ready(500), 0);
    // Stored differences: DUT 1 two bits at byte 10, two at 20, eight at 25;
    // DUT 2 one bit at byte 5 and one at 7.
    std::vector<uint8_t> d1 = page, d2 = page;
    d1[10] ^= 0x03;
    d1[20] ^= 0x30;
    d1[25] ^= 0xFF;
    d2[5] ^= 0x01;
    d2[7] ^= 0x80;
    b.devs.dut(1).write_page_raw(5, 0, d1.data());
    b.devs.dut(2).write_page_raw(5, 0, d2.data());

    b.read_setup(kSame, 0);
    compare_mask(b, 0xFF00);
    uint32_t out[4] = {0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF};
    EXPECT_EQ(b.api->DataCompareBuff8(page.data(), kPageBytes, 3, out), 0x2);
    EXPECT_EQ(out[1], 20u | 4u << 24);
    // Within the allowance: the count and the last differing byte; clean: 0.
    EXPECT_EQ(out[2], 7u | 2u << 24);
    EXPECT_EQ(out[0], 0u);
    EXPECT_EQ(out[3], 0u);
    EXPECT_EQ(b.counted(), 0u) << b.ctl.diag().counted_text();
}

TEST(ProcessorPath, DutSpecificCEReachesOnlyTheActiveDuts) {
    Bench b(0xF111, 5);
    ASSERT_EQ(b.make(true).code, 0u);
    b.host.PinLevelSet(static_cast<PIN_NAME_E>(12), PIN_LOW, 0, 0);
    b.host.Supply1LevelSet(180, false);
    b.host.Supply2LevelSet(800, false);
    b.host.Supply3LevelSet(170, true);
    b.host.EnableDrivers(true);
    b.host.PinLevelSet(static_cast<PIN_NAME_E>(12), PIN_HIGH, 0, 0);
    NAND_API_PARMS p{kPageBytes, 4, 8, 0, 1, 0};
    b.api->SetFPGADefaults();
    b.api->SM_InitNandParameters(&p);
    b.api->InitPins(static_cast<PIN_NAME_E>(8), static_cast<PIN_NAME_E>(166),
                    static_cast<PIN_NAME_E>(167), static_cast<PIN_NAME_E>(165),
                    static_cast<PIN_NAME_E>(164));
    b.host.SocketStateSet(kSocketSetAside, 3);  // DUT 1
    b.host.SocketStateSet(kSocketSetAside, 1);  // DUT 3
    b.api->PinSet(static_cast<PIN_NAME_E>(8), PIN_LOW);
    EXPECT_EQ(b.ctl.peek_reg(0x40) & 0xFu, 0xAu);  // CE# low on DUTs 0 and 2 only
    b.cmd(0xFF);
    ASSERT_EQ(b.wait_ready(), 0);
    const std::vector<uint8_t> page = sim::pattern_page(5);
    b.program_page(kSame, 1, page.data());
    ASSERT_EQ(b.wait_ready(500), 0);
    EXPECT_EQ(b.prog_status(), 0);
    for (int d = 0; d < 4; ++d) {
        if (d == 0 || d == 2) {
            EXPECT_EQ(b.device_page(d, 5, 1), page) << "DUT " << d;
        } else {
            EXPECT_FALSE(b.devs.dut(d).block_allocated(5) && b.device_page(d, 5, 1) == page) << "DUT " << d;
        }
    }
    EXPECT_EQ(b.counted(), 0u) << b.ctl.diag().counted_text();
}

// ---------------------------------------------------------------- state machine

struct SmKind {
    uint16_t version;
    uint8_t revision;
};

class StateMachinePath : public ::testing::TestWithParam<SmKind> {};

TEST_P(StateMachinePath, PagesFromBothBuffersProgrammedAndCompared) {
    const SmKind& k = GetParam();
    Bench b(k.version, k.revision);
    ASSERT_EQ(b.make().code, 0u);
    b.bring_up();
    NANDHardwareAPI& api = *b.api;
    const std::vector<uint8_t> pages[2] = {sim::pattern_page(21), sim::pattern_page(22)};

    api.SM_Clear();
    api.SM_SetSwitchMask(2, 1);
    compare_mask(b, 0xFF00);
    for (uint32_t p = 0; p < 2; ++p) {
        const bool t = p == 1;
        uint32_t a[5];
        b.sm_addr(5, 10 + p, a);
        api.SM_SetNandAddr(a, t);
        api.CopyData2BRAM(pages[p].data(), t, kPageBytes);
        if (p == 1) {
            ASSERT_EQ(api.SM_ProgData_GetResult(), 0);  // page 0, overlapped with the copy
        }
        api.SM_DataWriteBuff8(kPageBytes, t);
    }
    ASSERT_EQ(api.SM_ProgData_GetResult(), 0);
    for (uint32_t p = 0; p < 2; ++p)
        for (int d = 0; d < 4; ++d)
            EXPECT_EQ(b.device_page(d, 5, 10 + p), pages[p]) << "page " << p << " DUT " << d;

    // Compare both pages from the buffers they were programmed from.
    for (uint32_t p = 0; p < 2; ++p) {
        api.SM_DataCompareBuff8(kPageBytes, p == 1, true);
        EXPECT_EQ(api.SM_VerData_GetResult(), 0) << "page " << p;
    }
    // One DUT's stored page differs: only its bit.
    std::vector<uint8_t> bad = pages[1];
    bad[2000] ^= 0x04;
    b.devs.dut(3).write_page_raw(5, 11, bad.data());
    api.SM_DataCompareBuff8(kPageBytes, true, true);
    EXPECT_EQ(api.SM_VerData_GetResult(), 0x08);
    api.SM_ResetSwitchMask();
    EXPECT_EQ(b.counted(), 0u) << b.ctl.diag().counted_text();
}

INSTANTIATE_TEST_SUITE_P(Kinds, StateMachinePath,
                         ::testing::Values(SmKind{0xF110, 3}, SmKind{0xF111, 4}, SmKind{0xF111, 6},
                                           SmKind{0xF112, 2}));

TEST(Streaming, BramAddressAcceptsAnyLowBitsBack) {
    Bench b(0xF112, 2);
    ASSERT_EQ(b.make().code, 0u);
    b.api->VQ_MassStorageSetBRAMAddr(0x2000);
    EXPECT_EQ(b.ctl.peek_reg(0x250) & ~7u, 0x4000u);
    b.ctl.add_hook(fpga::parse_fpga_hook("fpga:bramaddr-xor:0x8"));
    FlashProgError err;
    try {
        b.api->VQ_MassStorageSetBRAMAddr(0x2000);
    } catch (const FlashProgError& e) {
        err = e;
    }
    EXPECT_EQ(err.code, 553u);
    EXPECT_EQ(err.text, "i=000\n");
}
