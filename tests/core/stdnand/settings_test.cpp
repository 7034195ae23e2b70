// Initialize: the settings intake, its refusals and what a repeated call
// builds.
#include <gtest/gtest.h>

#include "bbm/BadBlockMgr.h"
#include "core/DeviceTables.h"
#include "core/LM_Phapi.h"
#include "platform/ose/shell.h"
#include "tests/core/stdnand/stdnand_helper.h"

namespace {

using stdnandtest::Checks;
using stdnandtest::FindOp;
using stdnandtest::Job;
using stdnandtest::LogCount;
using stdnandtest::LogHas;
using stdnandtest::OpSummary;
using stdnandtest::RunJob;

bool DebugHas(const std::string& part) { return ose::debug_raw().find(part) != std::string::npos; }

Job InitJob(std::vector<std::string> settings) {
    Job j;
    j.ops = {"initialize"};
    j.settings = std::move(settings);
    j.simulate = false;
    return j;
}

struct Refusal {
    const char* name;
    std::vector<std::string> settings;
    std::vector<std::string> ops;
    uint32_t code;
    const char* text;
    const char* posted_before;  // event-log line posted before the refusal, or null
};

class InitializeRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(InitializeRefusal, EndsInitializeWithItsText) {
    const Refusal& p = GetParam();
    Job j = InitJob(p.settings);
    if (!p.ops.empty()) j.ops = p.ops;
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, stdnandtest::SimState&,
                                          Checks& c) {
        const host::OperationRecord* o = FindOp(r, "initialize");
        c.expect(o && o->has_error, "initialize raised: " + OpSummary(o));
        if (!o || !o->has_error) return;
        c.eq(o->error.code, p.code, "code");
        c.eq(o->error.text, std::string(p.text), "text");
        if (p.posted_before) c.expect(LogHas(r, p.posted_before), std::string("posted ") + p.posted_before);
    });
    EXPECT_EQ(out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Settings, InitializeRefusal,
    ::testing::Values(
        Refusal{"VerifyLevel75", {"Bad block handling type=1", "Verify Level=75"}, {}, 553,
                "Unexpected setting for Verify Level", "Verify Level=75"},
        Refusal{"VerifyAfterProgramming2", {"Bad block handling type=1", "Verify After Programming=2"}, {}, 553,
                "Unexpected setting for Verify After Programming", "Verify After Programming=2"},
        Refusal{"ErrorBits15", {"Bad block handling type=1", "Error bits allowed in one page=15"}, {}, 553,
                "Error bits allowed in one page exceeds maximum of 16", "Error bits allowed in one page=15"},
        Refusal{"Fill00OutsideProgram",
                {"Bad block handling type=1", "Fill00 to Initial BB=1"},
                {"initialize", "powerup", "erase", "powerdown"},
                553,
                "\"Fill00 to Initial BB\" can only be used in Program Job",
                nullptr},
        Refusal{"UnregisteredScheme", {"Bad block handling type=4242"}, {}, 553,
                "Unsupported Bad block handling type ID=0x1092", nullptr}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

TEST(InitializeSettings, UnknownStyleComesFromTheScheme) {
    Job j = InitJob({"Bad block handling type=999", "bad block detection=1"});
    j.script = [](bbmtest::TestScript& s) { s.mark_style = 5; };
    const std::string out = RunJob(j, [](const host::JobReport& r, host::ReplacementHost&, stdnandtest::SimState&,
                                         Checks& c) {
        const host::OperationRecord* o = FindOp(r, "initialize");
        c.expect(o && o->has_error && o->error.code == 553 && o->error.text == "Error: Unknown BB MARK STYLE",
                 OpSummary(o));
        c.expect(LogHas(r, "Please NOT put on programmed chips and blank chips together!\n"), "warning posted");
    });
    EXPECT_EQ(out, "");
}

TEST(InitializeSettings, ErrorBitsFourteenAccepted) {
    const std::string out =
        RunJob(InitJob({"Bad block handling type=1", "Error bits allowed in one page=14"}),
               [](const host::JobReport& r, host::ReplacementHost&, stdnandtest::SimState&, Checks& c) {
                   const host::OperationRecord* o = FindOp(r, "initialize");
                   c.expect(o && o->passed, OpSummary(o));
                   c.expect(LogHas(r, "Error bits allowed in one page=14"), "posted");
               });
    EXPECT_EQ(out, "");
}

struct MaxAllowed {
    uint32_t value;
    uint32_t taken;
};
class BadBlockMaxAllowed : public ::testing::TestWithParam<MaxAllowed> {};

TEST_P(BadBlockMaxAllowed, OnlyValuesBelowTheBlockCountAreTaken) {
    const MaxAllowed p = GetParam();
    Job j = InitJob({"Bad block handling type=999", "BB: max allowed=" + std::to_string(p.value)});
    j.after_op = [](const host::OperationRecord&, host::ReplacementHost&, stdnandtest::SimState&) {};
    const std::string out =
        RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, stdnandtest::SimState&, Checks& c) {
            c.expect(FindOp(r, "initialize") && FindOp(r, "initialize")->passed, OpSummary(FindOp(r, "initialize")));
            c.expect(DebugHas("m_BlkBadMax = #" + std::to_string(p.taken) + ","),
                     "debug line names " + std::to_string(p.taken));
        });
    EXPECT_EQ(out, "");
}

