// The controller board as the module sees it: special registers, the memory
// controller offsets, the interrupt-mask guard and the free-running timer.
#pragma once

#include <cstdint>

namespace board {

constexpr uint32_t kBR0 = 0x100, kOR0 = 0x104, kBR3 = 0x118, kOR3 = 0x11C, kTimerOfs = 0x99C;
constexpr uint32_t kTimerAddr = 0xFA20099C;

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
struct Profile {
    const char* name;
    uint32_t immr, pvr, br0, or0, br3, or3;
};
Profile type1();
Profile type1_patch();
Profile type2();
Profile unrecognised();
const Profile* profile_by_name(const char* name);

void install(const Profile& p);  // maps the internal-register block and the timer
struct IrqStats {
    uint64_t entered;
    unsigned depth, max_depth;
};
IrqStats irq_stats();
void irq_stats_reset();
uint64_t dcbf_count();
uint64_t spin_counts();
void timer_freeze(bool on);
uint32_t or_reg(unsigned cs);
uint32_t br_reg(unsigned cs);

}  // namespace board
