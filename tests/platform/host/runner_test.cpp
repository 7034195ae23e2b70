// The job runner against the module, each job in a forked child (one job per
// module life), and the report's JSON shape.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/host/SimPlatform.h"
#include "platform/host/JobRunner.h"
#include "tests/support/ForkChild.h"

namespace {

using nlohmann::json;

// Runs one job in a child and hands back its report.
json run_job(const std::function<host::HostConfig()>& make_cfg, forkchild::Result* out = nullptr) {
    const forkchild::Result r = forkchild::run([&] {
        host::JobRunner runner(make_cfg());
        return host::report_json(runner.run());
    });
    if (out) *out = r;
    EXPECT_TRUE(forkchild::Succeeded(r)) << r.describe();
    if (!forkchild::Succeeded(r)) return json();
    return json::parse(r.report);
}

TEST(HostRunner, HandshakeOnlyJob) {
    const json j = run_job([] {
        host::HostConfig cfg;
        cfg.ops.clear();
        return cfg;
    });
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["exit_status"], 0) << j.dump(2);
    EXPECT_TRUE(j["handshake"].get<bool>());
    EXPECT_TRUE(j["destruction_answered"].get<bool>());
    EXPECT_TRUE(j["operations"].empty());
    EXPECT_TRUE(j["scheme"].is_null());
    EXPECT_EQ(j["module_buffer_live"], 0);
    ASSERT_EQ(j["sockets"].size(), 4u);
    for (int d = 0; d < 4; ++d) {
        EXPECT_EQ(j["sockets"][d]["dut"], d);
        EXPECT_EQ(j["sockets"][d]["socket"], 4 - d);
        EXPECT_EQ(j["sockets"][d]["verdict"], "pass");
    }
    EXPECT_EQ(j["host_memory_leaked"]["count"], 0);
}

TEST(HostRunner, SettingThatIsNoNumberAtHandshakeEndsWithExit2) {
    const json j = run_job([] {
        host::HostConfig cfg;
        cfg.set_options = {"Debug Messages in Eventlog=yes"};
        return cfg;
    });
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["exit_status"], 2) << j.dump(2);
    ASSERT_EQ(j["usage_errors"].size(), 1u);
    EXPECT_EQ(j["usage_errors"][0], "setting \"Debug Messages in Eventlog\" has value \"yes\", which is not a number");
    // The module caught the raise; the job still ran no operation and wrote nothing.
    EXPECT_TRUE(j["operations"].empty());
    EXPECT_FALSE(j["device_files_allowed"].get<bool>());
    EXPECT_TRUE(j["destruction_answered"].get<bool>());
}

TEST(HostRunner, FailedInitializeStopsWithoutPowerDown) {
    const json j = run_job([] {
        host::HostConfig cfg;
        cfg.fpga_version = 0x0007;  // a standard FPGA below version 8 is refused
        return cfg;
    });
    ASSERT_TRUE(j.is_object());
    EXPECT_EQ(j["exit_status"], 1) << j.dump(2);
    ASSERT_EQ(j["operations"].size(), 1u) << j.dump(2);
    const json& op = j["operations"][0];
    EXPECT_EQ(op["name"], "initialize");
    EXPECT_TRUE(op["result"].is_null());
    ASSERT_TRUE(op["error"].is_object());
    EXPECT_EQ(op["error"]["code"], 553);
    EXPECT_EQ(op["error"]["text"], "wrong FPGA version");
    EXPECT_FALSE(op["passed"].get<bool>());
    EXPECT_TRUE(j["scheme"].is_null());
    EXPECT_TRUE(j["destruction_answered"].get<bool>());
    ASSERT_EQ(j["exceptions"].size(), 1u);
    EXPECT_EQ(j["exceptions"][0]["operation"], "initialize");
}

