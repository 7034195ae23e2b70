// Shell-private links between the shell's parts. Not for the module, the
// platform or tests.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ose/shell.h"

namespace ose::detail {

struct SelfRef {
    PROCESS id;
    std::string name;
};
// The calling process; attaches the calling thread when needed.
SelfRef self_ref();

void add_diagnostic(const std::string& text);

// Loader hooks: at most one start per module life.
bool claim_module_start();
void record_config(const LoadConfig& cfg);

// Fork handlers of the parts with their own locks.
void debug_fork_prepare();
void debug_fork_parent();
void debug_fork_child();
void registry_fork_prepare();
void registry_fork_parent();
void registry_fork_child();

}  // namespace ose::detail
