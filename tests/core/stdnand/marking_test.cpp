// Bad-block marking: new marks from the scheme, the merge rules at power-up
// and power-down, the zero fill and the fixed mark of scheme 88. The marking
// steps belong to the first program; here they are called directly after a
// power-up, as that program calls them.
#include <gtest/gtest.h>

#include "core/DeviceTables.h"
#include "platform/ose/shell.h"
#include "tests/core/stdnand/stdnand_helper.h"

namespace {

using stdnandtest::Checks;
using stdnandtest::CurrentMarkRequest;
using stdnandtest::Direct;
using stdnandtest::FindOp;
using stdnandtest::Job;
using stdnandtest::LogCount;
using stdnandtest::LogHas;
using stdnandtest::MarkRequest;
using stdnandtest::MiscompareText;
using stdnandtest::OpSummary;
using stdnandtest::RunDirect;
using stdnandtest::RunJob;
using stdnandtest::SimState;

void SetFactoryBad(nand::NandArray& d, int dut, std::vector<uint32_t> blocks) {
    nand::Profile p = d.dut(dut).profile();
    p.factory_bad = std::move(blocks);
    d.configure(dut, p);
}

bool PowerUp(Direct& d, Checks& c) {
    const bool ok = d.op("initialize", [&] { d.alg().Initialize(); }) && d.op("powerup", [&] { d.alg().PowerUp(); });
    c.expect(ok, "initialize and power-up: " + d.error().text);
    return ok;
}

// The first program sets chip enable low before the fill and the id-88 marks.
void CELow(Direct& d) { d.host().PinLevelSet(static_cast<PIN_NAME_E>(alg_params.pinCE), PIN_LOW, 0, 0); }

std::string Marking() { return "Bad block handling type=" + std::to_string(stdnandtest::kMarkingSchemeId); }

std::vector<std::pair<int64_t, int64_t>> Reports() {
    std::vector<std::pair<int64_t, int64_t>> out;
    for (const auto& k : bbmtest::CurrentScript().calls)
        if (k.op == "ReportBadBlock") out.push_back({k.args[1], k.args[0]});
    return out;
}

void Request(int answer, std::vector<uint32_t> dut1Blocks, int pages) {
    MarkRequest& m = CurrentMarkRequest();
    m = MarkRequest();
    m.answer = answer;
    m.blocks[1] = std::move(dut1Blocks);
    m.pages = pages;
    m.page.assign(2112, 0xFF);
    m.page[2048] = 0x00;
}

TEST(NewBadBlocks, MarkedOnTheirDutWithinTheBlock) {
    Job j;
    j.settings = {Marking()};
    j.devices = [](nand::NandArray& d) { SetFactoryBad(d, 1, {7}); };
    Request(0, {100, 1024, 7}, 65);
    const std::string out = RunDirect(j, [](Direct& d, Checks& c) {
        if (!PowerUp(d, c)) return;
        const std::vector<std::pair<int64_t, int64_t>> want = {{7, 0x2}, {100, 0x2}};
        c.expect(Reports() == want, "new block counted, the one beyond the device ignored");
        c.expect(ose::debug_raw().find("AddNewBadBlocksToTable: DUT1 block 1024 beyond device ignored\n") !=
                     std::string::npos,
                 "ignored block logged");
        c.expect(d.op("program", [&] { d.alg().WriteNewBadBlocks(); }), "marking: " + d.error().text);
        nand::Device& dut1 = d.devices().dut(1);
        for (uint32_t p = 0; p < 64; ++p) {
            c.eq(dut1.program_count(100, p), 1u, "page " + std::to_string(p) + " programmed once");
            c.eq(unsigned{dut1.byte_at(100, p, 2048)}, 0u, "mark data");
        }
        c.eq(dut1.program_count(101, 0), 0u, "nothing beyond the block");
        c.eq(dut1.program_count(7, 2), 0u, "factory bad block not marked again");
        for (int other : {0, 2, 3}) c.eq(d.devices().dut(other).program_count(100, 0), 0u, "other DUTs untouched");
        c.expect(d.host().policy().records().empty(), "no failure report");
        d.op("powerdown", [&] { d.alg().PowerDown(); });
    });
    EXPECT_EQ(out, "");
}

struct MergeCase {
    const char* name;
    int answer;
    bool inconsistent;
};
class PowerDownMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(PowerDownMerge, CountOnlyBlocksStayConsistent) {
    const MergeCase p = GetParam();
    Job j;
    j.ops = {"initialize", "powerup", "powerdown"};
    j.settings = {Marking()};
    j.script = [](bbmtest::TestScript&) {};
    Request(p.answer, {100}, 1);
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState& sim, Checks& c) {
        c.expect(FindOp(r, "powerup")->passed, OpSummary(FindOp(r, "powerup")));
        const std::vector<std::pair<int64_t, int64_t>> want = {{100, 0x2}};
        c.expect(Reports() == want, "counted bad at power-up");
        c.eq(LogCount(r, "Inconsistent Bad Block Info: Block 100 was 0x2, now it's 0x0\n"), p.inconsistent ? 1 : 0,
             "power-down comparison");
        c.eq(sim.devices->dut(1).program_count(100, 0), 0u, "never programmed without a program job");
    });
    EXPECT_EQ(out, "");
}

