// The nandhost subcommands. Each returns the process exit status.
#pragma once

#include <string>

#include "tools/nandhost/Options.h"

namespace nandhost {

int run_command(const RunOptions& options);
int handshake_command();
int demo_command(const std::string& out_dir);
int schemes_command();

}  // namespace nandhost
