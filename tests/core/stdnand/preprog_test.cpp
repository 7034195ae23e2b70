// Pre-programmed blocks: the block beyond the image, a host that cannot give
// the block's data, a failing verify, the last step before the main pass and
// the selection given back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/core/stdnand/dataops_helper.h"

namespace {

using dataops::AddFault;
using dataops::CompareBlock;
using dataops::DataJob;
using dataops::MakeImage;
using dataops::UseImage;
using nand::FaultSpec;
using stdnandtest::Checks;
using stdnandtest::Direct;
using stdnandtest::FindOp;
using stdnandtest::Job;
using stdnandtest::OpSummary;
using stdnandtest::RunDirect;
using stdnandtest::RunJob;
using stdnandtest::SimState;

constexpr uint32_t kAux = 900;

bool BlockAllFF(const nand::Device& d, uint32_t block) {
    std::vector<uint8_t> page(dataops::kPageBytes);
    for (uint32_t p = 0; p < dataops::kPages; ++p) {
        d.read_page(block, p, page.data());
        for (uint8_t v : page)
            if (v != 0xFF) return false;
    }
    return true;
}

// A block at or beyond the image's block count: the scheme's physical
// blocks get the last device block's all-0xFF data, programmed and verified,
// and the host's selection is left alone.
TEST(PreProgrammed, BlockBeyondTheImageIsTheLastDeviceBlockOfErasedData) {
    const std::vector<uint8_t> image = MakeImage(4, 29);
    Job j = DataJob("standard", 4, {"Bad block handling type=997"});
    UseImage(j, image);
    // The scheme hands out pages up to the device's end.
    j.script = [](bbmtest::TestScript& s) {
        s.pre_prog = {{1500, kAux}};
        s.num_blocks_prog = 1024;
    };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost& h, SimState& sim,
                                          Checks& c) {
        for (const host::OperationRecord& o : r.operations) c.expect(o.passed, OpSummary(&o));
        for (int dut = 0; dut < 4; ++dut) {
            const nand::Device& d = sim.devices->dut(dut);
            for (uint32_t p = 0; p < dataops::kPages; ++p)
                c.eq(d.program_count(kAux, p), 1u, "DUT " + std::to_string(dut) + " page " + std::to_string(p));
            c.expect(BlockAllFF(d, kAux), "all 0xFF");
            c.eq(d.program_count(1023, 0), 0u, "the logical number is not the place");
            for (uint32_t k = 0; k < 4; ++k) c.expect(CompareBlock(d, k, image, k).empty(), CompareBlock(d, k, image, k));
        }
        // Program and verify ask the scheme for block 1023's pages first.
        const auto calls = bbmtest::CurrentScript().CallsOf("PageDataGet");
        bool first = calls.size() > 2 * dataops::kPages;
        for (size_t k = 0; first && k < 2 * dataops::kPages; ++k) first = calls[k].args[0] == 1023;
        c.expect(first, "block 1023 programmed and verified first");
        for (uint32_t b = 0; b < 4; ++b) c.expect(h.selection().group_bits(1)[b], "selection kept");
    });
    EXPECT_EQ(out, "");
}

struct Failure {
    const char* name;
    std::function<void(Job&)> setup;
    int code;           // result of the first program; 0: it raised
    uint32_t error;     // the error raised
    const char* text;
};

class PreProgFailure : public ::testing::TestWithParam<Failure> {};

