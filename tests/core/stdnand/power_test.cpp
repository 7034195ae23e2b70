// Power-up, the ID checks and power-down on four simulated sockets.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/DeviceTables.h"
#include "platform/ose/shell.h"
#include "tests/core/stdnand/stdnand_helper.h"

namespace {

using stdnandtest::Checks;
using stdnandtest::FindOp;
using stdnandtest::Job;
using stdnandtest::LogCount;
using stdnandtest::LogHas;
using stdnandtest::MiscompareText;
using stdnandtest::OpSummary;
using stdnandtest::RunJob;
using stdnandtest::SimState;

void SetFactoryBad(nand::NandArray& d, int dut, std::vector<uint32_t> blocks) {
    nand::Profile p = d.dut(dut).profile();
    p.factory_bad = std::move(blocks);
    d.configure(dut, p);
}

void ExpectPassed(const host::JobReport& r, Checks& c) {
    for (const host::OperationRecord& o : r.operations) c.expect(o.passed, "passed: " + OpSummary(&o));
}

TEST(PowerUp, FactoryBadBlocksReachTheSchemeInAscendingOrder) {
    Job j;
    j.ops = {"initialize", "powerup", "powerdown"};
    j.settings = {"Bad block handling type=999"};
    j.devices = [](nand::NandArray& d) {
        SetFactoryBad(d, 0, {700, 5});
        SetFactoryBad(d, 2, {5, 31});
    };
    const std::string out = RunJob(j, [](const host::JobReport& r, host::ReplacementHost& h, SimState&, Checks& c) {
        ExpectPassed(r, c);
        std::vector<std::pair<int64_t, int64_t>> reports;
        std::vector<std::string> order;
        for (const auto& k : bbmtest::CurrentScript().calls) {
            if (k.op == "ReportBadBlock") reports.push_back({k.args[1], k.args[0]});
            if (k.op == "NewDevicesNotify" || k.op == "ReportBadBlock" || k.op == "ReportBackBadBlock" ||
                k.op == "PostBadBlockInfo" || k.op == "BadBlocksReadNotify" || k.op == "GetBlocksToMarkBad" ||
                k.op == "BB_InitialHandleBBMark")
                if (order.empty() || order.back() != k.op) order.push_back(k.op);
        }
        const std::vector<std::pair<int64_t, int64_t>> want = {{5, 0x5}, {31, 0x4}, {700, 0x1}};
        c.expect(reports == want, "reports (block, mask) ascending");
        // One scan at power-up and one re-check at power-down, each opened by the scheme's hook.
        const std::vector<std::string> wantOrder = {"BB_InitialHandleBBMark", "GetBlocksToMarkBad",
                                                    "NewDevicesNotify",       "ReportBadBlock",
                                                    "ReportBackBadBlock",     "PostBadBlockInfo",
                                                    "BadBlocksReadNotify",    "BB_InitialHandleBBMark"};
        c.expect(order == wantOrder, "notification order");
        c.expect(r.miscompares.empty(), "no failure report: " + MiscompareText(r));
        // The scheme's lists reach the event log.
        c.expect(LogHas(r, "Skt4 bad blocks= < 2> 5, 700,"), "DUT 0 list posted");
        c.expect(LogHas(r, "Skt2 bad blocks= < 2> 5, 31,"), "DUT 2 list posted");
        c.expect(LogHas(r, "Skt3 bad blocks= < 0>"), "empty list posted");
        // Supplies: 1, 3 pending, then 2 applied; all off at the end.
        const auto& s = h.supply_calls();
        c.expect(s.size() >= 6, "six supply calls");
        if (s.size() >= 6) {
            c.eq(s[0].supply, 1, "first supply");
            c.eq(s[1].supply, 3, "second supply");
            c.eq(s[2].supply, 2, "third supply");
            c.expect(!s[0].apply && !s[1].apply && s[2].apply, "applied with supply 2");
            c.eq(s[3].supply, 1, "off: 1");
            c.eq(s[5].supply, 3, "off: 3 last");
            c.expect(s[5].apply && s[5].level == 0, "applied off");
        }
        c.expect(!r.scan_unclosed, "scan closed");
    });
    EXPECT_EQ(out, "");
}

struct FpgaCase {
    const char* name;
    uint16_t version;
    uint8_t revision;
};
class FpgaKinds : public ::testing::TestWithParam<FpgaCase> {};

// The state-machine FPGAs load the NAND parameters at Initialize and power-up;
// the processor-side operations run the same on every kind.
TEST_P(FpgaKinds, PowerCycleAndEraseOnEveryKind) {
    const FpgaCase p = GetParam();
    Job j;
    j.ops = {"initialize", "powerup", "idcheck", "erase", "powerdown"};
    j.settings = {"Bad block handling type=999"};
    j.fpga_version = p.version;
    j.fpga_revision = p.revision;
    j.configure = [](host::HostConfig& cfg) { cfg.erase_blocks = std::vector<host::BlockRange>{{0, 3}}; };
    j.devices = [](nand::NandArray& d) { SetFactoryBad(d, 3, {2}); };
    const std::string out = RunJob(j, [](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        ExpectPassed(r, c);
        const std::vector<std::pair<int64_t, int64_t>> want = {{2, 0x8}};
        std::vector<std::pair<int64_t, int64_t>> reports;
        for (const auto& k : bbmtest::CurrentScript().calls)
            if (k.op == "ReportBadBlock") reports.push_back({k.args[1], k.args[0]});
        c.expect(reports == want, "factory bad block found");
        c.expect(r.miscompares.empty(), MiscompareText(r));
    });
    EXPECT_EQ(out, "");
}

INSTANTIATE_TEST_SUITE_P(PowerUp, FpgaKinds,
                         ::testing::Values(FpgaCase{"Standard", 0x0010, 0}, FpgaCase{"Accelerated", 0xF110, 5},
                                           FpgaCase{"Streaming", 0xF112, 2}),
                         [](const ::testing::TestParamInfo<FpgaCase>& i) { return std::string(i.param.name); });

struct NotifyRefusal {
    const char* name;
    bool report_fails;
    const char* text;
};
class SchemeNotificationRefusal : public ::testing::TestWithParam<NotifyRefusal> {};

TEST_P(SchemeNotificationRefusal, EndsPowerUp) {
    const NotifyRefusal p = GetParam();
    Job j;
    j.ops = {"initialize", "powerup", "powerdown"};
    j.settings = {"Bad block handling type=999"};
    j.script = [&](bbmtest::TestScript& s) {
        if (p.report_fails)
            s.report_bad_block = 1;
        else
            s.bad_blocks_read_notify = 1;
    };
    j.devices = [](nand::NandArray& d) { SetFactoryBad(d, 1, {3, 4}); };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        const host::OperationRecord* up = FindOp(r, "powerup");
        c.expect(up && up->has_error && up->error.code == 553 && up->error.text == p.text, OpSummary(up));
        int reports = 0;
        for (const auto& k : bbmtest::CurrentScript().calls) reports += k.op == "ReportBadBlock";
        c.eq(reports, p.report_fails ? 1 : 2, "reports stop at the first refusal");
    });
    EXPECT_EQ(out, "");
}

