// Program jobs end to end on the processor path (standard FPGA) and the
// state-machine path (accelerated FPGA): device contents against an
// independent skip mapping, read-back, failures of single sockets, host
// events, the page filters and the per-page socket selection.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "bbm/BadBlockMgr.h"
#include "platform/ose/shell.h"
#include "tests/core/stdnand/dataops_helper.h"

namespace {

using dataops::AddFault;
using dataops::BlockErased;
using dataops::CompareBlock;
using dataops::DataJob;
using dataops::KthGood;
using dataops::MakeImage;
using dataops::PageErased;
using dataops::SetFactoryBad;
using dataops::UseImage;
using nand::FaultSpec;
using stdnandtest::Checks;
using stdnandtest::FindOp;
using stdnandtest::Job;
using stdnandtest::LogCount;
using stdnandtest::LogHas;
using stdnandtest::MiscompareText;
using stdnandtest::OpSummary;
using stdnandtest::RunJob;
using stdnandtest::SimState;

const std::vector<uint32_t> kBad[4] = {{2}, {1, 5}, {}, {3, 4, 7}};

void FactoryBadPerSocket(nand::NandArray& d) {
    for (int dut = 0; dut < 4; ++dut) SetFactoryBad(d, dut, kBad[dut]);
}

// Every operation of the job passed.
void AllPassed(const host::JobReport& r, Checks& c) {
    for (const host::OperationRecord& o : r.operations) c.expect(o.passed, OpSummary(&o));
}

// ---------------------------------------------------------------- full jobs

struct FullCase {
    const char* name;
    const char* fpga;
    uint32_t window;
    std::vector<std::string> extra;
};

class FullJob : public ::testing::TestWithParam<FullCase> {};

TEST_P(FullJob, DevicesHoldTheImageThroughTheSkipMappingAndReadBackEqualsIt) {
    const FullCase& fc = GetParam();
    constexpr uint32_t kBlocks = 10;
    const std::vector<uint8_t> image = MakeImage(kBlocks);
    std::vector<std::string> settings = {"Bad block handling type=1"};
    for (const std::string& s : fc.extra) settings.push_back(s);
    Job j = DataJob(fc.fpga, kBlocks, settings);
    j.ops = {"initialize", "powerup", "idcheck", "erase", "blankcheck", "program", "verify", "read", "powerdown"};
    UseImage(j, image, fc.window);
    j.devices = FactoryBadPerSocket;
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost& h, SimState& sim,
                                          Checks& c) {
        AllPassed(r, c);
        c.expect(r.miscompares.empty(), "no failure reports: " + MiscompareText(r));
        for (int dut = 0; dut < 4; ++dut) {
            const nand::Device& d = sim.devices->dut(dut);
            std::vector<bool> used(dataops::kDevBlocks, false);
            for (uint32_t k = 0; k < kBlocks; ++k) {
                const uint32_t phys = KthGood(kBad[dut], k);
                used[phys] = true;
                const std::string diff = CompareBlock(d, phys, image, k);
                c.expect(diff.empty(), diff);
            }
            // Nothing else of the erased range holds data.
            for (uint32_t b = 0; b < kBlocks + 6; ++b) {
                bool bad = false;
                for (uint32_t x : kBad[dut]) bad = bad || x == b;
                if (!used[b] && !bad) c.expect(BlockErased(d, b), "DUT " + std::to_string(dut) + " block " +
                                                                        std::to_string(b) + " not erased");
            }
        }
        const uint8_t* back = h.image().read_out_bytes();
        c.expect(back != nullptr, "read-out present");
        if (back) {
            c.expect(std::memcmp(back, image.data(), image.size()) == 0, "read-back equals the image");
            bool tailErased = true;
            for (size_t k = image.size(); k < image.size() + dataops::kBlockBytes; ++k) tailErased &= back[k] == 0xFF;
            c.expect(tailErased, "blocks not read stay 0xFF");
        }
        for (uint16_t s = 1; s <= 4; ++s) c.eq(h.SocketStateGet(s), 1, "socket active " + std::to_string(s));
        const bool sm = std::string(fc.fpga) != "standard";
        c.eq(sim.fpga->sm_starts() > 0, sm, "state machine used");
        const bool skipped = ose::debug_raw().find("Verify After Programming - Skip separate Verify") != std::string::npos;
        c.eq(skipped, sm && !fc.extra.empty() && fc.extra[0] == "Verify After Programming=1", "separate verify skipped");
    });
    EXPECT_EQ(out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FullJob,
    ::testing::Values(FullCase{"Processor", "standard", 4, {}}, FullCase{"StateMachine", "accelerated", 4, {}},
                      FullCase{"StateMachineOneWindow", "accelerated", 16, {}},
                      FullCase{"StreamingFpgaMemoryImage", "streaming", 4, {}},
                      FullCase{"StateMachineVerifyAfterProgramming", "accelerated", 3, {"Verify After Programming=1"}},
                      FullCase{"ProcessorWithAllowance", "standard", 16, {"Error bits allowed in one page=2"}}),
    [](const ::testing::TestParamInfo<FullCase>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// ---------------------------------------------------------------- failing sockets

struct FailCase {
    const char* name;
    const char* fpga;
    uint32_t logical;
    uint32_t page;
    uint8_t mask;  // as reported: the state machine names a DUT in both nibbles
};
class ProgramFail : public ::testing::TestWithParam<FailCase> {};

TEST_P(ProgramFail, ReportNamesTheFailedPageAndTheOtherSocketsFinish) {
    const FailCase& fc = GetParam();
    constexpr uint32_t kBlocks = 10;
    const std::vector<uint8_t> image = MakeImage(kBlocks, 3);
    Job j = DataJob(fc.fpga, kBlocks, {"Bad block handling type=1"});
    UseImage(j, image, 4);
    const uint32_t phys = KthGood(kBad[1], fc.logical);
    j.devices = [&](nand::NandArray& d) {
        FactoryBadPerSocket(d);
        AddFault(d, 1, FaultSpec::Kind::ProgramFail, phys, 0, 0, 0, static_cast<int32_t>(fc.page));
    };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost& h, SimState& sim,
                                          Checks& c) {
        AllPassed(r, c);
        c.eq(r.miscompares.size(), size_t{1}, "one report: " + MiscompareText(r));
        if (!r.miscompares.empty()) {
            const auto& m = r.miscompares[0];
            c.eq(m.op, 3u, "operation");
            c.eq(unsigned{m.mask}, unsigned{fc.mask}, "DUT mask");
            c.eq(m.address, fc.logical << 12 | fc.page, "block and page");
            c.eq(m.data, 0xC0u, "expected status");
        }
        c.eq(h.SocketStateGet(3), 2, "socket 3 failed by the host");
        for (int dut : {0, 2, 3})
            for (uint32_t k = 0; k < kBlocks; ++k) {
                const std::string diff = CompareBlock(sim.devices->dut(dut), KthGood(kBad[dut], k), image, k);
                c.expect(diff.empty(), diff);
            }
    });
    EXPECT_EQ(out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ProgramFail,
    ::testing::Values(FailCase{"ProcessorMidBlock", "standard", 3, 7, 0x02},
                      FailCase{"StateMachineMidBlock", "accelerated", 3, 7, 0x22},
                      FailCase{"ProcessorLastPageOfLastBlock", "standard", 9, 63, 0x02},
                      FailCase{"StateMachineLastPageOfLastBlock", "accelerated", 9, 63, 0x22},
                      FailCase{"ProcessorLastPageOfWindow", "standard", 3, 63, 0x02}),
    [](const ::testing::TestParamInfo<FailCase>& i) { return std::string(i.param.name); });

struct PathCase {
    const char* name;
    const char* fpga;
};
const auto kPaths = ::testing::Values(PathCase{"Processor", "standard"}, PathCase{"StateMachine", "accelerated"});
std::string PathName(const ::testing::TestParamInfo<PathCase>& i) { return i.param.name; }

class NeverReady : public ::testing::TestWithParam<PathCase> {};

TEST_P(NeverReady, OneReportAfterTheTimeOutThenTheOthersFinish) {
    const bool sm = std::string(GetParam().fpga) == "accelerated";
    constexpr uint32_t kBlocks = 3;
    const std::vector<uint8_t> image = MakeImage(kBlocks, 5);
    Job j = DataJob(GetParam().fpga, kBlocks, {"Bad block handling type=1"});
    UseImage(j, image);
    j.devices = FactoryBadPerSocket;
    j.after_op = [](const host::OperationRecord& rec, host::ReplacementHost&, SimState& sim) {
        if (rec.name != "erase") return;
        nand::FaultSpec f;
        f.kind = FaultSpec::Kind::BusyForever;
        f.busy_mask = nand::kBusyProgram;
        sim.devices->dut(2).add_fault(f);
    };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost& h, SimState& sim,
                                          Checks& c) {
        AllPassed(r, c);
        c.eq(r.miscompares.size(), size_t{1}, "one report: " + MiscompareText(r));
        if (!r.miscompares.empty()) {
            c.eq(r.miscompares[0].op, 3u, "operation");
            c.eq(unsigned{r.miscompares[0].mask}, sm ? 0x44u : 0x04u, "DUT 2 not ready");
            c.eq(r.miscompares[0].address, 0u, "the first page");
        }
        c.eq(h.SocketStateGet(2), 2, "socket 2 failed");
        for (int dut : {0, 1, 3})
            for (uint32_t k = 0; k < kBlocks; ++k) {
                const std::string diff = CompareBlock(sim.devices->dut(dut), KthGood(kBad[dut], k), image, k);
                c.expect(diff.empty(), diff);
            }
    });
    EXPECT_EQ(out, "");
}
INSTANTIATE_TEST_SUITE_P(Paths, NeverReady, kPaths, PathName);

