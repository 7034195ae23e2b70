/*
 * Turns a job's results into text: a one-line description of a single socket failure, and the
 * whole report as a JSON document. Whether a failure's address may be read as a block or a page is
 * decided in one place, the two failure_names functions, and both describe_failure and report_json
 * ask them, so the line and the JSON name the same things.
 */
#include "platform/host/JobReport.h"

#include <cstdio>

#include <nlohmann/json.hpp>

namespace host {

namespace {

using json = nlohmann::ordered_json;

// The address leaves 12 bits for the page, more than a block has pages; a value of 64 or above is
// therefore not shown as a page.
constexpr uint32_t kDevicePagesPerBlock = 64;

json error_json(const FlashProgError& e) {
    return json{{"code", e.code}, {"text", e.text}, {"file", e.file}, {"line", e.line}};
}

}  // namespace

std::string failure_op_name(uint32_t op) {
    switch (op) {
        case 0: return "idcheck";
        case 1: return "blankcheck";
        case 2: return "erase";
        case 3: return "program";
        case 4: return "protect";
        case 5: return "verify";
        case 6: return "bad-block scheme";
        case 7: return "bad-block detection";
        case 23: return "none";
        default: return "operation " + std::to_string(op);
    }
}

// Blank check, program and verify report block << 12 | page (the processor
// path's blank check and verify add the word to it); erase reports
// block << 12. ID checks and the schemes' own reports carry addresses of
// their own (ID bytes, scan offsets, counts), which name no block.
bool failure_names_block(const SocketFailure& f) { return f.op == 1 || f.op == 2 || f.op == 3 || f.op == 5; }
// For op 5, address 0x3005 has low bits 5 and names a page, while 0x3040 has 64 there and names
// only its block. Erase, op 2, is left out because its reports carry no page.
bool failure_names_page(const SocketFailure& f) {
    return (f.op == 1 || f.op == 3 || f.op == 5) && (f.address & 0xFFFu) < kDevicePagesPerBlock;
}

std::string describe_failure(const SocketFailure& f) {
    char where[96];
    // The page test comes first because a failure that names a page also names a block; the other
    // way round the page would never be printed.
    if (failure_names_page(f))
        std::snprintf(where, sizeof where, "block %u page %u", f.block, f.page);
    else if (failure_names_block(f))
        std::snprintf(where, sizeof where, "block %u", f.block);
    else
        std::snprintf(where, sizeof where, "address 0x%X", f.address);
    char data[32];
    std::snprintf(data, sizeof data, "data 0x%04X", f.data);
    return failure_op_name(f.op) + " failure (op " + std::to_string(f.op) + ") at " + where + ", " + data;
}

std::string report_json(const JobReport& r) {
    json j;
    j["exit_status"] = r.exit_status;
    // Lists start as explicit arrays because a default json value is null; a job without
    // operations then writes [] instead of null.
    json ops = json::array();
    for (const OperationRecord& o : r.operations) {
        json op{{"name", o.name}, {"passed", o.passed}, {"device_time_us", o.device_time_us}};
        // An operation that raised returned nothing, so its result is null and not the record's
        // default 0, which could be taken for a returned value.
        op["result"] = o.has_error ? json(nullptr) : json(o.result);
        op["error"] = o.has_error ? error_json(o.error) : json(nullptr);
        ops.push_back(op);
    }
    j["operations"] = ops;
    json sockets = json::array();
    for (const SocketReport& s : r.sockets) {
        json f = json::array();
        for (const SocketFailure& x : s.failures) {
            json e{{"op", x.op}, {"op_name", failure_op_name(x.op)}, {"address", x.address}};
            // The block and page keys are left out, not set to null, when the address does not
            // name them; a reader has to test for the key.
            if (failure_names_block(x)) e["block"] = x.block;
            if (failure_names_page(x)) e["page"] = x.page;
            e["data"] = x.data;
            f.push_back(e);
        }
        json sj{{"dut", s.dut},
                {"socket", socket_of_dut(s.dut)},
                {"populated", s.populated},
                {"verdict", s.verdict},
                {"failures", f}};
        if (!s.reason.empty()) sj["reason"] = s.reason;
        sockets.push_back(sj);
    }
    j["sockets"] = sockets;
    j["event_log"] = r.event_log;
    // Null tells a job without a scheme from one whose scheme id is 0.
    j["scheme"] = r.has_scheme ? json{{"id", r.scheme_id}, {"name", r.scheme_name}} : json(nullptr);
    j["device_time_us"] = r.device_time_us;

    j["usage_errors"] = r.usage_errors;
    // The texts of output_errors get no key of their own, since the runner puts them into the
    // messages as well.
    j["messages"] = r.messages;
    j["handshake"] = r.handshake_ok;
    j["destruction_answered"] = r.destruction_answered;
    j["module_buffer_live"] = r.module_buffer_live;
    json leaks = json::array();
    for (const HostMemory::Block& b : r.leaks)
        leaks.push_back(json{{"seq", b.seq}, {"size", b.size}, {"operation", b.context}});
    j["host_memory_leaked"] = json{{"count", r.leaks.size()}, {"bytes", r.leaked_bytes}, {"blocks", leaks}};
    j["scan_unclosed"] = r.scan_unclosed;
    j["irq_depth"] = r.irq_depth;
    j["diagnostics"] = r.diagnostics;
    j["platform_diagnostics"] = r.platform_diagnostics;
    j["bus_diagnostics"] = r.bus_diagnostic_count;
    json exc = json::array();
    for (const ExceptionRecord& e : r.exceptions) {
        json x = error_json(e.error);
        x["operation"] = e.operation;
        x["time_us"] = e.time_us;
        exc.push_back(x);
    }
    j["exceptions"] = exc;
    j["settings_unread"] = r.settings_unread;
    // Times are kept in nanoseconds and written in whole microseconds, rounded down: 1999 becomes
    // 1.
    json mis = json::array();
    for (const MisComparePolicy::Record& m : r.miscompares)
        mis.push_back(json{{"op", m.op},
                           {"mask", m.mask},
                           {"address", m.address},
                           {"data", m.data},
                           {"answer", m.answer},
                           {"operation", m.operation},
                           {"time_us", m.time_ns / 1000}});
    j["miscompares"] = mis;
    j["selection_commits"] = r.selection_commits;
    j["device_files_allowed"] = r.device_files_allowed;
    j["host_memory_refused"] = r.host_memory_refused;
    json calls = json::object();
    for (const auto& kv : r.host_calls) calls[kv.first] = kv.second;
    j["host_calls"] = calls;
    // Module texts need not be UTF-8; replace what is not.
    return j.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace host