INSTANTIATE_TEST_SUITE_P(
    PowerUp, SchemeNotificationRefusal,
    ::testing::Values(NotifyRefusal{"ReportBadBlock", true, "Unknown error calling ReportBadBlock"},
                      NotifyRefusal{"BadBlocksReadNotify", false,
                                    "unexpected number or position of bad blocks see eventlog"}),
    [](const ::testing::TestParamInfo<NotifyRefusal>& i) { return std::string(i.param.name); });

TEST(PowerUp, SupplyOrderFollowsOptionBit31) {
    Job j;
    j.ops = {"initialize", "powerup", "powerdown"};
    j.settings = {"Bad block handling type=1"};
    j.configure = [](host::HostConfig&) { _parms.devOptions |= 0x80000000u; };
    const std::string out = RunJob(j, [](const host::JobReport& r, host::ReplacementHost& h, SimState&, Checks& c) {
        ExpectPassed(r, c);
        const auto& s = h.supply_calls();
        c.expect(s.size() >= 3 && s[0].supply == 3 && s[1].supply == 1 && s[2].supply == 2, "3, 1, then 2");
    });
    EXPECT_EQ(out, "");
}

TEST(PowerUp, WrongManufacturerByteOnDut2IsReported) {
    Job j;
    j.ops = {"initialize", "powerup", "idcheck", "powerdown"};
    j.settings = {"Bad block handling type=1"};
    j.devices = [](nand::NandArray& d) {
        nand::FaultSpec f;
        f.kind = nand::FaultSpec::Kind::IdByte;
        f.a = 0;
        f.b = 0xEC;
        d.dut(2).add_fault(f);
    };
    const std::string out = RunJob(j, [](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        c.expect(FindOp(r, "powerup") && FindOp(r, "powerup")->passed, OpSummary(FindOp(r, "powerup")));
        c.expect(LogHas(r, "StdNand::IDCheckLoop: count = 256"), "loop count posted");
        c.expect(LogHas(r, "StdNand::IDCheckLoop(): failed on socket(s): 2, "), "failed socket posted");
        c.expect(!r.miscompares.empty(), "reported");
        if (!r.miscompares.empty()) {
            const auto& m = r.miscompares.front();
            c.eq(m.op, 0u, "op");
            c.eq(unsigned{m.mask}, 0x4u, "mask");
            c.eq(m.address, 0u, "address");
            c.eq(m.data, uint16_t{0xAD}, "data");
        }
        // DUT 2 has left the job; the host check of the others passes.
        const host::OperationRecord* id = FindOp(r, "idcheck");
        c.expect(id && !id->has_error && id->result != 0, "idcheck passes: " + OpSummary(id));
    });
    EXPECT_EQ(out, "");
}

