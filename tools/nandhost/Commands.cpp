/*
 * Turns parsed run options into a host configuration, runs the job and prints what happened, and
 * also serves the handshake and scheme-listing subcommands. run_command maps its options with
 * config_from, passes the result to run_job and summarizes the report it gets back. run_job is the
 * shared path: it installs the interrupt handler, runs the job, writes the requested report and
 * debug stream, and settles the exit status.
 */
#include "tools/nandhost/Commands.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "core/include/SchemeRegistry.h"
#include "platform/host/JobRunner.h"
#include "platform/host/SimPlatform.h"
#include "platform/nand/OutputFile.h"
#include "platform/ose/shell.h"
#include "tools/nandhost/Demo.h"

namespace nandhost {

namespace {

constexpr int kUsage = 2;

// Set by the signal handler, handed to the job through HostConfig, and read again by run_job once
// the job is over. run_job does not reset it, so an interrupt stays in force for later jobs in the
// same process.
std::atomic<bool> g_operator_abort{false};

extern "C" void on_sigint(int) { g_operator_abort.store(true); }


}  // namespace

bool write_text(const std::string& path, const std::string& text, std::string& error) {
    return nand::write_output(path, text.data(), text.size(), error);
}

namespace {

// Building a std::string from a null pointer is undefined, so an id without a name becomes an
// empty string.
std::string scheme_name(uint32_t id) {
    const char* n = lm_scheme_name(id);
    return n ? n : "";
}

host::HostConfig config_from(const RunOptions& o) {
    host::HostConfig cfg;
    if (o.settings_file) cfg.settings_file = *o.settings_file;
    // Undoes the split made by parse_set, which cuts at the first '=': "a=b=c" is held as "a" and
    // "b=c" and becomes "a=b=c" again.
    for (const auto& kv : o.sets) cfg.set_options.push_back(kv.first + "=" + kv.second);
    if (o.image) cfg.image_file = *o.image;
    cfg.ops = o.ops;
    cfg.sockets = static_cast<uint8_t>(o.sockets);
    cfg.blocks = o.blocks;
    cfg.erase_blocks = o.erase_blocks;
    cfg.fpga_kind = o.fpga;
    cfg.fpga_version = 0;  // the kind's preset
    cfg.fpga_revision = 0;
    // An explicit 0 gives the same configuration as no option. The casts keep only the low 16 and
    // 8 bits, so the values must be in range before they get here.
    if (o.fpga_version) cfg.fpga_version = static_cast<uint16_t>(*o.fpga_version);
    if (o.fpga_revision) cfg.fpga_revision = static_cast<uint8_t>(*o.fpga_revision);
    if (o.devices) cfg.devices_dir = *o.devices;
    for (const auto& b : o.bad) cfg.factory_bad.push_back({static_cast<int>(b.dut), b.blocks});
    cfg.faults = o.faults;
    cfg.stream = o.stream;
    cfg.window_blocks = o.window_blocks;
    if (o.read_out) cfg.read_out_file = *o.read_out;
    if (o.log) cfg.log_file = *o.log;
    cfg.operator_abort = &g_operator_abort;
    return cfg;
}

// An event-log entry as one console line.
std::string log_line(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // Trailing line breaks are already gone, so only inner ones turn into spaces: "a\nb\r\n"
    // prints as "a b".
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

void print_summary(const host::JobReport& r) {
    for (const auto& op : r.operations) {
        std::cout << "  " << op.name << ": ";
        if (op.has_error)
            std::cout << "error " << op.error.code
                      << (op.error.text.empty() ? "" : " \"" + log_line(op.error.text) + "\"");
        else
            std::cout << "result " << op.result << (op.passed ? " (pass)" : " (fail)");
        std::cout << "\n";
        // What a failed operation posted is usually its reason.
        if (op.passed) continue;
        for (size_t i = op.log_first; i < op.log_first + op.log_count && i < r.event_log.size(); ++i)
            std::cout << "    log: " << log_line(r.event_log[i]) << "\n";
    }
    for (const auto& s : r.sockets) {
        // Sockets count opposite to DUTs: DUT 0 is socket 4 and DUT 3 is socket 1.
        std::cout << "  socket " << (4 - s.dut) << " (DUT " << s.dut << "): " << s.verdict;
        if (!s.reason.empty()) std::cout << ": " << s.reason;
        std::cout << "\n";
    }
    for (const auto& m : r.messages)
        if (std::find(r.output_errors.begin(), r.output_errors.end(), m) == r.output_errors.end())
            std::cout << "  note: " << m << "\n";  // output errors went to the error stream
}

}  // namespace

int run_job(const host::HostConfig& cfg, const std::optional<std::string>& report_path,
            const std::optional<std::string>& debug_log, bool print_debug, host::JobReport* out, bool simulate) {
    std::signal(SIGINT, on_sigint);
    host::SimPlatformFactory hardware;
    host::JobRunner runner(cfg, simulate ? &hardware : nullptr);
    runner.set_scheme_namer(scheme_name);
    host::JobReport r = runner.run();
    for (const auto& e : r.usage_errors) std::cerr << "nandhost: " << e << "\n";
    for (const auto& e : r.output_errors) std::cerr << "nandhost: " << e << "\n";
    // A refused request leaves every file as it was, outputs included.
    const bool refused = !r.usage_errors.empty();
    std::string error;
    // The report is rendered before the debug log is written, so a failure of the debug log
    // changes the exit status but cannot show in the report. Either failure raises only a status
    // of 0, keeping a status the job itself set.
    if (report_path && !refused && !write_text(*report_path, host::report_json(r), error)) {
        std::cerr << "nandhost: " << error << "\n";
        if (r.exit_status == 0) r.exit_status = 1;
    }
    if (debug_log && !refused && !write_text(*debug_log, ose::debug_raw(), error)) {
        std::cerr << "nandhost: " << error << "\n";
        if (r.exit_status == 0) r.exit_status = 1;
    }
    if (print_debug)
        for (const auto& line : ose::debug_lines()) std::cout << line.text << "\n";
    // Covers an interrupt that did not make the job fail. Adding the message to both lists makes
    // print_summary leave it out of its notes.
    if (!refused && g_operator_abort.load() && r.exit_status == 0) {
        const std::string m = "interrupted by the operator while the outputs were written; they were written whole";
        std::cerr << "nandhost: " << m << "\n";
        r.messages.push_back(m);
        r.output_errors.push_back(m);  // said once, on the error stream
        r.exit_status = 1;
    }
    // Copied before the move, so the return value does not depend on a moved-from report.
    const int status = r.exit_status;
    if (out) *out = std::move(r);
    return status;
}

int run_command(const RunOptions& options) {
    host::JobReport r;
    const int status = run_job(config_from(options), options.report, options.debug_log, false, &r, true);
    if (r.usage_errors.empty()) print_summary(r);
    return status;
}

int handshake_command() {
    host::HostConfig cfg;
    // With no operations, no simulated platform and no output paths, what remains visible is the
    // debug stream, printed line by line.
    cfg.ops.clear();
    return run_job(cfg, std::nullopt, std::nullopt, true, nullptr, false);
}

int schemes_command() {
    SchemeListing s{};
    for (uint32_t i = 0; i < lm_scheme_count(); ++i) {
        if (!lm_scheme_at(i, &s)) continue;
        // Name and file may be null, which %s does not allow, hence the empty strings.
        std::printf("%3u  id %3u  %-40s  %s\n", i, s.unique_id, s.name ? s.name : "", s.file ? s.file : "");
    }
    return 0;
}

}  // namespace nandhost
