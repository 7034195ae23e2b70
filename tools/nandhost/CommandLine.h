// The nandhost command line: the subcommands and their options, checked for
// contradictions before any job starts.
#pragma once

#include <ostream>
#include <string>

#include "tools/nandhost/Options.h"

namespace nandhost {

struct Invocation {
    enum class Command { kNone, kRun, kHandshake, kDemo, kSchemes };
    Command command = Command::kNone;
    // With kNone: 0 after --help, 2 after a usage error (its message written).
    int exit_status = 0;
    RunOptions run;
    std::string demo_out;
};

// Parses the arguments without touching any file; help goes to `out`, usage
// errors (one line naming what is wrong) to `err`.
Invocation parse_command_line(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// Checks a run request against the files it names: every output in an
// existing folder and no output the same file as an input or another
// output; without --sockets an existing device folder gives the populated
// sockets. false with a message naming the option.
bool resolve_run_options(RunOptions& o, std::string& error);

}  // namespace nandhost