INSTANTIATE_TEST_SUITE_P(Settings, BadBlockMaxAllowed,
                         ::testing::Values(MaxAllowed{1024, 20}, MaxAllowed{1023, 1023}, MaxAllowed{0, 0}));

TEST(InitializeSettings, SchemeGetsTheMaxAllowedItWasBuiltWith) {
    Job j = InitJob({"Bad block handling type=999", "BB: max allowed=1023"});
    uint32_t seen = 0;
    j.after_op = [&](const host::OperationRecord&, host::ReplacementHost&, stdnandtest::SimState&) {
        if (LM_Phapi::m_BBMgr_p) seen = LM_Phapi::m_BBMgr_p->BlkBadMax();
    };
    const std::string out = RunJob(
        j, [&](const host::JobReport&, host::ReplacementHost&, stdnandtest::SimState&, Checks& c) {
            c.eq(seen, 1023u, "scheme's maximum");
        });
    EXPECT_EQ(out, "");
}

struct ExtraIds {
    const char* name;
    uint32_t count;
    const char* line;  // null: no line
};
class ExtraIdSetting : public ::testing::TestWithParam<ExtraIds> {};

TEST_P(ExtraIdSetting, ReadsOnlyCountsOneToTen) {
    const ExtraIds p = GetParam();
    Job j = InitJob({"Bad block handling type=1", "extra ID: check extra IDs=" + std::to_string(p.count),
                     "extra ID: 1th ID value=0xEC"});
    const std::string out =
        RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, stdnandtest::SimState&, Checks& c) {
            c.expect(FindOp(r, "initialize")->passed, OpSummary(FindOp(r, "initialize")));
            if (p.line)
                c.eq(LogCount(r, p.line), 1, std::string("line ") + p.line);
            else
                c.eq(LogCount(r, "extra IDs: "), 0, "no extra-ID line");
        });
    EXPECT_EQ(out, "");
}

INSTANTIATE_TEST_SUITE_P(Settings, ExtraIdSetting,
                         ::testing::Values(ExtraIds{"Eleven", 11, nullptr}, ExtraIds{"Zero", 0, nullptr},
                                           ExtraIds{"Two", 2, "check #2 extra IDs: _0xEC_0xFFFF"}),
                         [](const ::testing::TestParamInfo<ExtraIds>& i) { return std::string(i.param.name); });

TEST(InitializeSettings, Fill00AcceptedInAProgramJob) {
    Job j = InitJob({"Bad block handling type=1", "Fill00 to Initial BB=1"});
    // The job type comes from the listed operations: a program job.
    j.ops = {"initialize", "powerup", "program", "powerdown"};
    j.simulate = true;
    const std::string out =
        RunJob(j, [](const host::JobReport& r, host::ReplacementHost&, stdnandtest::SimState&, Checks& c) {
            const host::OperationRecord* o = FindOp(r, "initialize");
            c.expect(o && o->passed, OpSummary(o));
        });
    EXPECT_EQ(out, "");
}

