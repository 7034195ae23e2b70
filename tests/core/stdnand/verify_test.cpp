// Verify on both paths: bit errors against the page allowance and the block
// budget, reports and answers, strides, the interleaved verify of
// programming, and the order of state-machine results.
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "platform/fpga/FpgaController.h"
#include "tests/core/stdnand/dataops_helper.h"

namespace {

using dataops::AddFault;
using dataops::DataJob;
using dataops::kPageBytes;
using dataops::MakeImage;
using dataops::UseImage;
using nand::FaultSpec;
using stdnandtest::Checks;
using stdnandtest::FindOp;
using stdnandtest::Job;
using stdnandtest::LogCount;
using stdnandtest::LogHas;
using stdnandtest::MiscompareText;
using stdnandtest::OpSummary;
using stdnandtest::RunDirect;
using stdnandtest::RunJob;
using stdnandtest::SimState;

// Flips after the program: only the read-back sees them.
void FlipAfterProgram(Job& j, int dut, uint32_t block, uint32_t page, std::vector<uint32_t> bytes) {
    // Captures by value, because the callback runs long after this function has returned. It
    // replaces any after_op already set, so a test needing other faults as well must write its own
    // callback. The job must be simulated, as sim.devices is dereferenced.
    j.after_op = [=](const host::OperationRecord& rec, host::ReplacementHost&, SimState& sim) {
        if (rec.name != "program") return;
        for (uint32_t byte : bytes) AddFault(*sim.devices, dut, FaultSpec::Kind::Flip, block, page, byte, 0);
    };
}

// With this policy a reported miscompare ends the operation with result 11 in the cases below;
// under the default policy the result stays 0.
host::MisCompareConfig StopPolicy() {
    host::MisCompareConfig m;
    m.kind = host::MisCompareConfig::kStop;
    return m;
}

// The allowance is in bit errors per page. The result is that of the verify operation, which can
// be 0 even when a miscompare was reported.
struct AllowCase {
    const char* name;
    const char* fpga;
    uint32_t allowance;
    bool stop;
    bool reported;
    int result;
};
class Allowance : public ::testing::TestWithParam<AllowCase> {};

// Three flipped bytes in one page of DUT 1 give three bit errors. The limit is inclusive: an
// allowance of 3 passes, 2 reports. Either way the page is judged as a whole, so there is one
// report and not one per byte.
TEST_P(Allowance, ThreeBitErrorsOnOneDutJudgedOnce) {
    const AllowCase& ac = GetParam();
    const bool sm = std::string(ac.fpga) == "accelerated";
    constexpr uint32_t kBlocks = 6;
    Job j = DataJob(ac.fpga, kBlocks,
                    {"Bad block handling type=1", "Error bits allowed in one page=" + std::to_string(ac.allowance)});
    UseImage(j, MakeImage(kBlocks, 29));
    FlipAfterProgram(j, 1, 4, 2, {10, 20, 30});
    if (ac.stop) j.miscompare = StopPolicy();
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        const host::OperationRecord* v = FindOp(r, "verify");
        c.expect(v && !v->has_error && v->result == ac.result, OpSummary(v));
        // Covers the whole job, so a stray report from another page, DUT or operation fails the
        // test too.
        c.eq(r.miscompares.size(), size_t{ac.reported ? 1u : 0u}, MiscompareText(r));
        if (ac.reported && !r.miscompares.empty()) {
            c.eq(r.miscompares[0].op, 5u, "op");
            // The mask has one bit per DUT: 1 << 1 = 0x02.
            c.eq(unsigned{r.miscompares[0].mask}, 0x02u, "DUT 1");
            // The expected address holds the block above the low 12 bits and the page in them: 4 *
            // 0x1000 + 2 = 0x4002.
            c.eq(r.miscompares[0].address, 0x4002u, "block 4 page 2");
        }
        // The log lines are checked only for a non-zero allowance. They name DUT 1 as Skt3, so DUT
        // and socket numbers must not be mixed up when editing the text.
        if (ac.reported && ac.allowance != 0) {
            c.eq(LogCount(r, "Verify blk 4 page 2 - fail Skt3 (3 bit-errors)"), 1, "judged once");
            // Only the processor path is expected to write this line; byte 30 is the last of the
            // three flipped bytes.
            if (!sm)
                c.eq(LogCount(r, "Dut#1 found ErrorBits#3 till byte#30 (in one page), block=#4, page=#2\n"), 1,
                     "count line");
        }
    });
    EXPECT_EQ(out, "");
}
// Result 11 appears only where stop is set. The two "Within" cases expect neither a report nor a
// changed result.
INSTANTIATE_TEST_SUITE_P(
    Paths, Allowance,
    ::testing::Values(AllowCase{"ProcessorOver", "standard", 2, false, true, 0},
                      AllowCase{"ProcessorWithin", "standard", 3, false, false, 0},
                      AllowCase{"ProcessorNoAllowanceStop", "standard", 0, true, true, 11},
                      AllowCase{"StateMachineOver", "accelerated", 2, false, true, 0},
                      AllowCase{"StateMachineWithin", "accelerated", 3, false, false, 0},
                      AllowCase{"StateMachineOverStop", "accelerated", 2, true, true, 11}),
    [](const ::testing::TestParamInfo<AllowCase>& i) { return std::string(i.param.name); });

