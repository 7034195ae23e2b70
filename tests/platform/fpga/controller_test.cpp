// The controller through the bus: port primitives, hardware compare, the
// state machine from both page buffers, register edge cases and self-test
// support.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/fpga/SimRig.h"

namespace {

using simtest::device_page;
using simtest::pattern_page;
using simtest::SimRig;

// ---- address map ----

TEST(FpgaAddressMap, ResourcesAnswerTheirRegisters) {
    // An address of 0 stands for an id that names no resource, such as 10, 20 or the out-of-range
    // -1 and 27.
    struct Row {
        int id;
        uint32_t addr;
    };
    const Row rows[] = {{0, 0xFA800010}, {3, 0xFA80001C}, {4, 0xFA800040}, {5, 0xFA400004}, {6, 0xFA400000},
                        {7, 0xFA800030}, {8, 0xFA400014}, {9, 0xFA40001C}, {12, 0xFA400010}, {13, 0xFA800020},
                        {16, 0xFA80002C}, {21, 0xFA400018}, {26, 0xFA400008}, {10, 0}, {11, 0}, {17, 0}, {20, 0},
                        {-1, 0}, {27, 0}};
    for (const Row& r : rows) EXPECT_EQ(fpga::resource_addr(r.id).value(), r.addr) << "id " << r.id;
    // Resource 4 with its low 16 bits cleared is the NAND block base.
    EXPECT_EQ(fpga::resource_addr(4).value() & 0xFFFF0000u, fpga::kNandBase);
}

TEST(FpgaAddressMap, KindsFollowTheVersionWord) {
    EXPECT_EQ(fpga::kind_of(0x0007), fpga::Kind::Standard);
    EXPECT_EQ(fpga::kind_of(0x0010), fpga::Kind::Standard);
    EXPECT_EQ(fpga::kind_of(0xF019), fpga::Kind::Tsop16);
    EXPECT_EQ(fpga::kind_of(0xF110), fpga::Kind::Accelerated);
    EXPECT_EQ(fpga::kind_of(0xF111), fpga::Kind::Accelerated);
    EXPECT_EQ(fpga::kind_of(0xF112), fpga::Kind::Streaming);
    // A version word outside the known ones gets its own kind rather than the nearest match.
    EXPECT_EQ(fpga::kind_of(0xF200), fpga::Kind::Unknown);
}

// The flags say which of the four RAMs this version must have: the two page buffers, the address
// RAM and the stream page RAM.
struct KindRow {
    uint16_t version;
    uint8_t revision;
    bool pb0, addr, pb1, vq;
};
class FpgaKindMap : public ::testing::TestWithParam<KindRow> {};

TEST_P(FpgaKindMap, RamsExistOnlyOnTheirKinds) {
    const KindRow k = GetParam();
    SimRig r(k.version, k.revision);
    bus::Reg32 version(fpga::resource_addr(12));
    // The revision sits in the top byte: 0xF111 at revision 4 reads 0x0400F111.
    EXPECT_EQ(version.read(), k.version | uint32_t{k.revision} << 24);
    // A RAM counts as present when the pattern reads back and neither access left a diagnostic.
    // The pattern alone would not tell an access that worked from one that was also recorded.
    auto present = [&](uint32_t off) {
        const uint64_t before = bus::the_map().diagnostic_count();
        bus::write32(fpga::nand_addr(off), 0xA5A55A5A);
        const bool ok = bus::read32(fpga::nand_addr(off)) == 0xA5A55A5A;
        return ok && bus::the_map().diagnostic_count() == before;
    };
    EXPECT_EQ(present(fpga::kPageBuf0 + 0x100), k.pb0);
    EXPECT_EQ(present(fpga::kAddrRam + 0x3C), k.addr);
    // 0x1FFC is the last word of a 0x2000-byte buffer. The address RAM and the stream RAM are
    // likewise probed at their last words, 0x3C and 0x47FC, so a range mapped too short fails
    // here.
    EXPECT_EQ(present(fpga::kPageBuf1 + 0x1FFC), k.pb1);
    EXPECT_EQ(present(fpga::kVqPageRam + 0x47FC), k.vq);
    // The NAND-block registers and the streaming control exist on every kind.
    bus::Reg32 a0(fpga::nand_addr(fpga::kSmPinCfg));
    a0.write(0x0E400000);
    EXPECT_EQ(a0.read(), 0x0E400000u);
    r.vq_ctrl.write(0x80800000);
    EXPECT_EQ(r.vq_ctrl.read(), 0x80800000u);
    // Streaming-only registers are unmapped elsewhere (counted).
    const uint64_t c0 = r.counted();
    bus::write32(fpga::nand_addr(fpga::kVqLen1), 2112);
    // Exactly one record for the one write, and none where the register exists.
    EXPECT_EQ(r.counted() - c0, k.vq ? 0u : 1u);
}

// The accelerated kind appears twice because its RAMs depend on more than the kind: 0xF110 has one
// page buffer and 0xF111 has two. 0xF200 must behave like a version with no RAM.
INSTANTIATE_TEST_SUITE_P(Kinds, FpgaKindMap,
                         ::testing::Values(KindRow{0x0010, 0, false, false, false, false},
                                           KindRow{0xF019, 0, false, false, false, false},
                                           KindRow{0xF200, 0, false, false, false, false},
                                           KindRow{0xF110, 3, true, true, false, false},
                                           KindRow{0xF111, 4, true, true, true, false},
                                           KindRow{0xF112, 2, false, true, false, true}));

// ---- processor path ----

TEST(FpgaProcessorPath, PageProgrammedReadBackAndComparedOnFourSockets) {
    SimRig r(0x0010, 0);
    r.power_up();
    const std::vector<uint8_t> page = pattern_page(1);
    // Erase first: erase and program on block 5, page 3.
    r.erase(5);
    ASSERT_EQ(r.status_check(3000), 0u);
    r.program_cpu(5, 3, page);
    ASSERT_EQ(r.status_check(500), 0u);
    // Looks at the arrays directly, so the program is proved before the read path is used.
    for (int d = 0; d < 4; ++d) EXPECT_EQ(device_page(r.devs.dut(d), 5, 3), page) << "DUT " << d;

    // Gang compare of the whole page: no DUT differs.
    ASSERT_EQ(r.read_setup(5, 3), 0u);
    // read_setup left the ready wait's mask, which would let most differences pass.
    r.cmp_mask.write(0xFF00);
    EXPECT_EQ(r.compare(page), 0u);

    // Single-socket read-back, DUT by DUT, as the read operation does.
    for (int d = 0; d < 4; ++d) {
        // The previous pass moved the column to the page end, so the page is read into the
        // register again for each DUT.
        ASSERT_EQ(r.read_setup(5, 3), 0u);
        // Points the single port at DUT d. It has to go back to phase 1 before the next
        // read_setup, whose ready wait relies on the gang port.
        r.fpga.set_read_phase(2, d);
        std::vector<uint8_t> got;
        for (size_t k = 0; k < page.size(); ++k) {
            const uint16_t w = r.single.read();
            EXPECT_EQ(w & 0xFF00, 0) << "x8 high byte reads 0x00";
            got.push_back(static_cast<uint8_t>(w));
        }
        r.fpga.set_read_phase(1, 0);
        EXPECT_EQ(got, page) << "DUT " << d;
    }
    EXPECT_EQ(r.counted(), 0u) << r.counted_text();
    // Other pages of the block stay erased.
    EXPECT_EQ(device_page(r.devs.dut(2), 5, 4), std::vector<uint8_t>(2112, 0xFF));
}

TEST(FpgaProcessorPath, PerDutAddressBytesAndDataSelectReachEachDut) {
    SimRig r(0x0010, 0);
    r.power_up();
    for (int d = 0; d < 4; ++d) r.devs.dut(d).trace_enable(true);
    // Block 0x123 page 5 on DUTs 0, 1, 3 and block 0x124 on DUT 2.
    const uint32_t rows[4] = {0x48C5, 0x48C5, 0x4905, 0x48C5};
    r.cmd(0x80);
    const uint8_t zero[4] = {0, 0, 0, 0};
    // Two column cycles of 0, then low and high row byte: the order page_addr uses, with a byte
    // per DUT.
    r.addr_each(zero);
    r.addr_each(zero);
    uint8_t lo[4], hi[4];
    for (int d = 0; d < 4; ++d) {
        lo[d] = static_cast<uint8_t>(rows[d]);
        hi[d] = static_cast<uint8_t>(rows[d] >> 8);
    }
    r.addr_each(lo);
    r.addr_each(hi);
    // Set-mode data: each DUT its own byte through the per-DUT registers.
    for (uint32_t k = 0; k < 2112; ++k) {
        // The offset of 0x40 per DUT makes swapped or shared data visible: byte 200 is 200 on DUT
        // 0 and (200 + 192) & 0xFF = 136 on DUT 3.
        for (int d = 0; d < 4; ++d) r.dut_data[d].write(static_cast<uint16_t>((k + 0x40 * d) & 0xFF));
        const uint16_t saved = r.data_sel.read();
        // The gang write below makes the cycle; its 0 reaches no DUT while the select bits are
        // set.
        r.data_sel.write(0xFFFF);
        r.gang.write(0);
        r.data_sel.write(saved);
        for (int d = 0; d < 4; ++d) r.dut_data[d].write(0);
    }
    r.cmd(0x10);
    ASSERT_EQ(r.status_check(500), 0u);
    for (int d = 0; d < 4; ++d) {
        const uint32_t block = rows[d] / 64, page = rows[d] % 64;
        const std::vector<uint8_t> got = device_page(r.devs.dut(d), block, page);
        for (uint32_t k = 0; k < 2112; ++k) ASSERT_EQ(got[k], (k + 0x40 * d) & 0xFF) << "DUT " << d << " byte " << k;
        const auto& tr = r.devs.dut(d).trace();
        // After the reset and the ready wait: 0x80, then the four address cycles.
        size_t at = 0;
        while (at < tr.size() && !(tr[at].type == nand::TraceEntry::Cmd && tr[at].value == 0x80)) ++at;
        // Also catches a missing 0x80, since at would then equal the size, and it keeps the four
        // indexes below in range.
        ASSERT_LT(at + 4, tr.size());
        EXPECT_EQ(tr[at + 1].value, 0x00);
        EXPECT_EQ(tr[at + 2].value, 0x00);
        EXPECT_EQ(tr[at + 3].value, rows[d] & 0xFF);
        EXPECT_EQ(tr[at + 4].value, rows[d] >> 8);
    }
    EXPECT_EQ(r.counted(), 0u) << r.counted_text();
}

// One compare per row: mask bits, per-DUT mode, the x8 high byte, read-backs.
struct CompareRow {
    // Bit d of answer is set when DUT d differs in an unmasked bit. In per-DUT mode, DUT d is
    // compared with expect + d.
    const char* name;
    uint16_t expect;   // compare data (or per-DUT data in per-DUT mode)
    uint16_t mask;
    bool per_dut;
    uint8_t dev_byte[4];
    uint16_t answer;
};
class FpgaHardwareCompare : public ::testing::TestWithParam<CompareRow> {};

TEST_P(FpgaHardwareCompare, AnswersTheMismatchMaskAndKeepsTheWords) {
    const CompareRow c = GetParam();
    SimRig r(0x0010, 0);
    r.power_up();
    // Put each DUT's byte at column 0 of block 1 page 0.
    for (int d = 0; d < 4; ++d) {
        std::vector<uint8_t> p(2112, 0xFF);
        // The rest of the page stays 0xFF; one read from column 0 is all the row needs.
        p[0] = c.dev_byte[d];
        r.devs.dut(d).write_page_raw(1, 0, p.data());
    }
    ASSERT_EQ(r.read_setup(1, 0), 0u);
    r.mode.write(c.per_dut ? 0x8 : 0);
    for (int d = 0; d < 4; ++d) r.dut_data[d].write(c.per_dut ? static_cast<uint16_t>(c.expect + d) : 0);
    r.cmp_data.write(c.expect);
    r.cmp_mask.write(c.mask);
    // A single read compares the four DUTs at once and latches their words, so the read-back
    // registers below are valid only after it.
    EXPECT_EQ(r.gang.read(), c.answer);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(r.dut_read[d].read(), c.dev_byte[d]) << "read-back " << d;
    EXPECT_EQ(r.counted(), 0u) << r.counted_text();
}

// In ready_bit_only the mask leaves bit 0x40: 0xE0, 0x60 and 0xE1 have it, 0x80 does not, so the
// answer is 0x2. In per_dut_expected DUT 3 should hold 0x13 but holds 0x00, which gives 0x8.
INSTANTIATE_TEST_SUITE_P(
    Rows, FpgaHardwareCompare,
    ::testing::Values(
        CompareRow{"all_match", 0x005A, 0x0000, false, {0x5A, 0x5A, 0x5A, 0x5A}, 0x0},
        // The high byte reads 0x00: expecting 0xFF there differs unless masked.
        CompareRow{"high_byte_zero", 0xFF5A, 0x0000, false, {0x5A, 0x5A, 0x5A, 0x5A}, 0xF},
        CompareRow{"high_byte_masked", 0xFF5A, 0xFF00, false, {0x5A, 0x5A, 0x5A, 0x5A}, 0x0},
        CompareRow{"one_bit_differs", 0x005A, 0xFF00, false, {0x5A, 0x5B, 0x5A, 0x5A}, 0x2},
        CompareRow{"masked_bit_ignored", 0x005A, 0xFF01, false, {0x5A, 0x5B, 0x5A, 0x5A}, 0x0},
        CompareRow{"ready_bit_only", 0x0040, 0xFFBF, false, {0xE0, 0x80, 0x60, 0xE1}, 0x2},
        CompareRow{"per_dut_expected", 0x0010, 0xFF00, true, {0x10, 0x11, 0x12, 0x00}, 0x8}),
    [](const ::testing::TestParamInfo<CompareRow>& i) { return std::string(i.param.name); });

TEST(FpgaProcessorPath, UndrivenBusReadsAllOnes) {
    SimRig r(0x0010, 0);
    r.power_up();
    ASSERT_EQ(r.read_setup(2, 0), 0u);
    r.fpga.set_pin_level(8, 1);  // CE# high: nobody drives the bus
    // Expecting 0xFFFF with nothing masked, an answer of 0 means that the four words read as all
    // ones.
    r.cmp_data.write(0xFFFF);
    r.cmp_mask.write(0);
    EXPECT_EQ(r.gang.read(), 0u);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(r.dut_read[d].read(), 0xFFFF);
    EXPECT_EQ(r.counted(), 0u) << "a read with CE high is a note";
    // At least one note for each of the four DUTs, none of them counted.
    EXPECT_GE(r.devs.diag().of_kind("CE high"), 4u);
}

TEST(FpgaProcessorPath, SocketOutsideTheMaskGetsNoCycle) {
    SimRig r(0x0010, 0);
    r.power_up();
    r.erase(7);
    ASSERT_EQ(r.status_check(3000), 0u);
    r.fpga.set_socket_active(1, false);
    // The top four bits show the sockets in use: 0xD is 1101, with DUT 1 out.
    EXPECT_EQ(r.reg6.read() >> 12, 0xDu);
    r.program_cpu(7, 0, pattern_page(9));
    // The check still answers 0, so a socket outside the mask raises no mismatch bit.
    ASSERT_EQ(r.status_check(500), 0u);
    EXPECT_EQ(device_page(r.devs.dut(1), 7, 0), std::vector<uint8_t>(2112, 0xFF));
    EXPECT_EQ(device_page(r.devs.dut(3), 7, 0), pattern_page(9));
    EXPECT_EQ(r.counted(), 0u) << r.counted_text();
}


TEST(FpgaProcessorPath, DutSpecificCeModeUsesTheControlRegisterBits) {
    SimRig r(0xF111, 6);
    r.power_up();
    // From here CE# comes from control register bits and no longer from pin 8, which is set high
    // below to prove it.
    r.mode.write(r.mode.read() | 0x100);
    r.fpga.pins_init();  // no pin modes in this mode, and no check of them
    r.fpga.set_pin_level(8, 1);
    // CE of DUTs 0 and 2 low (bits clear), 1 and 3 high; CLE is bit 0x10.
    r.ctrl.write(0xA);
    for (int d = 0; d < 4; ++d) r.devs.dut(d).trace_enable(true);
    // The rig's cmd cannot be used: in this mode CLE has a different bit, since the low ones carry
    // the CE# lines.
    r.ctrl.write(r.ctrl.read() | fpga::kCleBitDutCe);
    r.gang.write(0x70);
    r.ctrl.write(r.ctrl.read() & ~fpga::kCleBitDutCe);
    for (int d = 0; d < 4; ++d) {
        const auto& tr = r.devs.dut(d).trace();
        // Traces were switched on after power-up, so the command is the first entry, and the DUTs
        // with CE# high have none.
        ASSERT_EQ(tr.size(), d % 2 == 0 ? 1u : 0u) << d;
        if (!tr.empty()) EXPECT_EQ(tr[0].value, 0x70);
    }
    // Drive-only mode: register 8 bit 0x40 with NAND-control bit 0x40 moves no cycle.
    bus::Reg32 pincfg(fpga::resource_addr(8));
    r.ctrl.write(r.ctrl.read() | fpga::kDataDriveBit);
    // Both bits are needed for drive-only: this one and the control register's data-drive bit just
    // set. The write and the read that follow must not show up in the trace.
    pincfg.write(pincfg.read() | 0x40);
    r.gang.write(0x00FF);
    (void)r.gang.read();
    pincfg.write(pincfg.read() & ~0x40u);
    EXPECT_EQ(r.devs.dut(0).trace().size(), 1u);
    EXPECT_EQ(r.counted(), 0u) << r.counted_text();
}

TEST(FpgaProcessorPath, X16BusCarriesWholeWords) {
    nand::Profile p;
    p.geo.x16 = true;
    p.geo.page_bytes = 4224;
    p.geo.main_bytes = 4096;
    SimRig r(0xF019, 0, p);
    r.power_up();
    r.cmd(0x80);
    r.page_addr(2, 1);
    for (uint32_t k = 0; k < 2112; ++k) r.gang.write(static_cast<uint16_t>(0xA500 + k));
    r.cmd(0x10);
    ASSERT_EQ(r.status_check(500), 0u);
    // Bytes 6 and 7 are word 3, 0xA503, stored with its high byte first.
    EXPECT_EQ(r.devs.dut(1).byte_at(2, 1, 6), 0xA5);
    EXPECT_EQ(r.devs.dut(1).byte_at(2, 1, 7), 0x03);
    // Column 3 is in words, so the first read gives word 3 and the second one word 4.
    ASSERT_EQ(r.read_setup(2, 1, 3), 0u);
    r.fpga.set_read_phase(2, 3);
    EXPECT_EQ(r.single.read(), 0xA503);
    EXPECT_EQ(r.single.read(), 0xA504);
    EXPECT_EQ(r.counted(), 0u) << r.counted_text();
}

TEST(FpgaProcessorPath, WidthRulesOfTheRegisterWindow) {
    SimRig r(0xF111, 6);
    // A 32-bit access to a 16-bit register sees it in bits 16-31 (a note).
    bus::write32(fpga::nand_addr(fpga::kCompareData), 0x12340000);
    EXPECT_EQ(r.cmp_data.read(), 0x1234);
    EXPECT_EQ(bus::read32(fpga::nand_addr(fpga::kCompareData)), 0x12340000u);
    // The lower half of the 32-bit word, at offset 2, holds nothing and reads 0.
    EXPECT_EQ(bus::read16(fpga::nand_addr(fpga::kCompareData + 2)), 0u);
    // One note for the 32-bit write and one for the 32-bit read; the 16-bit reads add none.
    EXPECT_EQ(r.devs.diag().of_kind("32-bit access"), 2u);
    // The 16-bit view of resource 21 is its upper half.
    bus::Reg32 pf32(fpga::resource_addr(21));
    bus::Reg16 pf16(fpga::resource_addr(21));
    pf32.write(0x00AB0000);
    // The upper half is 0x00AB; keeping its top four bits and setting 0x800 gives 0x0800, which
    // the 32-bit view shows as 0x08000000.
    pf16.write(static_cast<uint16_t>((pf16.read() & 0xF000) | 0x800));
    EXPECT_EQ(pf32.read(), 0x08000000u);
    // The version register ignores writes (counted); holes in the window are counted.
    bus::Reg32 ver(fpga::resource_addr(12));
    ver.write(0);
    // Revision 6 in the top byte, 0xF111 below, unchanged by the write.
    EXPECT_EQ(ver.read(), 0x0600F111u);
    bus::write32(fpga::nand_addr(0x100), 1);
    EXPECT_EQ(r.devs.diag().counted_of_kind("write to read-only register"), 1u);
    EXPECT_EQ(r.devs.diag().counted_of_kind("unmapped access"), 1u);
    // Unknown resources answer 0: accesses there are the bus map's unmapped ones.
    const uint64_t before = r.counted();
    (void)bus::read16(fpga::resource_addr(10));
    EXPECT_EQ(r.counted(), before + 1);
}

TEST(FpgaStateMachine, PageTakesTheCycleAndBusyTimes) {
    SimRig r(0xF111, 6);
    r.power_up();
    r.sm_setup();
    r.sm_addr(19, 0, false);
    r.sm_start.write(2112);
    r.sm_ctrl.write(r.sm_ctrl.read() | fpga::kSmStartProgram);
    const uint64_t t0 = ose::vclock_now();
    // (1 + 4 + 2112 + 1) cycles of 62.5 ns, tPROG sampled every 1 us, status.
    ose::vclock_set(t0 + 331000);
    EXPECT_EQ(r.sm_ctrl.read() & 1, 1u);
    ose::vclock_set(t0 + 334000);
    EXPECT_EQ(r.sm_ctrl.read() & 1, 0u);
    // Wait states stretch every cycle: 3 + 7 clocks.
    r.sm_count.write(0x7314);
    r.sm_addr(19, 1, false);
    r.sm_ctrl.write(r.sm_ctrl.read() | fpga::kSmStartProgram);
    const uint64_t t1 = ose::vclock_now();
    ose::vclock_set(t1 + 640000);
    EXPECT_EQ(r.sm_ctrl.read() & 1, 1u);
    ose::vclock_set(t1 + 645000);
    EXPECT_EQ(r.sm_ctrl.read() & 1, 0u);
    EXPECT_EQ(r.counted(), 0u) << r.counted_text();
}

TEST(FpgaStateMachine, StartsThatCannotRunAreCounted) {
    SimRig r(0xF111, 6);
    r.power_up();
    r.sm_setup();
    r.sm_addr(20, 0, false);
    // A start given while reset is held is refused.
    r.sm_ctrl.write(r.sm_ctrl.read() | fpga::kSmReset | fpga::kSmStartProgram);
    EXPECT_EQ(r.devs.diag().counted_of_kind("bad start"), 1u);
    r.sm_ctrl.write(r.sm_ctrl.read() & ~fpga::kSmReset);
    // Program and compare at once is no valid start either, so the count rises to 2.
    r.sm_ctrl.write(r.sm_ctrl.read() | fpga::kSmStartProgram | fpga::kSmStartCompare1);
    EXPECT_EQ(r.devs.diag().counted_of_kind("bad start"), 2u);
    // With the data lines taken back the machine still runs to its end, but the devices see
    // nothing of it.
    r.sw_data.write(0);
    r.sm_ctrl.write(r.sm_ctrl.read() | fpga::kSmStartProgram);
    EXPECT_EQ(r.devs.diag().counted_of_kind("bus not switched"), 1u);
    EXPECT_EQ(r.sm_wait(), 0u);
    EXPECT_EQ(r.devs.dut(0).counters().programs, 0u) << "its cycles reach no device";
    SimRig s(0x0010, 0);
    // This version has no state machine, so the start bit can only be recorded.
    s.sm_ctrl.write(fpga::kSmStartProgram);
    EXPECT_EQ(s.devs.diag().counted_of_kind("no state machine"), 1u);
}

TEST(FpgaStateMachine, CompareModeZeroReadsFromTheCurrentColumn) {
    SimRig r(0xF111, 6);
    r.power_up();
    std::vector<uint8_t> page = pattern_page(21);
    for (int d = 0; d < 4; ++d) r.devs.dut(d).write_page_raw(21, 0, page.data());
    // Leaves the page in the registers with the column at 100. Compare mode 0 goes on from there,
    // so no sm_addr call is needed.
    ASSERT_EQ(r.read_setup(21, 0, 100), 0u);
    r.sm_setup();
    // The buffer holds page bytes 100 to 163, the 64 that the start register asks for. If the
    // machine began at column 0 instead, the compare would find differences.
    r.copy_to(r.pb0, 0, std::vector<uint8_t>(page.begin() + 100, page.begin() + 164));
    // Has to follow sm_setup, which sets the length to a full page.
    r.sm_start.write(64);
    r.sm_ctrl.write(r.sm_ctrl.read() | fpga::kSmStartCompare0);
    ASSERT_EQ(r.sm_wait(), 0u);
    EXPECT_EQ(r.compq.read(), 0u);
    EXPECT_EQ(r.counted(), 0u) << r.counted_text();
}

// ---- state machine ----

struct SmRow {
    // The revision matters beside the version: it decides where the second page lies and which
    // selector names it.
    const char* name;
    uint16_t version;
    uint8_t revision;
};
class FpgaStateMachinePage : public ::testing::TestWithParam<SmRow> {};

TEST_P(FpgaStateMachinePage, ProgramsAndComparesFromBothBuffers) {
    const SmRow k = GetParam();
    SimRig r(k.version, k.revision);
    r.power_up();
    r.erase(9);
    ASSERT_EQ(r.status_check(3000), 0u);
    r.sm_setup();
    const bool vq = r.fpga.kind() == fpga::Kind::Streaming;
    // From revision 4 the second page has a RAM of its own and selector 0x4000; before that it is
    // the upper part of page buffer 0, at 0x1000.
    const uint32_t sel = k.revision >= 4 ? 0x4000 : 0x1000;
    for (uint32_t p = 0; p < 2; ++p) {
        // The first pass uses buffer and address set 0, the second buffer and address set 1.
        const bool set1 = p == 1;
        const std::vector<uint8_t> page = pattern_page(100 + p);
        r.sm_addr(9, p, set1);
        if (vq) {
            // Streaming keeps both pages in one RAM, the second at 0x2400, the middle of its
            // 0x4800 bytes.
            r.copy_to(r.vq_ram, set1 ? 0x2400 : 0, page);
        } else if (set1 && k.revision >= 4) {
            r.copy_to(r.pb1, 0, page);
        } else {
            r.copy_to(r.pb0, set1 ? 0x1000 : 0, page);
        }
        // Length in the low bits, 0x20000000 for set 1, selector in the upper half: 0x60000840
        // from revision 4, 0x30000840 before. Streaming takes no selector and finds its page
        // through vq_ofs.
        r.sm_start.write(2112 | (set1 ? 0x20000000u | (vq ? 0 : sel << 16) : 0));
        if (vq) r.vq_ofs.write(set1 ? 0x2400 : 0);
        r.sm_ctrl.write(r.sm_ctrl.read() | fpga::kSmStartProgram);
        EXPECT_EQ(r.sm_ctrl.read() & 1, 1u) << "busy after the start";
        ASSERT_EQ(r.sm_wait(), 0u);
        for (int d = 0; d < 4; ++d) EXPECT_EQ(device_page(r.devs.dut(d), 9, p), page) << "DUT " << d << " page " << p;
        // Compare from the same buffer: clean.
        r.sm_ctrl.write(r.sm_ctrl.read() | fpga::kSmStartCompare1);
        ASSERT_EQ(r.sm_wait(100001), 0u);
        EXPECT_EQ(r.compq.read(), 0u);
        EXPECT_EQ(r.bit_err.read(), 0u);
    }
    // A compare against different data finds every DUT, with counted bits.
    std::vector<uint8_t> other = pattern_page(101);
    // Page 1 was made with seed 101, so the buffer now differs from it in two bits of byte 10.
    other[10] ^= 0x03;
    // Page 1's address goes into set 0 this time, to match a start word without the set 1 flag.
    r.sm_addr(9, 1, false);
    r.copy_to(vq ? r.vq_ram : r.pb0, 0, other);
    r.sm_start.write(2112);
    if (vq) r.vq_ofs.write(0);
    r.sm_ctrl.write(r.sm_ctrl.read() | fpga::kSmStartCompare1);
    ASSERT_EQ(r.sm_wait(100001), 0u);
    EXPECT_EQ(r.compq.read(), 0xFu);
    // Four bits of count per DUT, 2 on each.
    EXPECT_EQ(r.bit_err.read(), 0x2222u);
    r.sm_release();
    EXPECT_EQ(r.counted(), 0u) << r.counted_text();
    // Two programs, their two compares and the last compare.
    EXPECT_EQ(r.fpga.sm_starts(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FpgaStateMachinePage,
                         ::testing::Values(SmRow{"accelerated_rev3", 0xF110, 3}, SmRow{"accelerated_rev4", 0xF111, 4},
                                           SmRow{"accelerated_rev6", 0xF111, 6}, SmRow{"streaming", 0xF112, 2}),
                         [](const ::testing::TestParamInfo<SmRow>& i) { return std::string(i.param.name); });

TEST(FpgaStateMachine, BitErrorCountSaturatesAtFifteen) {
    SimRig r(0xF111, 6);
    r.power_up();
    // Device 1 holds the complement of the buffer in its first 3 bytes (24 bits),
    // device 2 in 8 compared bits, device 3 in one masked-out bit.
    std::vector<uint8_t> page(2112, 0x5A);
    for (int d = 0; d < 4; ++d) {
        std::vector<uint8_t> dev = page;
        // 0xA5 is the complement of 0x5A, so the eight bits of each of these bytes differ.
        if (d == 1) dev[0] = dev[1] = dev[2] = 0xA5;
        if (d == 2) {
            dev[0] = 0xA5;
            dev[1] = 0xDA;  // one bit from 0x5A
        }
        if (d == 3) dev[5] ^= 0x01;
        r.devs.dut(d).write_page_raw(22, 0, dev.data());
    }
    r.sm_setup();
    // Comes after sm_setup, which would overwrite the mask with 0xFF00.
    r.cmp_mask.write(0xFF01);
    r.copy_to(r.pb0, 0, page);
    r.sm_addr(22, 0, false);
    r.sm_start.write(2112);
    r.sm_ctrl.write(r.sm_ctrl.read() | fpga::kSmStartCompare1);
    ASSERT_EQ(r.sm_wait(), 0u);
    // Bit 0 is masked: device 1 counts 3 x 7 = 21 -> 15, device 2 counts 7 + 1.
    EXPECT_EQ(r.compq.read(), 0x6u);
    // One hex digit per DUT from the right: 0 for DUT 0, F for DUT 1, 8 for DUT 2, 0 for DUT 3. A
    // count that wrapped instead of stopping would show 21 as 5.
    EXPECT_EQ(r.bit_err.read(), 0x08F0u);
}

TEST(FpgaStateMachine, StartRegisterForBufferOneIsAcceptedOnRevisionFour) {
    SimRig r(0xF111, 4);
    r.power_up();
    r.sm_setup();
    const std::vector<uint8_t> page = pattern_page(7);
    r.copy_to(r.pb1, 0, page);
    r.sm_addr(3, 0, true);
    r.sm_addr(4, 0, false);  // set 0 names another block: must not be used
    // 0x840 is the length 2112; the flag 0x20000000 and the selector 0x40000000 make up the
    // leading 6.
    r.sm_start.write(2112 | 0x20000000u | 0x4000u << 16);
    EXPECT_EQ(r.sm_start.read(), 0x60000840u);
    r.sm_ctrl.write(r.sm_ctrl.read() | fpga::kSmStartProgram);
    ASSERT_EQ(r.sm_wait(), 0u);
    EXPECT_EQ(device_page(r.devs.dut(0), 3, 0), page);
    // Block 4 still erased proves that the address came from set 1.
    EXPECT_EQ(device_page(r.devs.dut(0), 4, 0), std::vector<uint8_t>(2112, 0xFF));
    EXPECT_EQ(r.counted(), 0u) << r.counted_text();
}

TEST(FpgaStateMachine, WrongSelectorIsCounted) {
    SimRig r(0xF111, 4);
    r.power_up();
    r.sm_setup();
    r.sm_addr(3, 0, true);
    // 0x1000 is the selector of revisions before 4. The start is recorded, yet the machine still
    // runs to its end.
    r.sm_start.write(2112 | 0x20000000u | 0x1000u << 16);
    r.sm_ctrl.write(r.sm_ctrl.read() | fpga::kSmStartProgram);
    ASSERT_EQ(r.sm_wait(), 0u);
    EXPECT_EQ(r.devs.diag().counted_of_kind("buffer selector"), 1u);
}

TEST(FpgaStateMachine, InterleavedVerifyFindsADifferenceWhileProgramming) {
    SimRig r(0xF111, 6);
    r.power_up();
    r.devs.dut(2).add_fault(nand::FaultSpec{nand::FaultSpec::Kind::StuckBit, 11, 0, 20, 4});
    // Turns on the verify during programming, so one program start is enough and no compare is
    // started.
    r.sm_setup(true);
    const std::vector<uint8_t> page(2112, 0xFF);
    r.copy_to(r.pb0, 0, page);
    r.sm_addr(11, 0, false);
    r.sm_start.write(2112);
    r.sm_ctrl.write(r.sm_ctrl.read() | fpga::kSmStartProgram);
    ASSERT_EQ(r.sm_wait(), 0u);
    EXPECT_EQ(r.compq.read(), 0x4u);
    // The third digit is DUT 2's count: one bit, the stuck one.
    EXPECT_EQ(r.bit_err.read(), 0x100u);
    EXPECT_EQ(r.counted(), 0u) << r.counted_text();
}

TEST(FpgaStateMachine, ProgramFailAndTimeOutSetTheDutBits) {
    SimRig r(0xF111, 6);
    r.power_up();
    r.devs.dut(1).add_fault(nand::parse_fault("1:program-fail:12:0").spec);
    r.sm_setup();
    r.sm_addr(12, 0, false);
    r.sm_start.write(2112);
    r.sm_ctrl.write(r.sm_ctrl.read() | fpga::kSmStartProgram);
    // A failed DUT d sets bit 4 + d, so DUT 1 gives 0x20. The bit stays until a reset, and sm_wait
    // uses up its polls.
    EXPECT_EQ(r.sm_wait(), 0x20u);
    r.sm_reset();
    EXPECT_EQ(r.sm_ctrl.read() & 0xFF, 0u);

    // The next page, so that DUT 1's fault on page 0 plays no part and DUT 3 alone is reported, as
    // 0x80.
    r.devs.dut(3).add_fault(nand::parse_fault("3:busy-forever:program").spec);
    r.sm_addr(12, 1, false);
    r.sm_ctrl.write(r.sm_ctrl.read() | fpga::kSmStartProgram);
    EXPECT_EQ(r.sm_wait(), 0x80u);
    // Device failures are results, not misuse of the controller, and leave no counted record.
    EXPECT_EQ(r.counted(), 0u) << r.counted_text();
}

TEST(FpgaStateMachine, ReadyAfterSamplesIsExactAtTheTimeOut) {
    // The machine gives up at 2000 ready samples: 1999 still passes, 2000 reports DUT 0 as 0x10.
    for (uint32_t polls : {1999u, 2000u}) {
        SimRig r(0xF111, 6);
        r.power_up();
        nand::FaultSpec f{nand::FaultSpec::Kind::ReadyAfter, polls};
        f.busy_mask = nand::kBusyProgram;
        r.devs.dut(0).add_fault(f);
        r.sm_setup();
        r.sm_addr(13, 0, false);
        r.sm_start.write(2112);
        r.sm_ctrl.write(r.sm_ctrl.read() | fpga::kSmStartProgram);
        EXPECT_EQ(r.sm_wait(), polls < 2000 ? 0u : 0x10u) << polls;
    }
}

TEST(FpgaStateMachine, ProcessorCyclesAreRefusedWhileTheBusIsSwitched) {
    SimRig r(0xF111, 6);
    r.power_up();
    r.sm_setup();
    r.sm_addr(14, 0, false);
    r.sm_start.write(2112);
    r.sm_ctrl.write(r.sm_ctrl.read() | fpga::kSmStartProgram);
    r.gang.write(0x12);  // while running: counted, not delivered
    EXPECT_EQ(r.devs.diag().counted_of_kind("write while bus switched"), 1u);
    (void)r.gang.read();
    // The same read is counted while the machine runs, because it would disturb the page, but is
    // just a note once the machine is idle.
    EXPECT_EQ(r.devs.diag().counted_of_kind("read while state machine runs"), 1u);
    ASSERT_EQ(r.sm_wait(), 0u);
    (void)r.gang.read();  // idle machine: only a note
    EXPECT_EQ(r.devs.diag().counted_of_kind("read while bus switched"), 0u);
    EXPECT_EQ(r.devs.diag().of_kind("read while bus switched"), 1u);
    // A second start while running is counted and ignored.
    r.sm_addr(14, 1, false);
    r.sm_ctrl.write(r.sm_ctrl.read() | fpga::kSmStartProgram);
    // The page started one line earlier is still running, since no wait comes between.
    r.sm_ctrl.write(r.sm_ctrl.read() | fpga::kSmStartProgram);
    EXPECT_EQ(r.devs.diag().counted_of_kind("bad start"), 1u);
    // Taking the bus back mid-page drops the rest (a note).
    r.sm_release();
    EXPECT_EQ(r.devs.diag().of_kind("state machine lost the bus"), 1u);
}

TEST(FpgaStateMachine, ResetClearsResultsAndHangHookHoldsBusy) {
    SimRig r(0xF111, 6);
    r.power_up();
    r.fpga.add_hook(fpga::parse_fpga_hook("fpga:sm-hang"));
    r.sm_setup();
    r.sm_addr(15, 0, false);
    r.sm_start.write(2112);
    r.sm_ctrl.write(r.sm_ctrl.read() | fpga::kSmStartProgram);
    // Bit 0 is the busy bit. The limit is short because the wait can only run out.
    EXPECT_EQ(r.sm_wait(1000), 1u);
    // Writes the reset bit alone, so the data input bit goes too; the read-back then shows that
    // busy and start have been cleared.
    r.sm_ctrl.write(fpga::kSmReset);
    EXPECT_EQ(r.sm_ctrl.read(), fpga::kSmReset);
    r.sm_ctrl.write(0);
    EXPECT_EQ(r.sm_ctrl.read(), 0u);
    EXPECT_EQ(r.compq.read(), 0u);
    EXPECT_EQ(r.bit_err.read(), 0u);
}

TEST(FpgaStateMachine, HooksForStatusAndCompareResult) {
    SimRig r(0xF111, 6);
    r.power_up();
    r.fpga.add_hook(fpga::parse_fpga_hook("fpga:sm-status:0x4"));
    r.fpga.add_hook(fpga::parse_fpga_hook("fpga:compq-invalid"));
    r.sm_setup();
    r.sm_addr(16, 0, false);
    r.sm_start.write(2112);
    r.sm_ctrl.write(r.sm_ctrl.read() | fpga::kSmStartProgram);
    // The low byte is the hook's value instead of a clean 0, so a caller sees a status that no DUT
    // bit explains.
    EXPECT_EQ(r.sm_wait(), 0x4u);
    // Clears the status left by the program, which would otherwise still be in the byte the next
    // wait polls.
    r.sm_reset();
    r.sm_ctrl.write(r.sm_ctrl.read() | fpga::kSmStartCompare1);
    EXPECT_EQ(r.sm_wait(100001), 0u);
    // Bit 0x100 lies above the four DUT bits and marks the result as not valid.
    EXPECT_EQ(r.compq.read() & 0x100, 0x100u);
}

// ---- streaming ----

struct CountingSource : fpga::StreamSource {
    // Byte i of sector n is (n + i) & 0xFF, so the first byte of a loaded sector tells which one
    // it is.
    uint32_t next = 0;
    bool fail = false;
    bool read_sector(uint8_t* out) override {
        // Fails before counting, so a refused read uses up no sector number.
        if (fail) return false;
        for (int i = 0; i < 512; ++i) out[i] = static_cast<uint8_t>(next + i);
        ++next;
        return true;
    }
};

TEST(FpgaStreaming, BramAddressReadsBackWithACounterInTheLowBits) {
    SimRig r(0xF112, 2);
    r.vq_addr.write(0x4000);
    for (uint32_t k = 0; k < 10; ++k) {
        const uint32_t v = r.vq_addr.read();
        EXPECT_EQ(v & ~7u, 0x4000u);
        // The reads themselves move the counter: the ninth one shows 0 again. Code that checks the
        // address has to leave the low three bits out.
        EXPECT_EQ(v & 7u, k & 7u);
    }
    // 0x8 is the lowest bit above the counter, so it survives the masking.
    r.fpga.add_hook(fpga::parse_fpga_hook("fpga:bramaddr-xor:0x8"));
    EXPECT_NE(r.vq_addr.read() & ~7u, 0x4000u);
}

TEST(FpgaStreaming, X16OffsetAndCompareStartAreAccepted) {
    nand::Profile p;
    p.geo.x16 = true;
    p.geo.page_bytes = 4224;
    p.geo.main_bytes = 4096;
    p.mark_column = 2048;
    SimRig r(0xF112, 2, p);
    r.power_up();
    // The page sits at stream byte 0x200 (word 0x100), put there by a load.
    CountingSource src;
    r.fpga.set_stream_source(&src);
    // The register takes twice the byte offset: 0x400 for byte 0x200.
    r.vq_addr.write(2 * 0x200);
    // The count field holds sectors less one: 8 asks for 9 sectors, 4608 bytes, enough for the
    // 4224 of the page.
    r.vq_ctrl.write((r.vq_ctrl.read() & ~0x3F000000u) | (8u << 24) | fpga::kVqLoadStart);
    ose::vclock_advance(200000);
    EXPECT_EQ(r.vq_ctrl.read() & fpga::kVqBusy, 0u);
    std::vector<uint8_t> page(4224);
    // What CountingSource delivers from sector 0 on: byte 513 is 1 + 1 = 2.
    for (uint32_t k = 0; k < 4224; ++k) page[k] = static_cast<uint8_t>(k / 512 + k % 512);
    for (int d = 0; d < 4; ++d) r.devs.dut(d).write_page_raw(17, 2, page.data());
    r.sm_setup();
    // sm_setup has just set this bit to take data from the page buffers, so it is cleared
    // afterwards.
    r.sm_ctrl.write(r.sm_ctrl.read() & ~fpga::kSmDataInput);  // data input 0: the stream buffer
    r.sm_addr(17, 2, false);
    r.sm_start.write(2112);
    // The offset wraps at the buffer size and counts words on x16: 0x4A00 % 0x4800 = 0x200, halved
    // to 0x100.
    r.vq_ofs.write((0x4A00 % 0x4800) / 2);
    EXPECT_EQ(r.vq_ofs.read(), 0x100u);
    r.sm_ctrl.write(r.sm_ctrl.read() | fpga::kSmStartCompare1);
    EXPECT_EQ(r.sm_start.read(), 0x840u);
    ASSERT_EQ(r.sm_wait(100001), 0u);
    EXPECT_EQ(r.compq.read(), 0u);
    EXPECT_EQ(r.fpga.stream_len1(), 0u) << "lengths untouched";
    EXPECT_EQ(r.counted(), 0u) << r.counted_text();
}

TEST(FpgaStreaming, LoadsSectorsWrapsAndReportsErrors) {
    SimRig r(0xF112, 2);
    CountingSource src;
    r.fpga.set_stream_source(&src);
    // Without wrap, a load past the end stops with 0x800.
    r.vq_addr.write(2 * 0x4600);
    r.vq_ctrl.write((1u << 24) | fpga::kVqLoadStart);
    EXPECT_NE(r.vq_ctrl.read() & fpga::kVqBusy, 0u);
    ose::vclock_advance(100000);
    EXPECT_EQ(r.vq_ctrl.read() & (fpga::kVqBusy | fpga::kVqErrOverrun), fpga::kVqErrOverrun);
    // With wrap, the second sector lands at offset 0.
    r.vq_addr.write(2 * 0x4600);
    r.vq_ctrl.write(fpga::kVqWrap | (1u << 24) | fpga::kVqLoadStart);
    ose::vclock_advance(100000);
    EXPECT_EQ(r.vq_ctrl.read() & 0x3800u, 0u) << "errors cleared at the start";
    // The load without wrap took sector 0 and stopped before fetching another, so this one starts
    // with sector 1.
    EXPECT_EQ(r.stream.read(0x4600 / 4) >> 24, 1u);  // sector 1, byte 0
    EXPECT_EQ(r.stream.read(0x0 / 4) >> 24, 2u);      // sector 2 wrapped
    // The address has moved on to the place after the wrapped sector, byte 0x200, doubled as when
    // it is written.
    EXPECT_EQ(r.vq_addr.read() & ~7u, 2u * 0x200u);
    // A start while busy is counted.
    r.vq_ctrl.write(fpga::kVqWrap | (3u << 24) | fpga::kVqLoadStart);
    r.vq_ctrl.write(fpga::kVqWrap | (3u << 24) | fpga::kVqLoadStart);
    EXPECT_EQ(r.devs.diag().counted_of_kind("load while busy"), 1u);
    // Lets the accepted load finish; the next start would otherwise be refused as well.
    ose::vclock_advance(100000);
    src.fail = true;
    r.vq_ctrl.write(fpga::kVqWrap | fpga::kVqLoadStart);
    ose::vclock_advance(100000);
    EXPECT_EQ(r.vq_ctrl.read() & fpga::kVqErrSource, fpga::kVqErrSource);
    // Hooks: a hanging load and a forced error.
    r.fpga.add_hook(fpga::parse_fpga_hook("fpga:load-error:0x2000"));
    src.fail = false;
    r.vq_ctrl.write(fpga::kVqWrap | fpga::kVqLoadStart);
    ose::vclock_advance(100000);
    // The source error of the load before is gone and the forced one is the only error bit left.
    EXPECT_EQ(r.vq_ctrl.read() & 0x3C00u, fpga::kVqErrEnd);
    r.fpga.add_hook(fpga::parse_fpga_hook("fpga:load-hang"));
    r.vq_ctrl.write(fpga::kVqWrap | fpga::kVqLoadStart);
    // A thousand times the wait that was enough for the loads above.
    ose::vclock_advance(100000000);
    EXPECT_NE(r.vq_ctrl.read() & fpga::kVqBusy, 0u);
}

TEST(FpgaStreaming, PrefetchFillsAHalfAndStateMachineChecksValidity) {
    SimRig r(0xF112, 2);
    r.power_up();
    std::vector<uint8_t> half(0x2000);
    for (size_t k = 0; k < half.size(); ++k) half[k] = static_cast<uint8_t>(k * 7);
    // Fills half 1, the 0x2000 bytes from offset 0x2000 on; vq_ofs points there below.
    r.fpga.prefetch(half.data(), 0x2000, 1);
    EXPECT_EQ(r.vq_ctrl.read() & (fpga::kVqHalf | fpga::kVqBusy), fpga::kVqHalf | fpga::kVqBusy);
    // Programming from the stream before the data is valid is counted.
    r.sm_setup();
    r.sm_ctrl.write(r.sm_ctrl.read() & ~fpga::kSmDataInput);
    r.sm_addr(18, 0, false);
    r.sm_start.write(2112);
    r.vq_ofs.write(0x2000);
    r.sm_ctrl.write(r.sm_ctrl.read() | fpga::kSmStartProgram);
    ASSERT_EQ(r.sm_wait(), 0u);
    // The page is programmed all the same, so the record is what shows that the data came too
    // early.
    EXPECT_EQ(r.devs.diag().counted_of_kind("unloaded stream data"), 1u);
    ose::vclock_advance(200000);
    r.sm_addr(18, 1, false);
    r.sm_ctrl.write(r.sm_ctrl.read() | fpga::kSmStartProgram);
    ASSERT_EQ(r.sm_wait(), 0u);
    // Still 1: after the wait the same start adds no record.
    EXPECT_EQ(r.devs.diag().counted_of_kind("unloaded stream data"), 1u);
    EXPECT_EQ(device_page(r.devs.dut(3), 18, 1), std::vector<uint8_t>(half.begin(), half.begin() + 2112));
    // Both programs took their page from the stream, the early one included.
    EXPECT_EQ(r.fpga.stream_bytes_consumed(), 2u * 2112u);
}

// ---- self-test support ----

TEST(FpgaSelfTest, SevenRegistersTakeTwentyEightThousandPatternWritesAtBusCost) {
    SimRig r(0xF111, 6);
    bus::Reg16* regs[7] = {&r.cmp_data, &r.dut_data[0], &r.dut_data[1], &r.dut_data[2], &r.dut_data[3], &r.data_sel, &r.reg9};
    uint16_t pat[11] = {0x1234, 0x0000, 0xFFFF, 0x5555, 0xAA55, 0x55AA, 0x00FF, 0xFF00, 0xABCD, 0xDEAD, 0xBEEF};
    const uint64_t t0 = ose::vclock_now();
    uint32_t writes = 0, bad = 0;
    for (int it = 0; it < 1000; ++it) {
        for (int k = 0; k < 4; ++k) {
            for (int j = 0; j < 7; ++j) {
                // The seven registers are written before the first is read back, so two that
                // shared storage would show up as bad.
                regs[j]->write(pat[k + j]);
                ++writes;
            }
            for (int j = 0; j < 7; ++j) {
                const uint16_t got = regs[j]->read();
                // The last register keeps its low byte only. The index k + j reaches 9 at most,
                // inside the 11 patterns.
                const uint16_t mask = j == 6 ? 0xFF : 0xFFFF;
                if ((got & mask) != (pat[k + j] & mask)) ++bad;
            }
        }
        // Shifts the patterns by one for the next round; 0xFFFF wraps to 0.
        for (uint16_t& p : pat) ++p;
    }
    EXPECT_EQ(writes, 28000u);
    EXPECT_EQ(bad, 0u);
    // 28,000 writes and as many reads at 100 ns each, 5.6 ms of virtual time.
    EXPECT_EQ(ose::vclock_now() - t0, 56000u * 100u);
    EXPECT_EQ(r.reg9.read() & 0xFF00, 0) << "resource 9 implements only bits 0-7";
}

TEST(FpgaSelfTest, StuckRegisterBitAndBadRamWord) {
    SimRig r(0xF111, 4);
    r.fpga.add_hook(fpga::parse_fpga_hook("fpga:reg-stuck:compare-data:3:0"));
    r.cmp_data.write(0xFFFF);
    // Bit 3 held at 0 turns 0xFFFF into 0xFFF7; likewise 0x314 loses bit 8 below and reads 0x214.
    EXPECT_EQ(r.cmp_data.read(), 0xFFF7);
    r.fpga.add_hook(fpga::parse_fpga_hook("fpga:reg-stuck:sm-count:8:0"));
    r.sm_count.write(0x314);
    EXPECT_EQ(r.sm_count.read(), 0x214u);
    // RAM: the fast path stores plain words; a bad word bends only its bits.
    r.pb0.write(99, 0x12345678);
    r.pb0.write(100, 0);
    EXPECT_EQ(r.pb0.read(100), 0u);
    // Word 100, bit mask 0x1, forced to 1. The hook acts on a word written before it was added,
    // and word 99 next to it stays whole.
    r.fpga.add_hook(fpga::parse_fpga_hook("fpga:ram-bad:pb0:100:0x1:0x1"));
    EXPECT_EQ(r.pb0.read(100), 1u);
    EXPECT_EQ(r.pb0.read(99), 0x12345678u);
    r.pb1.write(0, 0xFFFFFFFF);
    r.fpga.add_hook(fpga::parse_fpga_hook("fpga:ram-bad:pb1:0:0x20:0"));
    // Bit 0x20 forced to 0.
    EXPECT_EQ(r.pb1.read(0), 0xFFFFFFDFu);
    r.fpga.clear_hooks();
    // The word reads 0 again without a new write, so the hook bent the read and not the stored
    // word.
    EXPECT_EQ(r.pb0.read(100), 0u);
    // RAM words keep page byte k at RAM byte k.
    r.pb0.write(1, 0xA1B2C3D4);
    const uint8_t* raw = r.fpga.ram_bytes(fpga::Ram::PageBuf0);
    // Word 1 covers bytes 4 to 7, highest byte first, the same layout copy_to produces.
    EXPECT_EQ(raw[4], 0xA1);
    EXPECT_EQ(raw[7], 0xD4);
}

TEST(FpgaSelfTest, HookSpecsAreParsedOrRefusedClearly) {
    EXPECT_EQ(fpga::parse_fpga_hook("fpga:sm-hang:once").once, true);
    // 4600 is a valid word index because the stream RAM has 4608 words; 2048 for pb0 below is one
    // past its end.
    EXPECT_EQ(fpga::parse_fpga_hook("fpga:ram-bad:vqram:4600:1:1").a, 4600u);
    // Mostly one wrong part per spec: an unknown name, a bit or word out of range, a value not
    // accepted, text that is no number, or the missing fpga prefix.
    const char* bad[] = {"fpga:nope", "fpga:reg-stuck:nosuch:3:0", "fpga:reg-stuck:reg9:40:0", "fpga:ram-bad:pb0:2048:1:1",
                         "fpga:load-error:0x400", "fpga:sm-status:0x10", "fpga:bramaddr-xor:zz", "sm-hang"};
    for (const char* b : bad) EXPECT_THROW(fpga::parse_fpga_hook(b), std::invalid_argument) << b;
    try {
        fpga::parse_fpga_hook("fpga:ram-bad:pb7:0:1:1");
        // Reached only if the parser accepts pb7; without it a missing exception would pass
        // unnoticed.
        FAIL();
    } catch (const std::invalid_argument& e) {
        // The message has to list the RAM names that are accepted, so that a mistyped spec can be
        // put right from it.
        EXPECT_NE(std::string(e.what()).find("pb0, pb1, addr or vqram"), std::string::npos);
    }
}

}  // namespace