INSTANTIATE_TEST_SUITE_P(Marking, PowerDownMerge,
                         ::testing::Values(MergeCase{"CountOnly", 1, false}, MergeCase{"ToMark", 0, true}),
                         [](const ::testing::TestParamInfo<MergeCase>& i) { return std::string(i.param.name); });

TEST(NewBadBlocks, SecondPowerUpWithAnInitialCopyRefused) {
    Job j;
    j.settings = {Marking()};
    Request(0, {100}, 1);
    const std::string out = RunDirect(j, [](Direct& d, Checks& c) {
        if (!PowerUp(d, c)) return;
        c.expect(!d.op("powerup", [&] { d.alg().PowerUp(); }), "second power-up refused");
        c.eq(d.error().code, 553u, "code");
        c.eq(d.error().text, std::string("Memory Leak Detected"), "text");
        d.op("powerdown", [&] { d.alg().PowerDown(); });
    });
    EXPECT_EQ(out, "");
}

TEST(FillBadBlock, ErasesFirstAndWaitsForTheErase) {
    Job j;
    j.settings = {"Bad block handling type=999"};
    j.script = [](bbmtest::TestScript& s) {
        s.fill_bad_blocks_with_zeros = 1;
        s.erase_before_fill = 1;
    };
    j.devices = [](nand::NandArray& d) {
        SetFactoryBad(d, 2, {12});
        nand::FaultSpec f;
        f.kind = nand::FaultSpec::Kind::ReadyAfter;
        f.a = 1000;
        f.busy_mask = nand::kBusyErase;
        d.dut(2).add_fault(f);
    };
    const std::string out = RunDirect(j, [](Direct& d, Checks& c) {
        if (!PowerUp(d, c)) return;
        CELow(d);
        c.expect(d.op("program", [&] { d.alg().FillBadBlock(); }), "fill: " + d.error().text);
        nand::Device& dut2 = d.devices().dut(2);
        bool zero = true;
        for (uint32_t pg = 0; pg < 2; ++pg)
            for (uint32_t b = 0; b < 2112; ++b) zero = zero && dut2.byte_at(12, pg, b) == 0x00;
        c.expect(zero, "pages 0 and 1 zero, main and spare");
        c.eq(unsigned{dut2.byte_at(12, 2, 0)}, 0xFFu, "page 2 untouched");
        c.eq(dut2.erase_count(12), 1u, "erased before the fill");
        c.eq(d.devices().dut(0).program_count(12, 0), 0u, "good DUTs not filled");
        c.expect(d.host().policy().records().empty(),
                 "no report for the long erase: " + std::to_string(d.host().policy().records().size()));
        d.op("powerdown", [&] { d.alg().PowerDown(); });
    });
    EXPECT_EQ(out, "");
}