class HostEvent : public ::testing::TestWithParam<PathCase> {};

TEST_P(HostEvent, StopsAtABlockBoundaryWithResultOne) {
    const bool sm = std::string(GetParam().fpga) == "accelerated";
    constexpr uint32_t kBlocks = 6;
    const std::vector<uint8_t> image = MakeImage(kBlocks, 7);
    // First run: the host's event polls before the program operation.
    Job probe = DataJob(GetParam().fpga, kBlocks, {"Bad block handling type=1"});
    probe.ops = {"initialize", "powerup", "program", "powerdown"};
    UseImage(probe, image);
    probe.devices = FactoryBadPerSocket;
    uint64_t before = 0;
    probe.after_op = [&](const host::OperationRecord& rec, host::ReplacementHost& h, SimState&) {
        if (rec.name == "powerup") before = h.calls("SysEvtChk");
    };
    const std::string counted = RunJob(probe, [&](const host::JobReport&, host::ReplacementHost&, SimState&,
                                                  Checks& c) { c.expect(false, std::to_string(before)); });
    const uint64_t polls = std::stoull(counted);
    // The state-machine path polls once before its first block.
    Job j = probe;
    j.after_op = nullptr;
    j.abort_after_calls = static_cast<uint32_t>(polls + (sm ? 4 : 3));
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState& sim,
                                          Checks& c) {
        const host::OperationRecord* p = FindOp(r, "program");
        c.expect(p && !p->has_error && p->result == 1, "stopped: " + OpSummary(p));
        for (int dut = 0; dut < 4; ++dut) {
            for (uint32_t k = 0; k < 2; ++k) {
                const std::string diff = CompareBlock(sim.devices->dut(dut), KthGood(kBad[dut], k), image, k);
                c.expect(diff.empty(), diff);
            }
            for (uint32_t k = 2; k < kBlocks; ++k)
                c.expect(BlockErased(sim.devices->dut(dut), KthGood(kBad[dut], k)),
                         "logical " + std::to_string(k) + " not programmed");
        }
    });
    EXPECT_EQ(out, "");
}
INSTANTIATE_TEST_SUITE_P(Paths, HostEvent, kPaths, PathName);

}  // namespace