// Each failure ends the first program before the main pass; the block taken
// out of the selection comes back at power-down.
TEST_P(PreProgFailure, EndsTheFirstProgram) {
    const Failure& t = GetParam();
    Job j = DataJob("standard", 4, {"Bad block handling type=997"});
    UseImage(j, MakeImage(4, 31));
    j.ops = {"initialize", "powerup", "program", "powerdown"};
    j.miscompare.kind = host::MisCompareConfig::kStop;
    j.script = [](bbmtest::TestScript& s) { s.pre_prog = {{2, kAux}}; };
    t.setup(j);
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost& h, SimState& sim,
                                          Checks& c) {
        const host::OperationRecord* p = FindOp(r, "program");
        if (t.error) {
            c.expect(p && p->has_error && p->error.code == t.error && p->error.text == t.text, OpSummary(p));
        } else {
            c.expect(p && !p->has_error && p->result == t.code, OpSummary(p));
        }
        for (int dut = 0; dut < 4; ++dut)
            c.eq(sim.devices->dut(dut).program_count(0, 0), 0u, "main pass not run");
        const host::OperationRecord* down = FindOp(r, "powerdown");
        c.expect(down && down->passed, OpSummary(down));
        c.expect(h.selection().group_bits(1)[2], "block 2 back in the selection");
    });
    EXPECT_EQ(out, "") << t.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreProgFailure,
    ::testing::Values(
        // A host image of two blocks cannot give block 2.
        Failure{"image too short",
                [](Job& j) {
                    j.configure = [before = j.configure](host::HostConfig& cfg) {
                        before(cfg);
                        cfg.image_bytes = MakeImage(2, 31);
                        cfg.image_blocks = 2;
                    };
                },
                0, 552, "ImageBufGet Failed"},
        // A bit that reads back flipped on DUT 1: the program passes, its verify does not.
        Failure{"verify fails",
                [](Job& j) {
                    j.devices = [](nand::NandArray& d) { AddFault(d, 1, FaultSpec::Kind::Flip, kAux, 5, 17, 3); };
                },
                11, 0, ""},
        Failure{"program fails",
                [](Job& j) {
                    j.devices = [](nand::NandArray& d) { AddFault(d, 2, FaultSpec::Kind::ProgramFail, kAux, 0, 0, 0, 7); };
                },
                6, 0, ""}),
    [](const ::testing::TestParamInfo<Failure>& i) {
        std::string n = i.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// What Program does before its first-program steps: reset, CE low.
void ProgramPreamble(Direct& d, Checks& c) {
    c.expect(d.op("initialize", [&] { d.alg().Initialize(); }), "initialize");
    c.expect(d.op("powerup", [&] { d.alg().PowerUp(); }), "powerup");
    c.eq(d.alg().ResetDevice(), 0, "reset");
    d.host().PinLevelSet(static_cast<PIN_NAME_E>(8), PIN_LOW, 0, 0);
}

Job DirectJob() {
    Job j = DataJob("standard", 4, {"Bad block handling type=997"});
    UseImage(j, MakeImage(4, 37));
    j.script = [](bbmtest::TestScript& s) { s.pre_prog = {{1, kAux}}; };
    return j;
}

// After the status check the devices are reset from die 0 and left with CE
// low for the main pass; a reset that fails there fails the step.
TEST(PreProgrammed, EndsWithAResetAfterTheStatusCheck) {
    const std::string out = RunDirect(DirectJob(), [](Direct& d, Checks& c) {
        ProgramPreamble(d, c);
        d.devices().dut(0).trace_clear();
        d.devices().dut(0).trace_enable(true);
        int r = -1;
        c.expect(d.op("program", [&] { r = d.alg().PreProgVeriBlocks(); }), "pre-program raised");
        c.eq(r, 0, "result");
        d.devices().dut(0).trace_enable(false);
        // The block's last verify read is confirmed with 0x30; the reset
        // (0xFF, then its ready wait and read set-up) follows it.
        const auto& tr = d.devices().dut(0).trace();
        size_t lastRead = tr.size(), lastReset = tr.size();
        for (size_t k = 0; k < tr.size(); ++k) {
            if (tr[k].type != nand::TraceEntry::Cmd) continue;
            if (tr[k].value == 0x30) lastRead = k;
            if (tr[k].value == 0xFF) lastReset = k;
        }
        c.expect(lastRead < tr.size(), "verify read");
        c.expect(lastReset < tr.size() && lastReset > lastRead, "reset after the block");
        c.eq(d.fpga().pin_level(8), 0, "CE low");
        c.expect(CompareBlock(d.devices().dut(0), kAux, MakeImage(4, 37), 1).empty(), "block programmed");
    });
    EXPECT_EQ(out, "");
}

TEST(PreProgrammed, AFailingLastResetFailsTheStep) {
    Job j = DirectJob();
    j.miscompare.kind = host::MisCompareConfig::kStop;
    const std::string out = RunDirect(j, [](Direct& d, Checks& c) {
        ProgramPreamble(d, c);
        // The block's program and verify reset nothing: the first reset is the last step's.
        nand::FaultSpec f;
        f.kind = FaultSpec::Kind::BusyForever;
        f.busy_mask = nand::kBusyReset;
        f.once = true;
        d.devices().dut(3).add_fault(f);
        int r = -1;
        c.expect(d.op("program", [&] { r = d.alg().PreProgVeriBlocks(); }), "pre-program raised");
        c.eq(r, 6, "result");
        c.eq(d.devices().dut(3).program_count(kAux, dataops::kPages - 1), 1u, "block programmed");
    });
    EXPECT_EQ(out, "");
}

// A second Initialize before the power-down: the block taken out is back in
// the selection before the flags are replaced.
TEST(PreProgrammed, SelectionBackWhenInitializeComesAgain) {
    Job j = DataJob("standard", 4, {"Bad block handling type=997"});
    UseImage(j, MakeImage(4, 41));
    j.ops = {"initialize", "powerup", "program", "initialize"};
    j.script = [](bbmtest::TestScript& s) { s.pre_prog = {{3, kAux}}; };
    bool outAfterProgram = false;
    j.after_op = [&](const host::OperationRecord& rec, host::ReplacementHost& h, SimState&) {
        if (rec.name == "program") outAfterProgram = !h.selection().group_bits(1)[3];
    };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost& h, SimState&, Checks& c) {
        for (const host::OperationRecord& o : r.operations) c.expect(o.passed, OpSummary(&o));
        c.expect(outAfterProgram, "out of the selection after the program");
        c.expect(h.selection().group_bits(1)[3], "back after the second initialize");
    });
    EXPECT_EQ(out, "");
}

}  // namespace