TEST(InitializeSettings, SecondInitializeBuildsNothingTwice) {
    Job j = InitJob({"Bad block handling type=999", "Skip Free Pages=1"});
    j.ops = {"initialize", "initialize"};
    std::vector<uint32_t> live;
    j.after_op = [&](const host::OperationRecord&, host::ReplacementHost&, stdnandtest::SimState&) {
        live.push_back(LM_Phapi::LiveElements());
    };
    const std::string out =
        RunJob(j, [&](const host::JobReport& r, host::ReplacementHost& h, stdnandtest::SimState&, Checks& c) {
            c.expect(FindOp(r, "initialize", 0)->passed, OpSummary(FindOp(r, "initialize", 0)));
            c.expect(FindOp(r, "initialize", 1)->passed, OpSummary(FindOp(r, "initialize", 1)));
            c.eq(live.size(), size_t{2}, "two operations");
            if (live.size() == 2) {
                c.eq(live[0], 3u, "algorithm, hardware object and scheme");
                c.eq(live[1], live[0], "no element added by the second call");
            }
            const auto& calls = bbmtest::CurrentScript().calls;
            int constructs = 0, inits = 0;
            for (const auto& k : calls) {
                constructs += k.op == "Construct";
                inits += k.op == "Initialize";
            }
            c.eq(constructs, 1, "scheme constructions");
            c.eq(inits, 1, "scheme Initialize calls");
            c.eq(r.leaked_bytes, uint64_t{0}, "host memory leaked");
            (void)h;
        });
    EXPECT_EQ(out, "");
}

TEST(InitializeSettings, ChangedSchemeIdRefusedOnSecondInitialize) {
    Job j = InitJob({"Bad block handling type=1"});
    j.ops = {"initialize", "initialize"};
    j.after_op = [](const host::OperationRecord&, host::ReplacementHost& h, stdnandtest::SimState&) {
        static bool changed = false;
        if (!changed) h.settings().apply_set("Bad block handling type=0");
        changed = true;
    };
    const std::string out =
        RunJob(j, [](const host::JobReport& r, host::ReplacementHost&, stdnandtest::SimState&, Checks& c) {
            const host::OperationRecord* o = FindOp(r, "initialize", 1);
            c.expect(o && o->has_error, "second initialize refused: " + OpSummary(o));
            if (!o || !o->has_error) return;
            c.eq(o->error.code, 553u, "code");
            c.eq(o->error.text, std::string("Bad block handling type changed from 1 to 0: scheme already built"),
                 "text");
        });
    EXPECT_EQ(out, "");
}

TEST(InitializeSettings, SafetyIdSwitchOffIsPostedWhole) {
    const std::string out =
        RunJob(InitJob({"Bad block handling type=1", "forcely close safety ID check=1"}),
               [](const host::JobReport& r, host::ReplacementHost&, stdnandtest::SimState&, Checks& c) {
                   c.eq(LogCount(r, "safety ID check(what is designed to make sure the chip is properly working "
                                    "while detect BB) had been forcely closed, NOT recommend!\n"),
                        1, "one whole line");
               });
    EXPECT_EQ(out, "");
}

TEST(InitializeRefusals, SEPinRefusalRaisedAtInitialize) {
    Job j = InitJob({"Bad block handling type=1"});
    j.configure = [](host::HostConfig&) { _parms.adapterNum = kAdapterSEPin; };
    const std::string out =
        RunJob(j, [](const host::JobReport& r, host::ReplacementHost&, stdnandtest::SimState&, Checks& c) {
            const host::OperationRecord* o = FindOp(r, "initialize");
            c.expect(o && o->has_error, OpSummary(o));
            if (!o || !o->has_error) return;
            c.eq(o->error.code, 552u, "code");
            c.eq(o->error.text, std::string("m_pinSE must be A9 on adapter K317"), "text");
            c.eq(r.leaked_bytes, uint64_t{0}, "nothing allocated before the refusal");
        });
    EXPECT_EQ(out, "");
}