// Set-mode pages on the processor path: a DUT's bit errors are counted over
// the whole page and judged once, with one report naming the page.
class SetModeAllowance : public ::testing::TestWithParam<std::pair<uint32_t, bool>> {};

// The pair holds the allowance and whether three errors exceed it. The same flips as in the
// gang-page test are used, so the two modes can be compared directly.
TEST_P(SetModeAllowance, ThreeBitErrorsJudgedOnce) {
    const uint32_t allowance = GetParam().first;
    const bool over = GetParam().second;
    constexpr uint32_t kBlocks = 6;
    Job j = DataJob("standard", kBlocks,
                    {"Bad block handling type=999", "Error bits allowed in one page=" + std::to_string(allowance)});
    UseImage(j, MakeImage(kBlocks, 43));
    // Every page of every socket takes image page 0 in set mode.
    j.script = [](bbmtest::TestScript& s) {
        bbmtest::PageAnswer a;
        a.mode = BadBlockMgr::DATA_MODE_SET;
        a.window_offset = {0, 0, 0, 0};
        s.any_page = a;
    };
    // The flips come after programming, so the shared image page is written intact and only DUT
    // 1's copy of block 4 page 2 differs at verify.
    FlipAfterProgram(j, 1, 4, 2, {10, 20, 30});
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        const host::OperationRecord* v = FindOp(r, "verify");
        // Result 0 is expected in both cases, because no stop policy is set here.
        c.expect(v && !v->has_error && v->result == 0, OpSummary(v));
        c.eq(r.miscompares.size(), size_t{over ? 1u : 0u}, MiscompareText(r));
        if (over && !r.miscompares.empty()) {
            c.eq(r.miscompares[0].op, 5u, "op");
            c.eq(unsigned{r.miscompares[0].mask}, 0x02u, "DUT 1");
            c.eq(r.miscompares[0].address, 0x4002u, "block 4 page 2");
        }
        // The set-mode line has its own spacing.
        c.eq(LogCount(r, "Dut#1 found ErrorBits#3 till byte#30 (in one page), block=#4, page =#2\n"), over ? 1 : 0,
             "count line");
        // Below the limit both log lines must be absent, so errors within the allowance leave no
        // trace of this kind.
        c.eq(LogCount(r, "Verify blk 4 page 2 - fail Skt3 (3 bit-errors)"), over ? 1 : 0, "judged once");
    });
    EXPECT_EQ(out, "");
}
// Three errors against an allowance of 2 are over it; against 3 they are exactly at the limit and
// pass.
INSTANTIATE_TEST_SUITE_P(Allowances, SetModeAllowance,
                         ::testing::Values(std::make_pair(2u, true), std::make_pair(3u, false)));

