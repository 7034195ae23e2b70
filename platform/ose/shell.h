// Platform and test side of the OS shell: the loader, waits with limits, the
// debug capture and the virtual clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ose/ose.h"

namespace ose {

PROCESS load_module_start();
SIGNAL* receive_w_tmo(OSTIME real_ms, const SIGSELECT* sel);
// A buffer matching sel from the caller's queue, or null as soon as `watched`
// is blocked in receive with nothing it would take, or after real_limit_ms.
SIGNAL* wait_answer_or_idle(const SIGSELECT* sel, PROCESS watched, OSTIME real_limit_ms = 10000,
                            bool* timed_out = nullptr);

struct DebugLine {
    std::string process;
    std::string text;
    bool terminated;
};
std::vector<DebugLine> debug_lines();
void debug_clear();
void debug_echo(bool on);
void debug_flush();
// Raw stream of everything printed, in order.
std::string debug_raw();

void vclock_set(uint64_t ns);
uint64_t vclock_now();
void vclock_advance(uint64_t ns);

struct ProcessInfo {
    std::string name;
    uint32_t priority, stack;
    bool blocked, stopped;
};
ProcessInfo process_info(PROCESS pid);

struct Diagnostic {
    std::string text;
};
std::vector<Diagnostic> diagnostics();

void shutdown();

}  // namespace ose