namespace {

// A socket the scheme gives no block sits the block out on every path.
class NoBlock : public ::testing::TestWithParam<PathCase> {};

TEST_P(NoBlock, NoCycleReachesThatSocketForTheBlock) {
    constexpr uint32_t kBlocks = 8;
    const std::vector<uint8_t> image = MakeImage(kBlocks, 61);
    Job j = DataJob(GetParam().fpga, kBlocks, {"Bad block handling type=999"});
    j.ops = {"initialize", "powerup", "erase", "blankcheck", "program", "verify", "read", "powerdown"};
    UseImage(j, image);
    j.script = [](bbmtest::TestScript& s) {
        s.translate = [](uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
            for (int i = 0; i < 4; ++i) physical[i] = logical + 100;
            if (logical == 5) physical[2] = NO_BLOCK;
        };
    };
    j.configure = [before = j.configure](host::HostConfig& cfg) {
        before(cfg);
        cfg.read_dut = 2;
    };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost& h, SimState& sim,
                                          Checks& c) {
        AllPassed(r, c);
        c.expect(r.miscompares.empty(), MiscompareText(r));
        for (int dut = 0; dut < 4; ++dut) {
            const nand::Device& d = sim.devices->dut(dut);
            for (uint32_t k = 0; k < kBlocks; ++k) {
                if (dut == 2 && k == 5) continue;
                c.expect(CompareBlock(d, 100 + k, image, k).empty(), CompareBlock(d, 100 + k, image, k));
            }
            // Block 0 (where a no-block address would land) and block 5 untouched.
            for (uint32_t b : {0u, 5u}) c.eq(d.program_count(b, 0), 0u, "DUT " + std::to_string(dut) + " block " + std::to_string(b));
        }
        c.expect(BlockErased(sim.devices->dut(2), 105), "DUT 2 logical 5 left out");
        // The read socket had no block for logical 5: its read-out stays 0xFF.
        const uint8_t* back = h.image().read_out_bytes();
        bool erased = back != nullptr;
        for (uint32_t k = 0; back && k < dataops::kBlockBytes; ++k) erased = erased && back[5 * dataops::kBlockBytes + k] == 0xFF;
        c.expect(erased, "read-out of logical 5 erased");
        c.expect(back && std::memcmp(back, image.data(), 5 * dataops::kBlockBytes) == 0, "read-out of logical 0-4");
        for (uint16_t s = 1; s <= 4; ++s) c.eq(h.SocketStateGet(s), 1, "socket back");
    });
    EXPECT_EQ(out, "");
}
INSTANTIATE_TEST_SUITE_P(Paths, NoBlock, kPaths, PathName);

}  // namespace
