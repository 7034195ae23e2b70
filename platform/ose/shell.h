// Platform and test side of the OS shell: the loader, process creation, waits
// with limits, the debug capture, the virtual clock and the shell's records.
//
// Processes the shell creates run on their own std::thread. A thread the shell
// did not create (the runner's, a test's) becomes a process on its first shell
// call ("attached"; the first one is named "host"). stop() of the caller
// unwinds it at once; stop() of another created process marks it stopped and
// wakes it, and it unwinds in its next receive. Attached processes cannot be
// unwound: stopping one marks it stopped and its waits answer null.
//
// Platform errors (alloc beyond the largest signal size, an exclusion
// selection) end a created process with a diagnostic; an attached caller gets
// the diagnostic and a null answer.
//
// A child forked from a process that uses the shell starts with an empty shell
// (no processes, no buffers); clock, pointer registry and records are kept.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ose/ose.h"

namespace ose {

// Plays the loader: checks lm_configuration, parses its NAME=VALUE lines,
// writes the section's own address (low 32 bits, big-endian) at offset 20 and
// creates the module's process at lm_alg_main. Returns its id, or 0 (with a
// diagnostic) for a missing or malformed configuration or a second start in
// one module life.
PROCESS load_module_start();

// What load_module_start read from the configuration.
struct LoadConfig {
    bool loaded = false;
    std::string identity;
    std::string main_name;
    uint32_t main_priority = 0;
    uint32_t main_stack = 0;
    uint32_t pool_size = 0;
    std::vector<uint32_t> signal_sizes;
    std::vector<uint32_t> stack_sizes;
    std::string supervisor_mode;
};
LoadConfig load_config();

// Creates a process running `body` on a thread of its own. Priority and stack
// are recorded only. The body ends when it returns, when the process is
// stopped, or (last guard) on an uncaught FlashProgError.
PROCESS create_process(const std::string& name, uint32_t priority, uint32_t stack, std::function<void()> body);

// receive with a real-time safety limit; null when it passed.
SIGNAL* receive_w_tmo(OSTIME real_ms, const SIGSELECT* sel);
// A buffer matching sel from the caller's queue, or null as soon as `watched`
// is blocked in receive with nothing queued it would take (or has ended), or
// null after real_limit_ms with *timed_out set.
SIGNAL* wait_answer_or_idle(const SIGSELECT* sel, PROCESS watched, OSTIME real_limit_ms = 10000,
                            bool* timed_out = nullptr);

// Waits until `pid` has ended (its body returned, it was stopped and unwound,
// or the guard ended it); true then or for an unknown id, false after
// real_limit_ms.
bool wait_ended(PROCESS pid, OSTIME real_limit_ms = 10000);

struct DebugLine {
    std::string process;
    std::string text;  // without the line feed
    bool terminated;
};
std::vector<DebugLine> debug_lines();
void debug_clear();
void debug_echo(bool on);
// Records every pending partial line (unterminated).
void debug_flush();
// Raw stream of everything printed, in order.
std::string debug_raw();

// The one virtual clock, in nanoseconds.
void vclock_set(uint64_t ns);
uint64_t vclock_now();
void vclock_advance(uint64_t ns);

struct ProcessInfo {
    std::string name;
    uint32_t priority = 0, stack = 0;
    bool blocked = false, stopped = false;
    bool exists = false;  // false for an id the shell does not know
    bool ended = false;   // its thread has finished
};
ProcessInfo process_info(PROCESS pid);

struct Diagnostic {
    std::string text;
};
std::vector<Diagnostic> diagnostics();
// True once a process ended by an uncaught FlashProgError ("process %s ended
// by uncaught error %u"); any test should fail on it.
bool guard_fired();
// Forgets the diagnostics and the guard record.
void diagnostics_clear();

// Stops every created process and joins its thread; frees every buffer and
// forgets all processes (attached threads attach afresh). Flushes the debug
// lines. Records, clock and pointer registry are kept.
void shutdown();

}  // namespace ose