// The block budget on the state machine: each page within its allowance, the
// block's sum over the budget.
TEST(BlockBudget, StateMachineFailsThePageThatExhaustsIt) {
    // The budget of block 4 starts at 4. Page 2 takes two errors and leaves 2, page 3 takes two
    // and leaves 0, and page 4 fails with a single error, although the page allowance of 2 would
    // let it pass.
    Job j = DataJob("accelerated", 6, {"Bad block handling type=999", "Error bits allowed in one page=2"});
    UseImage(j, MakeImage(6, 31));
    j.script = [](bbmtest::TestScript& s) { s.error_bits_in_block_all = 4; };
    j.after_op = [](const host::OperationRecord& rec, host::ReplacementHost&, SimState& sim) {
        if (rec.name != "program") return;
        // Two errors equal the page allowance, so neither this page nor the next may be reported
        // on its own account.
        for (uint32_t byte : {1u, 2u}) AddFault(*sim.devices, 1, FaultSpec::Kind::Flip, 4, 2, byte, 0);
        for (uint32_t byte : {1u, 2u}) AddFault(*sim.devices, 1, FaultSpec::Kind::Flip, 4, 3, byte, 0);
        AddFault(*sim.devices, 1, FaultSpec::Kind::Flip, 4, 4, 1, 0);
        // The next block has a budget of its own.
        for (uint32_t byte : {1u, 2u}) AddFault(*sim.devices, 1, FaultSpec::Kind::Flip, 5, 0, byte, 0);
    };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        // One report in all also proves the reset between blocks: block 5 has two errors, which
        // would fail if it inherited the exhausted budget.
        c.eq(r.miscompares.size(), size_t{1}, MiscompareText(r));
        if (!r.miscompares.empty()) {
            c.eq(r.miscompares[0].op, 5u, "op");
            c.eq(unsigned{r.miscompares[0].mask}, 0x02u, "DUT 1");
            c.eq(r.miscompares[0].address, 0x4004u, "the page that exhausted the budget");
        }
        // The line quotes the budget left before this page's error is taken off, hence 0 left and
        // 1 found.
        c.eq(LogCount(r, "Verify blk 4 page 4 - fail Skt3 (1 bit-errors, only 0 bit-errors left allowed in this block)"),
             1, "budget line");
    });
    EXPECT_EQ(out, "");
}

// No faults are injected: the budget alone has to make verify raise the error, before any
// miscompare could explain it.
TEST(BlockBudget, ProcessorPathRefusesABudget) {
    Job j = DataJob("standard", 2, {"Bad block handling type=999"});
    UseImage(j, MakeImage(2, 37));
    j.script = [](bbmtest::TestScript& s) { s.error_bits_in_block_all = 5; };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost& h, SimState&, Checks& c) {
        const host::OperationRecord* v = FindOp(r, "verify");
        c.expect(v && v->has_error && v->error.code == 552 &&
                     v->error.text == "TotallyErrorBitsAllowedInBlock not supported on KVI",
                 OpSummary(v));
        // Sockets are numbered from 1 here, while DUTs count from 0. The refusal must not have
        // switched any of the four off.
        for (uint16_t s = 1; s <= 4; ++s) c.eq(h.SocketStateGet(s), 1, "socket active");
    });
    EXPECT_EQ(out, "");
}