TEST(HostRunner, UsageErrorsBeforeTheModuleStarts) {
    struct Case {
        std::function<void(host::HostConfig&)> set;
        const char* part;
    };
    const std::vector<Case> cases = {
        {[](host::HostConfig& c) { c.ops = {"initialize", "erase"}; }, "\"erase\""},
        {[](host::HostConfig& c) { c.settings_text = "A=1\nbroken\n"; c.settings_name = "s.set"; }, "s.set:2: "},
        {[](host::HostConfig& c) { c.set_options = {"A=1", "A=2"}; }, "--set:2: "},
        {[](host::HostConfig& c) { c.image_bytes = std::vector<uint8_t>(2111, 0); }, "2112-byte pages"},
        {[](host::HostConfig& c) { c.board_profile = "nonesuch"; }, "nonesuch"},
        {[](host::HostConfig& c) { c.fpga_kind = "turbo"; }, "\"turbo\""},
        {[](host::HostConfig& c) { c.settings_file = "/nonexistent/job.set"; }, "/nonexistent/job.set: "},
        {[](host::HostConfig& c) { c.image_bytes = std::vector<uint8_t>(1025u * 64 * 2112, 0xFF); },
         "exceeds the device size"},
    };
    // No module life is used: all of them run in one child.
    const forkchild::Result r = forkchild::run([&] {
        std::string out;
        for (const Case& c : cases) {
            host::HostConfig cfg;
            c.set(cfg);
            host::JobRunner runner(cfg);
            const host::JobReport rep = runner.run();
            out += std::to_string(rep.exit_status) + "|" + (rep.usage_errors.empty() ? "" : rep.usage_errors[0]) + "\n";
        }
        return out;
    });
    ASSERT_TRUE(forkchild::Succeeded(r)) << r.describe();
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < r.report.size()) {
        const size_t nl = r.report.find('\n', pos);
        lines.push_back(r.report.substr(pos, nl - pos));
        pos = nl + 1;
    }
    ASSERT_EQ(lines.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(lines[i].rfind("2|", 0), 0u) << lines[i];
        EXPECT_NE(lines[i].find(cases[i].part), std::string::npos) << lines[i];
    }
}

TEST(HostRunner, SecondJobInOneModuleLifeIsRefused) {
    const forkchild::Result r = forkchild::run([] {
        host::HostConfig cfg;
        cfg.ops.clear();
        host::JobRunner first(cfg);
        const host::JobReport a = first.run();
        host::JobRunner second(cfg);
        const host::JobReport b = second.run();
        return std::to_string(a.exit_status) + " " + std::to_string(b.exit_status) + " " +
               (b.messages.empty() ? "" : b.messages[0]);
    });
    ASSERT_TRUE(forkchild::Succeeded(r)) << r.describe();
    EXPECT_EQ(r.report, "0 1 one job per module life: this process has already run a job");
}

TEST(HostReport, JsonShape) {
    host::JobReport r;
    r.exit_status = 1;
    host::OperationRecord ok;
    ok.name = "program";
    ok.result = 0;
    ok.passed = true;
    host::OperationRecord bad;
    bad.name = "erase";
    bad.has_error = true;
    bad.error.code = 553;
    bad.error.text = "text \xFF";  // not UTF-8: still written
    bad.error.file = "stdnand";
    bad.error.line = 42;
    r.operations = {ok, bad};
    r.sockets.push_back(host::SocketReport{0, true, "fail", {host::SocketFailure{3, 4101, 1, 5, 192}}, "why"});
    r.sockets.push_back(host::SocketReport{3, false, "empty", {}, ""});
    r.event_log = {"line one\n"};
    r.has_scheme = true;
    r.scheme_id = 1;
    r.scheme_name = "Skip Bad Blocks";
    r.device_time_us = 1234;
    const json j = json::parse(host::report_json(r));
    EXPECT_EQ(j["operations"][0]["name"], "program");
    EXPECT_EQ(j["operations"][0]["result"], 0);
    EXPECT_TRUE(j["operations"][0]["error"].is_null());
    EXPECT_TRUE(j["operations"][1]["result"].is_null());
    EXPECT_EQ(j["operations"][1]["error"]["code"], 553);
    EXPECT_EQ(j["operations"][1]["error"]["file"], "stdnand");
    EXPECT_EQ(j["operations"][1]["error"]["line"], 42);
    EXPECT_TRUE(j["operations"][1]["error"]["text"].is_string());
    const json& s = j["sockets"][0];
    EXPECT_EQ(s["dut"], 0);
    EXPECT_EQ(s["socket"], 4);
    EXPECT_EQ(s["populated"], true);
    EXPECT_EQ(s["verdict"], "fail");
    EXPECT_EQ(s["failures"][0],
              json::parse(R"({"op": 3, "op_name": "program", "address": 4101, "block": 1, "page": 5, "data": 192})"));
    EXPECT_EQ(s["reason"], "why");
    EXPECT_FALSE(j["sockets"][1].contains("reason"));
    EXPECT_EQ(j["sockets"][1]["socket"], 1);
    EXPECT_EQ(j["event_log"][0], "line one\n");
    EXPECT_EQ(j["scheme"], json::parse(R"({"id": 1, "name": "Skip Bad Blocks"})"));
    EXPECT_EQ(j["device_time_us"], 1234);
    r.has_scheme = false;
    EXPECT_TRUE(json::parse(host::report_json(r))["scheme"].is_null());
}

