// The remaining host calls: time, work space, addresses, options, operation
// context, event checks, the error path, the event log, supplies, pins, the
// read phase and the calls handed on to the FPGA model.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/host/JobRunner.h"
#include "platform/ose/shell.h"
#include "tests/platform/host/host_fixture.h"

namespace {

using HostCalls = HostTest;

// Both delay calls move the virtual clock instead of waiting. One count of Delay adds 1000 clock
// units and one of ShortDelay adds 100000, so from 1000 the clock goes to 50001000 and then to
// 50501000. Setting the clock first makes these absolute values predictable.
TEST_F(HostCalls, DelaysAdvanceTheVirtualClock) {
    host::ReplacementHost& h = make();
    ose::vclock_set(1000);
    h.Delay(50000);
    EXPECT_EQ(ose::vclock_now(), 1000u + 50000u * 1000u);
    h.ShortDelay(5);
    EXPECT_EQ(ose::vclock_now(), 1000u + 50000u * 1000u + 5u * 100000u);
    // 0xFFFFFFFF * 1000 is 4294967295000, which needs 64 bits. The expectation below uses ull
    // factors for the same reason, as a 32-bit product would wrap and hide the error.
    h.Delay(0xFFFFFFFFu);  // no 32-bit overflow
    EXPECT_EQ(ose::vclock_now(), 1000u + 50000ull * 1000 + 500000 + 0xFFFFFFFFull * 1000);
}

// Repeated calls hand out the same 1 MiB buffer, so callers share its contents. A null argument is
// accepted as a plain size query. Checking byte 0 and byte 0xFFFFF shows that the fill reaches
// both ends.
TEST_F(HostCalls, WorkSpaceIsOneFilledBuffer) {
    host::ReplacementHost& h = make();
    void* a = nullptr;
    void* b = nullptr;
    EXPECT_EQ(h.WorkSpaceGet(&a), 0x100000u);
    EXPECT_GE(h.WorkSpaceGet(nullptr), 64u * 1024u);
    EXPECT_EQ(h.WorkSpaceGet(&b), 0x100000u);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(static_cast<uint8_t*>(a)[0], 0xA5);
    EXPECT_EQ(static_cast<uint8_t*>(a)[0xFFFFF], 0xA5);
}

TEST_F(HostCalls, WorkSpaceOfSizeZeroIsNull) {
    cfg_.work_space_bytes = 0;
    host::ReplacementHost& h = make();
    // Starts as a non-null pointer, so the null check below proves that the call wrote to it.
    void* p = &cfg_;
    EXPECT_EQ(h.WorkSpaceGet(&p), 0u);
    EXPECT_EQ(p, nullptr);
}

// An addr of 0 marks an id that has no register. Such an id must answer 0 and leave one
// diagnostic, while a known id must leave none.
struct RegCase {
    int id;
    uint32_t addr;
};
class HostResource : public HostTest, public ::testing::WithParamInterface<RegCase> {};

TEST_P(HostResource, AddressOfEachId) {
    host::ReplacementHost& h = make();
    EXPECT_EQ(h.HWRegAddrGet(GetParam().id).value(), GetParam().addr);
    EXPECT_EQ(h.diagnostics().count(), GetParam().addr == 0 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, HostResource,
    ::testing::Values(RegCase{0, 0xFA800010}, RegCase{3, 0xFA80001C}, RegCase{4, 0xFA800040}, RegCase{5, 0xFA400004},
                      RegCase{6, 0xFA400000}, RegCase{7, 0xFA800030}, RegCase{8, 0xFA400014}, RegCase{9, 0xFA40001C},
                      RegCase{12, 0xFA400010}, RegCase{13, 0xFA800020}, RegCase{16, 0xFA80002C},
                      RegCase{21, 0xFA400018}, RegCase{26, 0xFA400008}, RegCase{10, 0}, RegCase{11, 0},
                      RegCase{17, 0}, RegCase{20, 0}, RegCase{-1, 0}, RegCase{27, 0}));

TEST_F(HostCalls, FixedPortsAndBase) {
    host::ReplacementHost& h = make();
    EXPECT_EQ(h.BaseAddrGet(), 0xFA800000u);
    EXPECT_EQ(h.GangSktBaseAddrGet().value(), 0xFA800000u);
    EXPECT_EQ(h.SingleSktBaseAddrGet().value(), 0xFA800004u);
    EXPECT_EQ(h.CompareDataRegAddrGet().value(), 0xFA800008u);
    EXPECT_EQ(h.CompareMaskRegAddrGet().value(), 0xFA80000Cu);
    // The NAND block base is the NAND control register's 64 KB page.
    EXPECT_EQ(h.HWRegAddrGet(4).value() & ~0xFFFFu, h.BaseAddrGet());
}

// The text is the byte count in decimal, and "0" before an image is loaded. Three pages of 2112
// bytes give "6336". Id 17 answers an empty string, not null.
TEST_F(HostCalls, ImageSizeTextIsTheUnpaddedLength) {
    host::ReplacementHost& h = make();
    EXPECT_STREQ(h.InfoStringGet(18), "0");
    EXPECT_STREQ(h.InfoStringGet(17), "");
    h.load_image(std::vector<uint8_t>(3 * 2112, 0));
    EXPECT_STREQ(h.InfoStringGet(18), "6336");
}

// Option 8 is true without being configured, yet a configured false still overrides that default.
// Option 3 shows the opposite direction.
TEST_F(HostCalls, OptionsDefaultToFalseExceptWordOrder) {
    cfg_.options[3] = true;
    host::ReplacementHost& h = make();
    EXPECT_TRUE(h.OptionGet(8));
    EXPECT_TRUE(h.OptionGet(3));
    EXPECT_FALSE(h.OptionGet(0));
    EXPECT_FALSE(h.OptionGet(9));
    cfg_.options[8] = false;
    // make() replaces the host held by the fixture, which destroys the one h refers to, so h must
    // not be used from here on.
    EXPECT_FALSE(make().OptionGet(8));
}

// ops is the operation list of the job and op the operation begun in it. The two are independent:
// "blankcheck" is begun in a job whose list lacks it. word0 is the expected first word of the
// operation record.
struct ContextCase {
    std::vector<std::string> ops;
    const char* op;
    uint32_t word0;
    int job_type;
};
class HostOperationContext : public HostTest, public ::testing::WithParamInterface<ContextCase> {};

TEST_P(HostOperationContext, CurrentOpAndJobType) {
    cfg_.ops = GetParam().ops;
    host::ReplacementHost& h = make();
    EXPECT_EQ(h.JobTypeGet(), GetParam().job_type);  // answered before the first operation
    // The pointer is taken before any operation begins. The checks below read through it, so the
    // record has to be updated in place and must not move between operations.
    uint32_t* rec = h.CurrentOpGet();
    ASSERT_NE(rec, nullptr);
    h.begin_operation(GetParam().op);
    h.set_window_index(3);
    EXPECT_EQ(h.CurrentOpGet(), rec);
    EXPECT_EQ(rec[0], GetParam().word0);
    EXPECT_EQ(rec[1], static_cast<uint32_t>(GetParam().job_type));
    // Word 2 follows the window index set above, whereas word 0 comes from the operation and word
    // 1 from the job type.
    EXPECT_EQ(rec[2], 3u);
    EXPECT_EQ(rec[3], 0u);
}

// These four lists pin down how the job type is chosen. A list with "program" is type 1 even
// though it also verifies and reads, "verify" without "program" is type 2, "read" without either
// is type 3, and a list with none of them is type 0.
const std::vector<std::string> kProgramJob = {"initialize", "powerup", "program", "verify", "read"};
const std::vector<std::string> kVerifyJob = {"initialize", "powerup", "verify", "read"};
const std::vector<std::string> kReadJob = {"initialize", "powerup", "read", "erase"};
const std::vector<std::string> kOtherJob = {"initialize", "powerup", "erase", "blankcheck"};

// The word for "verify" depends on the job: 10 when the job also programs, 13 in the other three
// kinds. Operations such as "initialize", "idcheck" and "protect" share word 0, so that word alone
// does not tell them apart.
INSTANTIATE_TEST_SUITE_P(
    Table, HostOperationContext,
    ::testing::Values(ContextCase{kProgramJob, "initialize", 0, 1}, ContextCase{kProgramJob, "powerup", 0, 1},
                      ContextCase{kProgramJob, "program", 3, 1}, ContextCase{kProgramJob, "verify", 10, 1},
                      ContextCase{kProgramJob, "read", 12, 1}, ContextCase{kProgramJob, "blankcheck", 1, 1},
                      ContextCase{kProgramJob, "erase", 2, 1}, ContextCase{kVerifyJob, "verify", 13, 2},
                      ContextCase{kVerifyJob, "idcheck", 0, 2}, ContextCase{kReadJob, "verify", 13, 3},
                      ContextCase{kReadJob, "read", 12, 3}, ContextCase{kOtherJob, "verify", 13, 0},
                      ContextCase{kOtherJob, "blankcheck", 1, 0}, ContextCase{kOtherJob, "protect", 0, 0},
                      ContextCase{kOtherJob, "powerdown", 0, 0}));

// With a limit of 3, calls 1 and 2 answer 0, call 3 is the first to answer 1, and call 4 stays at
// 1. The call counter goes on after the abort, hence 4.
TEST_F(HostCalls, AbortAfterNCallsAnswersFromTheNthOn) {
    cfg_.abort_after_calls = 3;
    host::ReplacementHost& h = make();
    EXPECT_EQ(h.SysEvtChk(), 0);
    EXPECT_EQ(h.SysEvtChk(), 0);
    EXPECT_EQ(h.SysEvtChk(), 1);
    EXPECT_EQ(h.SysEvtChk(), 1);
    EXPECT_EQ(h.sys_evt_calls(), 4u);
}

// Once a check has seen the flag set, the abort is latched. Clearing the flag afterwards does not
// bring the job back.
TEST_F(HostCalls, OperatorAbortStaysOn) {
    std::atomic<bool> abort_flag{false};
    cfg_.operator_abort = &abort_flag;
    host::ReplacementHost& h = make();
    EXPECT_EQ(h.SysEvtChk(), 0);
    abort_flag = true;
    EXPECT_EQ(h.SysEvtChk(), 1);
    abort_flag = false;
    EXPECT_EQ(h.SysEvtChk(), 1);
}

TEST_F(HostCalls, ExceptionThrowCarriesEverythingAndPostsNothing) {
    host::ReplacementHost& h = make();
    try {
        h.ExceptionThrow(40, 1234, "stdnand", "PageDataGet beyond the window");
        // Reached only if the call above returns, which it must not do.
        FAIL();
    } catch (const FlashProgError& e) {
        EXPECT_EQ(e.code, 40u);
        EXPECT_EQ(e.line, 1234u);
        EXPECT_EQ(e.file, "stdnand");
        EXPECT_EQ(e.text, "PageDataGet beyond the window");
        EXPECT_TRUE(e.has_text);
    }
    try {
        // Null strings arrive as empty strings in the error. has_text keeps the difference between
        // no text given and a text that was passed.
        h.ExceptionThrow(552, 7, nullptr, nullptr);
        FAIL();
    } catch (const FlashProgError& e) {
        EXPECT_EQ(e.code, 552u);
        EXPECT_EQ(e.file, "");
        EXPECT_EQ(e.text, "");
        EXPECT_FALSE(e.has_text);
    }
    // Throwing only carries the data in the exception. It adds nothing to the event log, the
    // diagnostics or the usage errors, so whoever catches it has to do the reporting.
    EXPECT_TRUE(h.event_log().entries().empty());
    EXPECT_EQ(h.diagnostics().count(), 0u);
    EXPECT_TRUE(h.usage_errors().empty());
}

// Entries are stored exactly as posted, with embedded newlines and without a length cut at 5000
// characters. A null post adds a diagnostic but no entry, which is why four posts leave three
// entries.
TEST_F(HostCalls, EventLogKeepsEntriesWhole) {
    host::ReplacementHost& h = make();
    const std::string long_text(5000, 'L');
    h.EvtLogPost("first line\nsecond line\n");
    h.EvtLogPost(long_text.c_str());
    h.EvtLogPost("crlf\r\n\r\n");
    h.EvtLogPost(nullptr);
    ASSERT_EQ(h.event_log().entries().size(), 3u);
    EXPECT_EQ(h.event_log().entries()[0], "first line\nsecond line\n");
    EXPECT_EQ(h.event_log().entries()[1], long_text);
    EXPECT_EQ(h.diagnostics().count(), 1u);
    // The line form normalises line ends: an entry without a newline gains one, and "crlf\r\n\r\n"
    // shrinks to "crlf\n".
    EXPECT_EQ(h.event_log().as_lines(), "first line\nsecond line\n" + long_text + "\ncrlf\n");
}

// A level set with false is only pending. The call with true applies the pending levels of all
// three supplies, so 330 and 180 take effect together with the 0 of supply 2.
TEST_F(HostCalls, SuppliesApplyAllPendingLevelsAtOnce) {
    host::ReplacementHost& h = make();
    h.Supply1LevelSet(330, false);
    h.Supply3LevelSet(180, false);
    EXPECT_EQ(h.applied_supply(1), 0);
    h.Supply2LevelSet(0, true);
    EXPECT_EQ(h.applied_supply(1), 330);
    EXPECT_EQ(h.applied_supply(2), 0);
    EXPECT_EQ(h.applied_supply(3), 180);
    // This 0 stays pending, so supply 1 still reads 330. The call is recorded all the same, making
    // four entries in the call list.
    h.Supply1LevelSet(0, false);
    EXPECT_EQ(h.applied_supply(1), 330);
    ASSERT_EQ(h.supply_calls().size(), 4u);
    EXPECT_EQ(h.supply_calls()[2].supply, 2);
    EXPECT_TRUE(h.supply_calls()[2].apply);
}

TEST_F(HostCalls, PinsAndModes) {
    host::ReplacementHost& h = make();
    h.PinModeSet(static_cast<PIN_NAME_E>(3), 1, PIN_LOW);
    // Initialising the pins forgets the modes set before it, so only the mode of pin 8 is left in
    // the list.
    h.PinsInit(16);
    h.PinModeSet(static_cast<PIN_NAME_E>(8), 1, PIN_HIGH);
    ASSERT_EQ(h.pin_modes().size(), 1u);
    EXPECT_EQ(h.pin_modes()[0].pin, 8u);
    h.PinLevelSet(static_cast<PIN_NAME_E>(12), PIN_LOW, 0, 0);
    // Level 2 is refused with a diagnostic. Pin 8 has had no accepted level, so it still reads -1.
    h.PinLevelSet(static_cast<PIN_NAME_E>(8), static_cast<PIN_LEVEL_E>(2), 0, 0);
    EXPECT_EQ(h.pin_level(12), 0);
    EXPECT_EQ(h.pin_level(8), -1);
    EXPECT_EQ(h.diagnostics().count(), 1u);
}

TEST_F(HostCalls, PinAvailableFollowsTheDevicePinTable) {
    host::ReplacementHost& h = make();
    DEVPINS pins;
    // An entry counts as unused only if it holds kDevPinEmpty with function 0. Every entry is set
    // to that first, so just the two filled in below can match.
    for (DEVPIN_ENTRY& e : pins.entry) e = DEVPIN_ENTRY{kDevPinEmpty, 0};
    pins.entry[0] = DEVPIN_ENTRY{179, 2};
    pins.entry[1] = DEVPIN_ENTRY{kDevPinEmpty, 5};  // 0x1F with a function is a real entry
    h.set_device(&pins, 16);
    EXPECT_TRUE(h.PinAvailable(static_cast<PIN_NAME_E>(179)));
    EXPECT_TRUE(h.PinAvailable(static_cast<PIN_NAME_E>(kDevPinEmpty)));
    EXPECT_FALSE(h.PinAvailable(static_cast<PIN_NAME_E>(12)));
    EXPECT_FALSE(h.PinAvailable(PIN_NONE));
}

TEST_F(HostCalls, ReadPhaseRoutesTheReadDut) {
    // Bit n stands for DUT n: 0xE is binary 1110, so DUT 1 is the lowest one present.
    cfg_.sockets = 0xE;  // DUT 0 empty: the read DUT is DUT 1
    host::ReplacementHost& h = make();
    EXPECT_EQ(h.choose_read_dut(), 1);
    // Bits 8 and 9 of this register select the read DUT, and its top four bits carry the socket
    // mask checked below. Phase 2 must leave both fields intact while it sets 0x200 in the other
    // register.
    EXPECT_EQ((reg6() >> 8) & 3, 1);
    h.ReadPhaseSet(2);
    EXPECT_EQ(reg5() & 0x200, 0x200);
    EXPECT_EQ((reg6() >> 8) & 3, 1);
    EXPECT_EQ(reg6() >> 12, 0xE);
    h.ReadPhaseSet(1);
    EXPECT_EQ(reg5() & 0x200, 0);
    h.ReadPhaseSet(3);
    EXPECT_EQ(h.diagnostics().count(), 1u);
}

// A null pointer and a pointer to null are both refused with 0 bytes and one diagnostic each,
// which adds up to 2.
TEST_F(HostCalls, ImageBufGetNeedsADestination) {
    host::ReplacementHost& h = make();
    uint8_t* none = nullptr;
    EXPECT_EQ(h.ImageBufGet(0, &none, 16), 0u);
    EXPECT_EQ(h.ImageBufGet(0, nullptr, 16), 0u);
    EXPECT_EQ(h.diagnostics().count(), 2u);
    uint8_t buf[16] = {};
    uint8_t* p = buf;
    EXPECT_EQ(h.ImageBufGet(0, &p, 16), 16u);
    EXPECT_EQ(buf[15], 0xFF);  // no image: all 0xFF
}

TEST_F(HostCalls, ImageStreamOpensOnlyForAStreamingJob) {
    // Non-zero start values make it visible that the calls overwrite these variables.
    uint64_t a = 5, pos = 6, c = 7;
    {
        host::ReplacementHost& h = make();
        // A job that does not stream has no stream open.
        EXPECT_TRUE(h.VQ_ImageStreamCtrl(1, &a, &pos, &c));
        EXPECT_EQ(a, 0u);
        a = 1;
        pos = 0;
        EXPECT_FALSE(h.VQ_ImageStreamCtrl(3, &a, &pos, &c));
    }
    cfg_.stream = true;
    host::ReplacementHost& h = make();
    EXPECT_TRUE(h.VQ_ImageStreamCtrl(1, &a, &pos, &c));
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(c, 0u);
    // The count belongs to the new host, so the two calls made on the first one are not in it.
    EXPECT_EQ(h.calls("VQ_ImageStreamCtrl"), 1u);
}

// 0 opens the scan and 1 closes it, and it can be opened again. Any other value, here 2, gives a
// diagnostic.
TEST_F(HostCalls, ScanFailSetOpenAndClosed) {
    host::ReplacementHost& h = make();
    h.ScanFailSet(0);
    EXPECT_TRUE(h.scan_open());
    h.ScanFailSet(1);
    EXPECT_FALSE(h.scan_open());
    h.ScanFailSet(0);
    EXPECT_TRUE(h.scan_open());
    h.ScanFailSet(2);
    EXPECT_EQ(h.diagnostics().count(), 1u);
}

// Writes each hook call as text into one list, so a single comparison checks the arguments and
// also the order across the different hooks.
struct RecordingModel : host::PlatformModel {
    std::vector<std::string> calls;
    void drivers_enabled(bool on) override { calls.push_back(on ? "drivers on" : "drivers off"); }
    void socket_active(int dut, bool on) override {
        calls.push_back("dut " + std::to_string(dut) + (on ? " on" : " off"));
    }
    void read_phase(int phase, int dut) override {
        calls.push_back("phase " + std::to_string(phase) + " dut " + std::to_string(dut));
    }
};

TEST_F(HostCalls, ModelHearsDriversSocketsAndReadPhase) {
    cfg_.sockets = 0x3;
    host::Settings s;
    // Built by hand because make() starts the job at once. The model has to be attached before
    // start_job, or it would miss the two "dut on" calls made there.
    host_.reset(new host::ReplacementHost(cfg_, std::move(s)));
    RecordingModel model;
    host_->attach_model(&model);
    host_->start_job();
    host_->EnableDrivers(true);
    host_->SocketStateSet(4, 3);  // DUT 1 set aside
    host_->ReadPhaseSet(2);
    host_->EnableDrivers(false);
    const std::vector<std::string> want = {"dut 0 on", "dut 1 on", "drivers on", "dut 1 off", "phase 2 dut 0",
                                           "drivers off"};
    EXPECT_EQ(model.calls, want);
    EXPECT_FALSE(host_->drivers_enabled());
    // The host was given a pointer to the local model, so it is destroyed while the model still
    // exists. TearDown would run too late for that.
    host_.reset();
}

// Calls are counted by name, and a name that was not called reads 0.
TEST_F(HostCalls, EveryCallIsCounted) {
    host::ReplacementHost& h = make();
    h.SysEvtChk();
    h.SysEvtChk();
    h.MemFree(h.MemAlloc(4));
    EXPECT_EQ(h.calls("SysEvtChk"), 2u);
    EXPECT_EQ(h.calls("MemAlloc"), 1u);
    EXPECT_EQ(h.calls("MemFree"), 1u);
    EXPECT_EQ(h.calls("EvtLogPost"), 0u);
}

// ---- operation lists ----

struct OpListCase {
    std::vector<std::string> ops;
    bool ok;
    const char* names;  // the operation the message names
};
class HostOpList : public ::testing::TestWithParam<OpListCase> {};

// On refusal the message must contain the offending operation in double quotes, so a bare mention
// of the word is not enough.
TEST_P(HostOpList, Checks) {
    std::string err;
    EXPECT_EQ(host::check_op_list(GetParam().ops, &err), GetParam().ok) << err;
    if (!GetParam().ok) {
        EXPECT_NE(err.find(std::string("\"") + GetParam().names + "\""), std::string::npos) << err;
    }
}

// The accepted order is "initialize" first, then "powerup" before anything that needs power,
// "powerdown" included. Operations may repeat, power may return after "powerdown", and a second
// "initialize" does not cancel it. An empty list passes. The message names the first offender:
// "protect", not the "powerup" that comes too late after it.
INSTANTIATE_TEST_SUITE_P(
    Lists, HostOpList,
    ::testing::Values(OpListCase{host::default_ops(), true, ""}, OpListCase{{}, true, ""},
                      OpListCase{{"initialize"}, true, ""},
                      OpListCase{{"initialize", "powerup", "erase", "erase", "powerdown", "powerup", "read"}, true, ""},
                      OpListCase{{"powerup"}, false, "powerup"},
                      OpListCase{{"initialize", "erase"}, false, "erase"},
                      OpListCase{{"initialize", "powerdown"}, false, "powerdown"},
                      OpListCase{{"initialize", "protect", "powerup"}, false, "protect"},
                      OpListCase{{"initialize", "powerup", "format"}, false, "format"},
                      OpListCase{{"initialize", "powerup", "initialize", "read"}, true, ""}));

}  // namespace
