#pragma once

#include <optional>
#include <string>

#include "platform/host/HostConfig.h"
#include "platform/host/JobReport.h"

namespace nandhost {

// Runs one job; writes the report and debug stream when asked. Returns the exit status.
int run_job(const host::HostConfig& cfg, const std::optional<std::string>& report_path,
            const std::optional<std::string>& debug_log, bool print_debug, host::JobReport* out,
            bool simulate);

// Writes an output file as nand::write_output does.
bool write_text(const std::string& path, const std::string& text, std::string& error);

}  // namespace nandhost