struct FailureCase {
    const char* name;
    uint32_t op, address;
    const char* want;  // the entry as JSON
    const char* line;  // as the console says it
};
class HostReportFailure : public ::testing::TestWithParam<FailureCase> {};

// Block and page appear only where the operation's address is made of them.
TEST_P(HostReportFailure, NamesBlockAndPageOnlyWhereTheAddressHoldsThem) {
    const FailureCase c = GetParam();
    const host::SocketFailure f{c.op, c.address, c.address >> 12, c.address & 0xFFFu, 0xC0};
    host::JobReport r;
    r.sockets.push_back(host::SocketReport{0, true, "fail", {f}, ""});
    const json j = json::parse(host::report_json(r));
    EXPECT_EQ(j["sockets"][0]["failures"][0], json::parse(c.want));
    EXPECT_EQ(host::describe_failure(f), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostReportFailure,
    ::testing::Values(
        FailureCase{"ExtraIdByte", 0, 0xED01, R"({"op": 0, "op_name": "idcheck", "address": 60673, "data": 192})",
                    "idcheck failure (op 0) at address 0xED01, data 0x00C0"},
        FailureCase{"SchemeScanAddress", 6, 0x800,
                    R"({"op": 6, "op_name": "bad-block scheme", "address": 2048, "data": 192})",
                    "bad-block scheme failure (op 6) at address 0x800, data 0x00C0"},
        FailureCase{"Detection", 7, 0, R"({"op": 7, "op_name": "bad-block detection", "address": 0, "data": 192})",
                    "bad-block detection failure (op 7) at address 0x0, data 0x00C0"},
        FailureCase{"EraseBlock", 2, 5u << 12,
                    R"({"op": 2, "op_name": "erase", "address": 20480, "block": 5, "data": 192})",
                    "erase failure (op 2) at block 5, data 0x00C0"},
        FailureCase{"ProgramPage", 3, 7u << 12 | 63,
                    R"({"op": 3, "op_name": "program", "address": 28735, "block": 7, "page": 63, "data": 192})",
                    "program failure (op 3) at block 7 page 63, data 0x00C0"},
        FailureCase{"VerifyPage", 5, 1u << 12 | 2,
                    R"({"op": 5, "op_name": "verify", "address": 4098, "block": 1, "page": 2, "data": 192})",
                    "verify failure (op 5) at block 1 page 2, data 0x00C0"},
        // The processor path's blank check adds the word to the page address.
        FailureCase{"BlankCheckWord", 1, (2u << 12) + 2100,
                    R"({"op": 1, "op_name": "blankcheck", "address": 10292, "block": 2, "data": 192})",
                    "blankcheck failure (op 1) at block 2, data 0x00C0"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

host::HostConfig small_erase_job() {
    host::HostConfig cfg;
    cfg.ops = {"initialize", "powerup", "erase", "powerdown"};
    cfg.set_options = {"Bad block handling type=1"};
    cfg.erase_blocks = std::vector<host::BlockRange>{{0, 3}};
    cfg.blocks = std::vector<host::BlockRange>{{0, 3}};
    return cfg;
}

TEST(HostRunner, SecondHostAllocationFailingEndsInitialize) {
    const json j = run_job([] {
        host::HostConfig cfg = small_erase_job();
        cfg.memory.fail_kth = 2;
        return cfg;
    });
    ASSERT_TRUE(j.is_object());
    ASSERT_GE(j["operations"].size(), 1u);
    const json& op = j["operations"][0];
    EXPECT_EQ(op["name"], "initialize");
    ASSERT_TRUE(op["error"].is_object()) << j.dump(2);
    EXPECT_EQ(op["error"]["code"], 553);
    EXPECT_EQ(op["error"]["text"], "No enough memory m_SecondaryBadBlockInfo_p");
    EXPECT_EQ(j["operations"].size(), 1u);  // no PowerDown: PowerUp was never entered
    EXPECT_EQ(j["exit_status"], 1);
    EXPECT_EQ(j["host_memory_leaked"]["count"], 0) << j.dump(2);
    EXPECT_EQ(j["host_memory_refused"], 1);
    EXPECT_EQ(j["host_calls"]["MemAlloc"], 2);
}

// Counts the SysEvtChk calls up to the end of powerup, then aborts at the
// first call after it: erase ends with 1 and PowerDown still runs.
TEST(HostRunner, AbortAfterNCallsEndsEraseThenPowersDown) {
    forkchild::Result first = forkchild::run([] {
        host::JobRunner runner(small_erase_job());
        uint32_t at_powerup = 0;
        runner.set_after_operation([&](const host::OperationRecord& rec, host::ReplacementHost& h) {
            if (rec.name == "powerup") at_powerup = h.sys_evt_calls();
        });
        const host::JobReport r = runner.run();
        return std::to_string(r.exit_status) + " " + std::to_string(at_powerup);
    });
    ASSERT_TRUE(forkchild::Succeeded(first)) << first.describe();
    uint32_t n = 0;
    int status = -1;
    ASSERT_EQ(std::sscanf(first.report.c_str(), "%d %u", &status, &n), 2) << first.report;
    ASSERT_NE(status, 2);

    const json j = run_job([n] {
        host::HostConfig cfg = small_erase_job();
        cfg.abort_after_calls = n + 1;
        return cfg;
    });
    ASSERT_TRUE(j.is_object());
    ASSERT_EQ(j["operations"].size(), 4u) << j.dump(2);
    EXPECT_TRUE(j["operations"][1]["passed"].get<bool>());
    EXPECT_EQ(j["operations"][2]["name"], "erase");
    EXPECT_EQ(j["operations"][2]["result"], 1);
    EXPECT_EQ(j["operations"][3]["name"], "powerdown");
    EXPECT_TRUE(j["operations"][3]["error"].is_null());
    EXPECT_EQ(j["exit_status"], 1);
}

TEST(HostRunner, LeakedHostMemoryIsListedWithoutChangingTheStatus) {
    const forkchild::Result r = forkchild::run([] {
        host::HostConfig cfg = small_erase_job();
        cfg.ops = {"initialize"};
        host::JobRunner runner(cfg);
        runner.set_after_operation([](const host::OperationRecord& rec, host::ReplacementHost& h) {
            if (rec.name == "initialize") h.MemAlloc(24);  // never freed
        });
        return host::report_json(runner.run());
    });
    ASSERT_TRUE(forkchild::Succeeded(r)) << r.describe();
    const json j = json::parse(r.report);
    EXPECT_EQ(j["host_memory_leaked"]["count"], 1);
    EXPECT_EQ(j["host_memory_leaked"]["bytes"], 24);
    EXPECT_EQ(j["host_memory_leaked"]["blocks"][0]["operation"], "initialize");
    EXPECT_EQ(j["exit_status"], 0) << j.dump(2);
}


TEST(HostRunner, JobOnSimulatedDevicesPassesCleanly) {
    const forkchild::Result r = forkchild::run([] {
        host::HostConfig cfg = small_erase_job();
        cfg.ops = {"initialize", "powerup", "idcheck", "erase", "powerdown"};
        cfg.fpga_kind = "accelerated";
        cfg.set_options.push_back("Never Read Setting=1");
        cfg.log_file = ::testing::TempDir() + "host_runner_event.log";
        host::SimPlatformFactory factory;
        host::JobRunner runner(cfg, &factory);
        json j = json::parse(host::report_json(runner.run()));
        j["finished_with_files"] = factory.last() ? factory.last()->finished_with_files() : -2;
        j["drivers_after"] = runner.host()->drivers_enabled();
        std::ifstream log(cfg.log_file);
        j["log_file"] = std::string(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>());
        j["log_lines"] = runner.host()->event_log().as_lines();
        return j.dump();
    });
    ASSERT_TRUE(forkchild::Succeeded(r)) << r.describe();
    const json j = json::parse(r.report);
    EXPECT_EQ(j["exit_status"], 0) << j.dump(2);
    ASSERT_EQ(j["operations"].size(), 5u);
    for (const json& op : j["operations"]) EXPECT_TRUE(op["passed"].get<bool>()) << op.dump();
    EXPECT_EQ(j["operations"][2]["result"], 1);  // idcheck passes with a nonzero result
    for (const json& s : j["sockets"]) EXPECT_EQ(s["verdict"], "pass");
    EXPECT_EQ(j["scheme"]["id"], 1);
    EXPECT_TRUE(j["platform_diagnostics"].empty()) << j["platform_diagnostics"].dump(2);
    EXPECT_EQ(j["bus_diagnostics"], 0);
    EXPECT_EQ(j["host_memory_leaked"]["count"], 0);
    EXPECT_FALSE(j["scan_unclosed"].get<bool>());
    EXPECT_EQ(j["irq_depth"], 0);
    EXPECT_EQ(j["event_log"][0], "FPGA version (0xF111; revision 6)\n");
    EXPECT_GT(j["device_time_us"].get<uint64_t>(), 0u);
    EXPECT_EQ(j["finished_with_files"], 1);
    EXPECT_FALSE(j["drivers_after"].get<bool>());
    EXPECT_EQ(j["settings_unread"], json::parse(R"(["Never Read Setting"])"));
    EXPECT_EQ(j["log_file"], j["log_lines"]);
    EXPECT_EQ(j["log_file"].get<std::string>().rfind("FPGA version (0xF111; revision 6)\n", 0), 0u);
}

// The simulated platform with one thing changed: a counted diagnostic, or an
// operator interrupt arriving while the device files are written back.
class AlteredPlatform final : public host::PlatformModel {
public:
    AlteredPlatform(std::unique_ptr<host::PlatformModel> inner, uint64_t extra_counted, std::atomic<bool>* abort_at_finish)
        : inner_(std::move(inner)), extra_(extra_counted), abort_(abort_at_finish) {}
    void drivers_enabled(bool on) override { inner_->drivers_enabled(on); }
    void pin_level(uint32_t pin, int level) override { inner_->pin_level(pin, level); }
    void pin_mode(uint32_t pin, int mode, int level) override { inner_->pin_mode(pin, mode, level); }
    void pins_init() override { inner_->pins_init(); }
    void supply(int n, uint16_t level, bool apply) override { inner_->supply(n, level, apply); }
    void read_phase(int phase, int read_dut) override { inner_->read_phase(phase, read_dut); }
    void socket_active(int dut, bool on) override { inner_->socket_active(dut, on); }
    std::vector<std::string> diagnostics() const override { return inner_->diagnostics(); }
    uint64_t counted_diagnostics() const override { return inner_->counted_diagnostics() + extra_; }
    void finish(bool write_files) override {
        if (abort_) abort_->store(true);
        inner_->finish(write_files);
        files_written_ = write_files;
    }
    static bool files_written_;

private:
    std::unique_ptr<host::PlatformModel> inner_;
    uint64_t extra_;
    std::atomic<bool>* abort_;
};
bool AlteredPlatform::files_written_ = false;

class AlteredFactory final : public host::PlatformFactory {
public:
    AlteredFactory(uint64_t extra_counted, std::atomic<bool>* abort_at_finish)
        : extra_(extra_counted), abort_(abort_at_finish) {}
    std::unique_ptr<host::PlatformModel> build(const host::HostConfig& cfg, const host::HostOutputs& h) override {
        return std::make_unique<AlteredPlatform>(sim_.build(cfg, h), extra_, abort_);
    }

private:
    host::SimPlatformFactory sim_;
    uint64_t extra_;
    std::atomic<bool>* abort_;
};

struct AlteredCase {
    const char* name;
    uint64_t extra_counted;
    bool abort_at_finish;
    const char* message;
};
class HostRunnerAltered : public ::testing::TestWithParam<AlteredCase> {};

// A job whose every operation passed still fails on a counted platform
// diagnostic, or on an interrupt during the write-back (which completes).
TEST_P(HostRunnerAltered, FailsTheJobOtherwisePassing) {
    const AlteredCase c = GetParam();
    const forkchild::Result r = forkchild::run([c] {
        std::atomic<bool> abort{false};
        host::HostConfig cfg = small_erase_job();
        cfg.ops = {"initialize", "powerup", "erase", "powerdown"};
        cfg.operator_abort = &abort;
        AlteredFactory factory(c.extra_counted, c.abort_at_finish ? &abort : nullptr);
        host::JobRunner runner(cfg, &factory);
        json j = json::parse(host::report_json(runner.run()));
        j["files_written"] = AlteredPlatform::files_written_;
        return j.dump();
    });
    ASSERT_TRUE(forkchild::Succeeded(r)) << r.describe();
    const json j = json::parse(r.report);
    ASSERT_EQ(j["operations"].size(), 4u) << j.dump(2);
    for (const json& op : j["operations"]) EXPECT_TRUE(op["passed"].get<bool>()) << op.dump();
    EXPECT_EQ(j["exit_status"], 1) << j.dump(2);
    EXPECT_TRUE(j["files_written"].get<bool>());
    bool said = false;
    for (const json& m : j["messages"]) said = said || m.get<std::string>().find(c.message) != std::string::npos;
    EXPECT_TRUE(said) << j["messages"].dump(2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostRunnerAltered,
    ::testing::Values(AlteredCase{"CountedDiagnostic", 1, false, "1 counted platform diagnostic"},
                      AlteredCase{"InterruptDuringWriteBack", 0, true,
                                  "interrupted by the operator while the outputs were written; they were written whole"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

struct KindCase {
    const char* kind;
    uint16_t version;
    uint8_t revision;
    const char* first_line;
};
class HostRunnerFpgaKind : public ::testing::TestWithParam<KindCase> {};

// Without a controller model the version register still answers the kind's
// preset, or the version given.
TEST_P(HostRunnerFpgaKind, VersionRegisterFollowsKindOrOverride) {
    const KindCase c = GetParam();
    const json j = run_job([c] {
        host::HostConfig cfg;
        cfg.ops = {"initialize"};
        cfg.fpga_kind = c.kind;
        cfg.fpga_version = c.version;
        cfg.fpga_revision = c.revision;
        return cfg;
    });
    ASSERT_TRUE(j.is_object());
    ASSERT_FALSE(j["event_log"].empty()) << j.dump(2);
    EXPECT_EQ(j["event_log"][0], c.first_line);
}

INSTANTIATE_TEST_SUITE_P(Kinds, HostRunnerFpgaKind,
                         ::testing::Values(KindCase{"standard", 0, 0, "FPGA version (0x10; revision 0)\n"},
                                           KindCase{"accelerated", 0, 0, "FPGA version (0xF111; revision 6)\n"},
                                           KindCase{"streaming", 0, 0, "FPGA version (0xF112; revision 2)\n"},
                                           KindCase{"standard", 0xF110, 3, "FPGA version (0xF110; revision 3)\n"}));

}  // namespace