// The mixed result of the state machine's worked case: DUT 0 timed out (not
// judged), DUT 1 within allowance and budget (passes, budget 10 -> 8).
TEST(ProcessVerifyBitFail, TimedOutDutNotJudgedCountedDutPasses) {
    Job j;
    // RunDirect does not execute this list for the test; the body has to call Initialize and
    // PowerUp itself, in that order.
    j.ops = {"initialize", "powerup"};
    j.fpga_kind = "accelerated";
    j.fpga_version = 0xF111;
    j.fpga_revision = 6;
    j.settings = {"Bad block handling type=999", "Error bits allowed in one page=2"};
    j.script = [](bbmtest::TestScript& s) { s.error_bits_in_block_all = 10; };
    const std::string out = RunDirect(j, [](stdnandtest::Direct& d, Checks& c) {
        c.expect(d.op("initialize", [&] { d.alg().Initialize(); }), "initialize");
        c.expect(d.op("powerup", [&] { d.alg().PowerUp(); }), "powerup");
        // Loads the budget for block 4, which the checks below expect to start at 10 for each of
        // the two DUTs read.
        d.alg().SetUpAllowance(4, true);
        fpga::FpgaHook stuck;
        stuck.kind = fpga::FpgaHook::Kind::RegStuck;
        stuck.reg = "bit-error";
        stuck.a = 5;
        stuck.value = 1;
        // Added after power-up, so the two set-up steps run against unaltered registers.
        d.fpga().add_hook(stuck);
        // 0x13 has bits 0, 1 and 4 set: DUTs 0 and 1 in the low half, and the timeout of DUT 0 in
        // the high half. DUT 1 is forgiven and loses its bit, which leaves 0x11.
        const uint16_t r = d.alg().ProcessVerifyBitFail(4, 2, 0x13, nullptr);
        c.eq(unsigned{r}, 0x11u, "report mask");
        c.eq(d.alg().BlkErrBudgetGet(1), 8u, "DUT 1 budget");
        // A timed-out DUT has no usable error count, so nothing may be taken off its budget.
        c.eq(d.alg().BlkErrBudgetGet(0), 10u, "DUT 0 budget untouched");
        // Removed before the body returns, so that the diagnostics check and the destruction of
        // the algorithm run without the stuck register.
        d.fpga().clear_hooks();
    });
    EXPECT_EQ(out, "");
}

struct StrideCase {
    const char* name;
    uint32_t page;
    bool reported;
};
class VerifyLevel : public ::testing::TestWithParam<StrideCase> {};

// A block has 64 pages, so a level of 25 compares 16 of them, pages 0 to 15. The two cases put one
// flip on either side of that edge: page 15 must be found and page 16 must go unnoticed.
TEST_P(VerifyLevel, StateMachineComparesTheFirstQuarterOfEachBlock) {
    Job j = DataJob("accelerated", 3, {"Bad block handling type=1", "Verify Level=25"});
    UseImage(j, MakeImage(3, 41));
    // One flip is enough, because no page allowance is set for this job.
    FlipAfterProgram(j, 0, 1, GetParam().page, {100});
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        c.eq(r.miscompares.size(), size_t{GetParam().reported ? 1u : 0u}, MiscompareText(r));
        if (GetParam().reported && !r.miscompares.empty())
            c.eq(r.miscompares[0].address, 0x1000u | GetParam().page, "page");
        // Shows that the setting was really read; otherwise the page 15 case would also pass with
        // a full verify.
        c.expect(LogHas(r, "Verify Level=25"), "setting echoed");
    });
    EXPECT_EQ(out, "");
}
INSTANTIATE_TEST_SUITE_P(Strides, VerifyLevel,
                         ::testing::Values(StrideCase{"Page15Compared", 15, true},
                                           StrideCase{"Page16NotCompared", 16, false}),
                         [](const ::testing::TestParamInfo<StrideCase>& i) { return std::string(i.param.name); });

// A miscompare on a block's last page is reported once, at that page.
TEST(StateMachineResults, LastPageOfABlockReportedOnceNotAgainAtTheNext) {
    // Six blocks leave block 5 to be verified after the faulty page, so a result carried over the
    // block boundary would have a page to show up on.
    Job j = DataJob("accelerated", 6, {"Bad block handling type=1"});
    UseImage(j, MakeImage(6, 43));
    FlipAfterProgram(j, 2, 4, 63, {7});
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        // A second entry would mean that the result of page 63 had been read again for the first
        // page of the next block.
        c.eq(r.miscompares.size(), size_t{1}, MiscompareText(r));
        if (!r.miscompares.empty()) {
            c.eq(unsigned{r.miscompares[0].mask}, 0x04u, "DUT 2");
            // Page 63 is 0x3F, the highest page of the block: 4 * 0x1000 + 0x3F = 0x403F.
            c.eq(r.miscompares[0].address, 0x403Fu, "block 4 page 63");
        }
    });
    EXPECT_EQ(out, "");
}

