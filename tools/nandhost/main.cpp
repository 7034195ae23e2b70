// nandhost: runs the load module as the programmer firmware would.
#include <csignal>
#include <iostream>
#include <string>

#include "tools/nandhost/CommandLine.h"
#include "tools/nandhost/Commands.h"

int main(int argc, char** argv) {
    using namespace nandhost;
    // A FIFO output whose reader went away is a failed write, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    Invocation inv = parse_command_line(argc, argv, std::cout, std::cerr);
    switch (inv.command) {
        case Invocation::Command::kNone: return inv.exit_status;
        case Invocation::Command::kHandshake: return handshake_command();
        case Invocation::Command::kDemo: return demo_command(inv.demo_out);
        case Invocation::Command::kSchemes: return schemes_command();
        case Invocation::Command::kRun: break;
    }
    std::string error;
    if (!resolve_run_options(inv.run, error)) {
        std::cerr << "nandhost: " << error << "\n";
        return 2;
    }
    return run_command(inv.run);
}