TEST(InitializeRefusals, SeveralDiesWithoutADieTable) {
    Job j = InitJob({"Bad block handling type=1"});
    j.configure = [](host::HostConfig&) { _parms.devOptions |= 0x100u; };
    const std::string out =
        RunJob(j, [](const host::JobReport& r, host::ReplacementHost&, stdnandtest::SimState&, Checks& c) {
            const host::OperationRecord* o = FindOp(r, "initialize");
            c.expect(o && o->has_error && o->error.text == "Error: No die info while die numbers > 1",
                     OpSummary(o));
        });
    EXPECT_EQ(out, "");
}

struct AllocFailure {
    const char* name;
    uint32_t kth;
    const char* text;
};
class InitializeAllocation : public ::testing::TestWithParam<AllocFailure> {};

TEST_P(InitializeAllocation, RefusedWithItsTextAndNoLeak) {
    const AllocFailure p = GetParam();
    Job j = InitJob({"Bad block handling type=1"});
    j.memory.fail_kth = p.kth;
    const std::string out =
        RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, stdnandtest::SimState&, Checks& c) {
            const host::OperationRecord* o = FindOp(r, "initialize");
            c.expect(o && o->has_error, OpSummary(o));
            if (o && o->has_error) c.eq(o->error.text, std::string(p.text), "text");
            c.eq(r.leaked_bytes, uint64_t{0}, "host memory leaked");
        });
    EXPECT_EQ(out, "");
}

// The host-memory requests of a plain Initialize, in order: the two arrays,
// then (after the scheme's own) the erased page.
INSTANTIATE_TEST_SUITE_P(
    Settings, InitializeAllocation,
    ::testing::Values(AllocFailure{"Primary", 1, "No enough memory m_PrimaryBadBlockInfo_p"},
                      AllocFailure{"Secondary", 2, "No enough memory m_SecondaryBadBlockInfo_p"}),
    [](const ::testing::TestParamInfo<AllocFailure>& i) { return std::string(i.param.name); });

// The buffers Initialize takes after the scheme: the erased page, then the
// two free-page maps. Each refused allocation ends Initialize with its text.
TEST(InitializeAllocation, ErasedPageAndFreePageMaps) {
    Job j = InitJob({"Bad block handling type=1", "Skip Free Pages=1", "Skip Last Free Space=1"});
    const std::string counted = RunJob(j, [](const host::JobReport&, host::ReplacementHost& h,
                                             stdnandtest::SimState&, Checks& c) {
        c.expect(false, "calls=" + std::to_string(h.memory().calls()));
    });
    ASSERT_EQ(counted.rfind("calls=", 0), 0u) << counted;
    const uint32_t n = static_cast<uint32_t>(std::stoul(counted.substr(6)));
    const char* const texts[4] = {"No enough memory m_ErasedPage_p", "No enough space for m_pPageFreeStatus",
                                  "No enough space for m_pBlockLastFreeSpaceBgnPage",
                                  "No enough space for m_pBlockScanned_p"};
    for (uint32_t k = 0; k < 4; ++k) {
        j.memory.fail_kth = n - 3 + k;
        const std::string out =
            RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, stdnandtest::SimState&, Checks& c) {
                const host::OperationRecord* o = FindOp(r, "initialize");
                c.expect(o && o->has_error && o->error.code == 553 && o->error.text == texts[k], OpSummary(o));
                c.eq(r.leaked_bytes, uint64_t{0}, "host memory leaked");
            });
        EXPECT_EQ(out, "") << texts[k];
    }
}

TEST(InitializeRefusals, OperationsBeforeAFailedInitializeRefuse) {
    Job j = InitJob({"Bad block handling type=4242"});
    j.ops = {"initialize", "powerup", "powerdown"};
    const std::string out =
        RunJob(j, [](const host::JobReport& r, host::ReplacementHost& h, stdnandtest::SimState&, Checks& c) {
            c.expect(FindOp(r, "initialize")->has_error, "initialize failed");
            const host::OperationRecord* up = FindOp(r, "powerup");
            if (up) c.expect(up->has_error && up->error.text == "Initialization failed", OpSummary(up));
            const host::OperationRecord* down = FindOp(r, "powerdown");
            if (down) c.expect(!down->has_error, OpSummary(down));
            for (int s = 1; s <= 3; ++s) c.eq(h.applied_supply(s), uint16_t{0}, "supply off");
        });
    EXPECT_EQ(out, "");
}

}  // namespace
