// The controller board as the module sees it: special registers, the memory
// controller offsets, the interrupt-mask guard and the free-running timer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace board {

// Memory controller: BRn at 0x100 + 8n, ORn at 0x104 + 8n of the
// internal-register block.
constexpr uint32_t kBR0 = 0x100, kOR0 = 0x104, kBR3 = 0x118, kOR3 = 0x11C, kTimerOfs = 0x99C;
constexpr uint32_t kTimerAddr = 0xFA20099C;
constexpr unsigned kSprImmr = 638, kSprPvr = 287;

uint32_t mfspr(unsigned spr);

// Masks external interrupts for its lifetime; nests.
class IrqGuard {
public:
    IrqGuard();
    ~IrqGuard();
    IrqGuard(const IrqGuard&) = delete;
    IrqGuard& operator=(const IrqGuard&) = delete;

private:
    bool saved_;
};
bool irq_masked();

// Flushes one data-cache line (bookkeeping only here).
void dcbf(const void* p);

// A busy loop of n counts; costs n x 100 ns of virtual time.
void spin(uint32_t counts);

// ---- platform side ----
constexpr uint32_t kImmrBase = 0xFA200000;
constexpr uint32_t kInternalBlockBytes = 0x4000;
constexpr uint32_t kDefaultPvr = 0x00500000;
constexpr uint64_t kSpinCountNs = 100;

struct Profile {
    const char* name;
    uint32_t immr, pvr, br0, or0, br3, or3;
};
Profile type1();
Profile type1_patch();
Profile type2();
Profile unrecognised();
// Null for a name no profile has.
const Profile* profile_by_name(const char* name);

// Maps the internal-register block (with the timer) at immr & 0xFFFF0000 and
// loads the profile's chip-select registers; the other chip selects read 0.
// Until the first install, mfspr answers the type1 profile and nothing is mapped.
void install(const Profile& p);
const Profile& installed_profile();

struct IrqStats {
    uint64_t entered;
    unsigned depth, max_depth;
};
IrqStats irq_stats();
void irq_stats_reset();  // keeps the current depth and mask
uint64_t dcbf_count();
uint64_t spin_counts();  // sum of all counts spun
uint64_t spin_calls();
void timer_freeze(bool on);
// Current chip-select registers (cs 0-7; others answer 0).
uint32_t or_reg(unsigned cs);
uint32_t br_reg(unsigned cs);

// Board-level diagnostics that are no bus access (unknown special registers).
std::vector<std::string> diagnostics();
void clear_diagnostics();

}  // namespace board
