// What a job produced: per-operation results, socket verdicts, the event log,
// the scheme and the after-job checks; and its JSON form.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/include/FlashProgAPI.h"
#include "platform/host/HostMemory.h"
#include "platform/host/MisComparePolicy.h"
#include "platform/host/SocketTable.h"

namespace host {

struct OperationRecord {
    std::string name;
    int32_t result = 0;  // the int returned; 0 for operations without one
    bool passed = false;
    bool has_error = false;
    FlashProgError error;
    uint64_t device_time_us = 0;
    // The event-log lines the operation posted: entries [log_first, log_first + log_count).
    size_t log_first = 0;
    size_t log_count = 0;
};

struct ExceptionRecord {
    std::string operation;
    FlashProgError error;
    uint64_t time_us;
};

struct SocketReport {
    int dut;
    bool populated;
    std::string verdict;  // "pass", "fail" or "empty"
    std::vector<SocketFailure> failures;
    std::string reason;  // why a socket failed
};

// The name of a failure report's operation code ("program", "bad-block scheme", ...).
std::string failure_op_name(uint32_t op);
// Whether a failure entry's address names a block, and a page in it.
bool failure_names_block(const SocketFailure& f);
bool failure_names_page(const SocketFailure& f);
// One line for a failure entry: the operation and where.
std::string describe_failure(const SocketFailure& f);

struct JobReport {
    int exit_status = 0;
    std::vector<std::string> usage_errors;  // exit 2
    std::vector<std::string> messages;      // job-level findings ("handshake: no algorithm", ...)
    std::vector<std::string> output_errors; // outputs asked for and not written (also in messages); exit 1
    bool handshake_ok = false;
    bool destruction_answered = false;
    std::vector<OperationRecord> operations;
    std::vector<SocketReport> sockets;
    std::vector<std::string> event_log;
    bool has_scheme = false;
    uint32_t scheme_id = 0;
    std::string scheme_name;
    uint64_t device_time_us = 0;

    // After-job checks.
    uint32_t module_buffer_live = 0;
    std::vector<HostMemory::Block> leaks;
    uint64_t leaked_bytes = 0;
    bool scan_unclosed = false;
    unsigned irq_depth = 0;
    std::vector<std::string> diagnostics;           // host
    std::vector<std::string> platform_diagnostics;  // shell, board, bus, models
    uint64_t bus_diagnostic_count = 0;
    std::vector<ExceptionRecord> exceptions;
    std::vector<std::string> settings_unread;
    std::vector<MisComparePolicy::Record> miscompares;
    uint32_t selection_commits = 0;
    uint32_t host_memory_refused = 0;         // MemAlloc calls answered null
    std::map<std::string, uint64_t> host_calls;  // per host operation
    bool device_files_allowed = false;
};

std::string report_json(const JobReport& r);

}  // namespace host
