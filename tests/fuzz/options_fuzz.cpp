// The nandhost option parser: the input split at zero bytes is the argument
// list after the program name; a fault or FPGA-hook text is the input too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/fpga/FpgaController.h"
#include "platform/nand/NandDevice.h"
#include "tools/nandhost/CommandLine.h"

// Splits the input at zero bytes into arguments behind "nandhost", parses them and checks that the
// returned invocation is consistent. The unsplit input then goes to the fault and FPGA-hook
// parsers, which may refuse it only with std::invalid_argument.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> args{"nandhost"};
    size_t start = 0;
    // start may equal the size, so empty input gives one empty argument and a trailing zero byte
    // gives an empty last one. The limit of 64 counts the program name.
    while (start <= input.size() && args.size() < 64) {
        const size_t p = input.find('\0', start);
        args.push_back(input.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    // The pointers refer to strings inside args, so args must not change from here on. The closing
    // null follows the convention of main and is left out of the count.
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    std::ostringstream out, err;
    const nandhost::Invocation inv =
        nandhost::parse_command_line(static_cast<int>(args.size()), argv.data(), out, err);
    if (inv.command == nandhost::Invocation::Command::kNone) {
        if (inv.exit_status != 0 && inv.exit_status != 2) std::abort();
        // A status of 2 must come with a message on the error stream.
        if (inv.exit_status == 2 && err.str().empty()) std::abort();
    }
    if (inv.command == nandhost::Invocation::Command::kRun) {
        const nandhost::RunOptions& r = inv.run;
        if (r.sockets > 0xF || r.ops.empty()) std::abort();
        if (r.fpga_revision && !r.fpga_version) std::abort();
        for (const auto& b : r.bad)
            if (b.dut > 3) std::abort();
    }
    // Another exception type would escape the handler and end the run as a failure.
    try {
        (void)nand::parse_fault(input);
    } catch (const std::invalid_argument&) {
    }
    try {
        (void)fpga::parse_fpga_hook(input);
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