// A stop answered for a gang page is not undone by the set-mode page after it.
TEST(StateMachineResults, StopOnAGangPageEndsBeforeTheSetModePage) {
    // Static, because the script stores plain pointers into this buffer and its lambda captures
    // nothing. It is assigned separately so that a repeated run fills it afresh, which a static
    // initializer would not do.
    static std::vector<uint8_t> image;
    image = MakeImage(3, 47);
    Job j = DataJob("accelerated", 3, {"Bad block handling type=999"});
    UseImage(j, image);
    j.script = [](bbmtest::TestScript& s) {
        bbmtest::PageAnswer a;
        a.mode = BadBlockMgr::DATA_MODE_SET;
        // Points at the image's own data for block 1 page 3, so the set-mode page matches and
        // cannot add a miscompare of its own.
        for (int i = 0; i < 4; ++i) a.ptr[i] = image.data() + dataops::kBlockBytes + 3 * kPageBytes;
        s.pages[{1, 3}] = a;
    };
    // The flip sits on page 2, directly before the set-mode page, so the stop is still fresh when
    // the path changes.
    FlipAfterProgram(j, 0, 1, 2, {5});
    j.miscompare = StopPolicy();
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        const host::OperationRecord* v = FindOp(r, "verify");
        // Had the matching page 3 overwritten the stop, the result would no longer be 11.
        c.expect(v && !v->has_error && v->result == 11, OpSummary(v));
        c.eq(r.miscompares.size(), size_t{1}, MiscompareText(r));
    });
    EXPECT_EQ(out, "");
}

// "Verify After Programming": the compares made while programming are judged.
struct InterleavedCase {
    const char* name;
    uint32_t allowance;
    bool stop;
    // Result of the program operation, not of verify: the compares under test happen while
    // programming.
    int programResult;
    bool reported;
};
class VerifyAfterProgramming : public ::testing::TestWithParam<InterleavedCase> {};

// One error on DUT 1 is judged against the allowance during programming: 0 allowed reports it, 1
// allowed lets it pass.
TEST_P(VerifyAfterProgramming, MiscompareFoundWhileProgramming) {
    const InterleavedCase& ic = GetParam();
    Job j = DataJob("accelerated", 4,
                    {"Bad block handling type=1", "Verify After Programming=1",
                     "Error bits allowed in one page=" + std::to_string(ic.allowance)});
    UseImage(j, MakeImage(4, 53));
    // Installed before the job starts, unlike FlipAfterProgram, because the compare happens inside
    // the program operation and a later fault would come too late for it.
    j.devices = [](nand::NandArray& d) { AddFault(d, 1, FaultSpec::Kind::Flip, 2, 3, 9, 1); };
    if (ic.stop) j.miscompare = StopPolicy();
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        const host::OperationRecord* p = FindOp(r, "program");
        c.expect(p && !p->has_error && p->result == ic.programResult, OpSummary(p));
        c.eq(r.miscompares.size(), size_t{ic.reported ? 1u : 0u}, MiscompareText(r));
        if (ic.reported && !r.miscompares.empty()) {
            // Op 5 is the same code as in the verify tests above, even though the miscompare was
            // found while programming.
            c.eq(r.miscompares[0].op, 5u, "verify report");
            c.eq(unsigned{r.miscompares[0].mask}, 0x02u, "DUT 1");
            // 2 * 0x1000 + 3 = 0x2003.
            c.eq(r.miscompares[0].address, 0x2003u, "block 2 page 3");
        }
    });
    EXPECT_EQ(out, "");
}
// Only the stop case changes the program result. Without it the miscompare is reported and
// programming still ends with 0.
INSTANTIATE_TEST_SUITE_P(Cases, VerifyAfterProgramming,
                         ::testing::Values(InterleavedCase{"Reported", 0, false, 0, true},
                                           InterleavedCase{"StopEndsTheProgramWith11", 0, true, 11, true},
                                           InterleavedCase{"WithinAllowance", 1, false, 0, false}),
                         [](const ::testing::TestParamInfo<InterleavedCase>& i) { return std::string(i.param.name); });

}  // namespace
