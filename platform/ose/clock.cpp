// The one virtual clock of the simulated system, in nanoseconds. Everything
// that takes time advances it; nothing reads real time.
#include <atomic>
#include <cstdint>

#include "platform/ose/ose.h"
#include "platform/ose/shell.h"

namespace {
std::atomic<uint64_t> g_ns{0};
constexpr uint64_t kNsPerMs = 1000000;
}  // namespace

uint32_t clock_us() {
    return static_cast<uint32_t>(g_ns.load() / 1000);
}

void delay(OSTIME ms) {
    g_ns.fetch_add(uint64_t{ms} * kNsPerMs);
}

namespace ose {

void vclock_set(uint64_t ns) {
    g_ns.store(ns);
}

uint64_t vclock_now() {
    return g_ns.load(std::memory_order_relaxed);
}

// Only the thread holding the turn advances the clock (the shell's queues
// hand the turn over with a mutex), so a plain load and store is enough and
// keeps the per-bus-cycle cost low.
void vclock_advance(uint64_t ns) {
    g_ns.store(g_ns.load(std::memory_order_relaxed) + ns, std::memory_order_relaxed);
}

}  // namespace ose