TEST(PowerUp, SafetyIdCheckCanBeSwitchedOff) {
    Job j;
    j.ops = {"initialize", "powerup", "powerdown"};
    j.settings = {"Bad block handling type=1", "forcely close safety ID check=1"};
    j.devices = [](nand::NandArray& d) {
        nand::FaultSpec f;
        f.kind = nand::FaultSpec::Kind::IdByte;
        f.a = 0;
        f.b = 0xEC;
        d.dut(1).add_fault(f);
    };
    const std::string out = RunJob(j, [](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        ExpectPassed(r, c);
        c.expect(!LogHas(r, "StdNand::IDCheckLoop"), "no ID loop");
        c.expect(r.miscompares.empty(), "no ID reads at all: " + MiscompareText(r));
    });
    EXPECT_EQ(out, "");
}

struct ExtraIdCase {
    const char* name;
    const char* value;
    bool pass;
};
class IDCheckExtraIds : public ::testing::TestWithParam<ExtraIdCase> {};

TEST_P(IDCheckExtraIds, ComparedAfterTheDeviceByte) {
    const ExtraIdCase p = GetParam();
    Job j;
    j.ops = {"initialize", "powerup", "idcheck", "powerdown"};
    j.settings = {"Bad block handling type=1", "extra ID: check extra IDs=2", "extra ID: 1th ID value=0x80",
                  std::string("extra ID: 2th ID value=") + p.value};
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        const host::OperationRecord* id = FindOp(r, "idcheck");
        c.expect(id && !id->has_error, OpSummary(id));
        if (!id) return;
        c.eq(id->result != 0, p.pass, "result");
        if (p.pass) {
            c.expect(r.miscompares.empty(), MiscompareText(r));
        } else {
            c.eq(r.miscompares.size(), size_t{1}, "one report, then the check ends: " + MiscompareText(r));
            if (!r.miscompares.empty()) {
                const auto& m = r.miscompares.front();
                c.expect(m.op == 0 && m.mask == 0xF && m.address == 0xED01 && m.data == 0x16, MiscompareText(r));
            }
        }
    });
    EXPECT_EQ(out, "");
}

INSTANTIATE_TEST_SUITE_P(IDCheck, IDCheckExtraIds,
                         ::testing::Values(ExtraIdCase{"Match", "0x15", true}, ExtraIdCase{"Mismatch", "0x16", false}),
                         [](const ::testing::TestParamInfo<ExtraIdCase>& i) { return std::string(i.param.name); });

TEST(PowerDown, BlockTurningBadIsInconsistent) {
    Job j;
    j.ops = {"initialize", "powerup", "erase", "powerdown"};
    j.settings = {"Bad block handling type=0"};
    j.configure = [](host::HostConfig& cfg) { cfg.erase_blocks = std::vector<host::BlockRange>{{7, 7}}; };
    j.devices = [](nand::NandArray& d) {
        SetFactoryBad(d, 0, {7});
        nand::FaultSpec f;
        f.kind = nand::FaultSpec::Kind::GrowBad;
        f.a = 7;
        f.b = 1;
        d.dut(1).add_fault(f);
    };
    const std::string out = RunJob(j, [](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        c.eq(LogCount(r, "Inconsistent Bad Block Info: Block 7 was 0x1, now it's 0x3\n"), 1, "one line");
        c.eq(LogCount(r, "Inconsistent Bad Block Info"), 1, "only block 7");
        bool reported = false;
        for (const auto& m : r.miscompares)
            if (m.op == 6 && m.mask == 0x2 && m.address == 0 && m.data == 0) reported = true;
        c.expect(reported, "report (6, 0x2, 0, 0): " + MiscompareText(r));
    });
    EXPECT_EQ(out, "");
}

}  // namespace