TEST(MarkBadBlock, FixedSpareMarkInEveryPageOfFactoryBadBlocks) {
    Job j;
    j.settings = {"Bad block handling type=999"};
    j.devices = [](nand::NandArray& d) {
        SetFactoryBad(d, 3, {20});
        SetFactoryBad(d, 0, {21});
    };
    const std::string out = RunDirect(j, [](Direct& d, Checks& c) {
        if (!PowerUp(d, c)) return;
        CELow(d);
        c.expect(d.op("program", [&] { d.alg().MarkBadBlock(); }), "marking: " + d.error().text);
        nand::Device& dut3 = d.devices().dut(3);
        for (uint32_t p = 0; p < 64; ++p) {
            for (uint32_t at : {2053u, 2069u, 2085u, 2101u})
                c.eq(unsigned{dut3.byte_at(20, p, at)}, 0u, "mark byte " + std::to_string(at));
            c.eq(unsigned{dut3.byte_at(20, p, 2052)}, p < 2 ? 0xFFu : 0xFFu, "neighbour byte");
            c.eq(unsigned{dut3.byte_at(20, p, 100)}, 0xFFu, "main area");
        }
        c.eq(unsigned{d.devices().dut(0).byte_at(20, 3, 2053)}, 0xFFu, "DUT 0 good at block 20");
        c.eq(unsigned{d.devices().dut(0).byte_at(21, 3, 2053)}, 0u, "DUT 0 bad at block 21");
        c.eq(unsigned{dut3.byte_at(21, 3, 2053)}, 0xFFu, "DUT 3 good at block 21");
        d.op("powerdown", [&] { d.alg().PowerDown(); });
    });
    EXPECT_EQ(out, "");
}

TEST(MarkBadBlock, SixteenBitPartRefusedBeforeAnyWrite) {
    Job j;
    j.settings = {"Bad block handling type=999"};
    j.configure = [](host::HostConfig&) { _parms.dataWidth = 16; };
    const std::string out = RunDirect(j, [](Direct& d, Checks& c) {
        c.expect(d.op("initialize", [&] { d.alg().Initialize(); }), "initialize: " + d.error().text);
        c.expect(!d.op("program", [&] { d.alg().MarkBadBlock(); }), "refused");
        c.eq(d.error().code, 552u, "code");
        c.eq(d.error().text, std::string("MarkBadBlock() can only run with large page device!"), "text");
        for (int i = 0; i < 4; ++i) c.eq(d.devices().dut(i).counters().programs, uint64_t{0}, "no program");
    });
    EXPECT_EQ(out, "");
}

struct MarkAlloc {
    const char* name;
    int step;  // 0 fill, 1 mark
};
class MarkingAllocation : public ::testing::TestWithParam<MarkAlloc> {};

TEST_P(MarkingAllocation, PageBufferRefusedCleanly) {
    const MarkAlloc p = GetParam();
    Job j;
    j.settings = {"Bad block handling type=999"};
    j.devices = [](nand::NandArray& d) { SetFactoryBad(d, 1, {3}); };
    // First learn how many host allocations the power-up leaves behind.
    const std::string counted = RunDirect(j, [](Direct& d, Checks& c) {
        if (!PowerUp(d, c)) return;
        c.expect(false, "calls=" + std::to_string(d.host().memory().calls()));
        d.op("powerdown", [&] { d.alg().PowerDown(); });
    });
    ASSERT_EQ(counted.rfind("calls=", 0), 0u) << counted;
    j.memory.fail_kth = static_cast<uint32_t>(std::stoul(counted.substr(6))) + 1;
    const std::string out = RunDirect(j, [&](Direct& d, Checks& c) {
        if (!PowerUp(d, c)) return;
        CELow(d);
        const bool ok = d.op("program", [&] {
            if (p.step == 0)
                d.alg().FillBadBlock();
            else
                d.alg().MarkBadBlock();
        });
        c.expect(!ok, "refused");
        c.eq(d.error().code, 553u, "code");
        c.eq(d.error().text, std::string("No Enough Memory!"), "text");
        c.eq(d.devices().dut(1).counters().programs, uint64_t{0}, "nothing written");
        d.op("powerdown", [&] { d.alg().PowerDown(); });
    });
    EXPECT_EQ(out, "");
}

INSTANTIATE_TEST_SUITE_P(Marking, MarkingAllocation,
                         ::testing::Values(MarkAlloc{"Fill", 0}, MarkAlloc{"Mark", 1}),
                         [](const ::testing::TestParamInfo<MarkAlloc>& i) { return std::string(i.param.name); });

}  // namespace
