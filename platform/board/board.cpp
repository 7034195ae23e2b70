// The board model: special registers, the internal-register block with the
// memory controller and the free-running timer, interrupt-mask bookkeeping.
#include "platform/board/board.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "core/include/ByteOrder.h"
#include "platform/board/busmap.h"
#include "platform/ose/shell.h"

namespace board {

namespace {

// Offsets are tested as `o - kMcFirst < kMcBytes` in unsigned arithmetic. An offset below 0x100
// wraps to a huge number and fails the same comparison, so 0x100 to 0x13F pass.
constexpr uint32_t kMcFirst = 0x100;  // BR0
constexpr uint32_t kMcBytes = 64;     // eight BR/OR pairs
constexpr unsigned kChipSelects = 8;

// Keeps the name pointer rather than copying the text, so the string must outlive every copy of
// the profile; the callers pass literals.
Profile make(const char* name, uint32_t br0, uint32_t or0, uint32_t br3, uint32_t or3) {
    return Profile{name, kImmrBase, kDefaultPvr, br0, or0, br3, or3};
}

// Internal registers answered byte by byte, so any width sees the same bytes.
class InternalRegs final : public bus::Region {
public:
    uint32_t read(uint32_t off, unsigned width) override { return assemble(off, width); }
    uint32_t peek(uint32_t off, unsigned width) override { return assemble(off, width); }
    void write(uint32_t off, unsigned width, uint32_t value) override { store(off, width, value, false); }
    void poke(uint32_t off, unsigned width, uint32_t value) override { store(off, width, value, true); }

    // Used only to turn an offset back into a bus address for diagnostics; install() keeps it
    // equal to the mapped base.
    uint32_t base = 0;
    // Held in big-endian byte order, so code that goes round the bus must use load_be32 and
    // store_be32.
    uint8_t mc[kMcBytes] = {};
    bool frozen = false;
    uint16_t frozen_value = 0;

    // Advances once per 1000 clock units and wraps at 16 bits: a clock of 70,000,000 gives 70,000,
    // which reads as 4,464.
    uint16_t timer() const {
        if (frozen) return frozen_value;
        return static_cast<uint16_t>((ose::vclock_now() / 1000u) & 0xFFFFu);
    }

private:
    // Samples the timer once per access, so a 32-bit read sees one value.
    uint32_t assemble(uint32_t off, unsigned width) const {
        // Half-open overlap test: four bytes at 0x99A reach the timer, four at 0x998 end just
        // before it.
        const bool touches_timer = off < kTimerOfs + 2 && off + width > kTimerOfs;
        const uint16_t t = touches_timer ? timer() : 0;
        uint32_t v = 0;
        for (unsigned i = 0; i < width; ++i) {
            const uint32_t o = off + i;
            uint32_t byte = 0;
            if (o - kMcFirst < kMcBytes) {
                byte = mc[o - kMcFirst];
            } else if (o == kTimerOfs) {
                byte = t >> 8;
            } else if (o == kTimerOfs + 1) {
                byte = t & 0xFFu;
            }
            // The lowest address ends up most significant. With the timer at 0x1234, a 32-bit read
            // at 0x99C gives 0x12340000, since offsets with no register behind them contribute 0
            // without a diagnostic.
            v = (v << 8) | byte;
        }
        return v;
    }

    // Bytes that fall in the controller window are stored even if others of the same access are
    // dropped. The flags defer reporting to the end, so one access yields at most one message of
    // each kind.
    void store(uint32_t off, unsigned width, uint32_t value, bool back) {
        bool dropped_timer = false, dropped_other = false;
        for (unsigned i = 0; i < width; ++i) {
            const uint32_t o = off + i;
            const uint8_t byte = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
            if (o - kMcFirst < kMcBytes) {
                mc[o - kMcFirst] = byte;
            } else if (o - kTimerOfs < 4) {
                // This range spans 0x99C to 0x99F, so a 32-bit write at the timer gives the timer
                // message alone.
                dropped_timer = true;
            } else {
                dropped_other = true;
            }
        }
        if (back) return;
        if (dropped_timer) bus::the_map().diag(bus::BusAddr(base + off), width, true, "write to the timer ignored");
        if (dropped_other) {
            bus::the_map().diag(bus::BusAddr(base + off), width, true, "write to an unimplemented internal register");
        }
    }
};

struct State {
    Profile profile = make("type1", 0xFE000001, 0xFE000060, 0xFA400001, 0xFF800030);
    InternalRegs regs;
    bool mapped = false;
    // Guards diags only; the profile and the registers are accessed without it.
    std::mutex diag_mutex;
    std::vector<std::string> diags;
};

State& state() {
    // Never destroyed: its region must outlive every handle and the map.
    static State* s = new State;
    return *s;
}

// Each counter is atomic by itself, but a snapshot of several may mix values from different
// moments.
std::atomic<uint64_t> g_irq_entered{0};
std::atomic<unsigned> g_irq_depth{0};
std::atomic<unsigned> g_irq_max_depth{0};
std::atomic<bool> g_irq_masked{false};
std::atomic<uint64_t> g_dcbf{0};
std::atomic<uint64_t> g_spin_counts{0};
std::atomic<uint64_t> g_spin_calls{0};

void add_diag(std::string text) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.diag_mutex);
    s.diags.push_back(std::move(text));
}

}  // namespace

Profile type1() { return make("type1", 0xFE000001, 0xFE000060, 0xFA400001, 0xFF800030); }
// Differs from type1 only in OR3, where bit 0x8000 is also set.
Profile type1_patch() { return make("type1-patch", 0xFE000001, 0xFE000060, 0xFA400001, 0xFF808030); }
Profile type2() { return make("type2", 0xFA400001, 0xFF800040, 0x00000000, 0x00000000); }
Profile unrecognised() { return make("unrecognised", 0xFE000001, 0xFE000060, 0x00000000, 0x00000000); }

const Profile* profile_by_name(const char* name) {
    // Static storage keeps the returned pointer valid after the call.
    static const Profile all[] = {type1(), type1_patch(), type2(), unrecognised()};
    if (name == nullptr) return nullptr;
    for (const Profile& p : all) {
        if (std::strcmp(p.name, name) == 0) return &p;
    }
    return nullptr;
}

void install(const Profile& p) {
    State& s = state();
    bus::BusMap& m = bus::the_map();
    // The same region object is reused, so its old entry must go first; a profile with another
    // base would otherwise leave the block mapped twice.
    if (s.mapped) m.unmap_region(s.regs);
    s.profile = p;
    std::memset(s.regs.mc, 0, sizeof s.regs.mc);
    store_be32(s.regs.mc + (kBR0 - kMcFirst), p.br0);
    store_be32(s.regs.mc + (kOR0 - kMcFirst), p.or0);
    // Offset 0x118 - 0x100 = 24 bytes, the fourth 8-byte pair.
    store_be32(s.regs.mc + (kBR3 - kMcFirst), p.br3);
    store_be32(s.regs.mc + (kOR3 - kMcFirst), p.or3);
    s.regs.base = p.immr & 0xFFFF0000u;
    m.map(bus::BusAddr(s.regs.base), kInternalBlockBytes, s.regs);
    s.mapped = true;
}

// Refers to live state, so a later install() changes what the caller sees.
const Profile& installed_profile() { return state().profile; }

uint32_t mfspr(unsigned spr) {
    const State& s = state();
    if (spr == kSprImmr) return s.profile.immr;
    if (spr == kSprPvr) return s.profile.pvr;
    add_diag("mfspr of unmodelled special register " + std::to_string(spr));
    return 0;
}

// exchange() masks and fetches the previous state in one step. An inner guard saves true, so its
// destruction leaves the mask on until the outer guard goes.
IrqGuard::IrqGuard() : saved_(g_irq_masked.exchange(true)) {
    ++g_irq_entered;
    const unsigned d = ++g_irq_depth;
    unsigned m = g_irq_max_depth.load();
    // A failed exchange reloads m, so the loop ends once this depth is recorded or another thread
    // has recorded one at least as deep.
    while (d > m && !g_irq_max_depth.compare_exchange_weak(m, d)) {
    }
}

// Restores the saved state rather than clearing the mask, which relies on nested guards ending in
// reverse order.
IrqGuard::~IrqGuard() {
    --g_irq_depth;
    g_irq_masked.store(saved_);
}

bool irq_masked() { return g_irq_masked.load(); }

IrqStats irq_stats() { return IrqStats{g_irq_entered.load(), g_irq_depth.load(), g_irq_max_depth.load()}; }

void irq_stats_reset() {
    g_irq_entered = 0;
    // Restarts from the current depth, not 0, so guards still alive remain counted in the maximum.
    g_irq_max_depth = g_irq_depth.load();
}

void dcbf(const void*) { ++g_dcbf; }
uint64_t dcbf_count() { return g_dcbf.load(); }

void spin(uint32_t counts) {
    ++g_spin_calls;
    g_spin_counts += counts;
    // Widened before multiplying, because counts above 42,949,672 would overflow 32 bits at 100 ns
    // each.
    ose::vclock_advance(uint64_t{counts} * kSpinCountNs);
}
uint64_t spin_counts() { return g_spin_counts.load(); }
uint64_t spin_calls() { return g_spin_calls.load(); }

void timer_freeze(bool on) {
    InternalRegs& r = state().regs;
    // Sampled before the flag is set, since timer() returns frozen_value once frozen. Freezing
    // again keeps the first sample.
    if (on && !r.frozen) r.frozen_value = r.timer();
    r.frozen = on;
}

uint32_t or_reg(unsigned cs) {
    if (cs >= kChipSelects) return 0;
    // Reads the stored bytes directly, with no clock charge or bus diagnostic. For cs 3 the offset
    // is 4 + 24 = 28, which is OR3.
    return load_be32(state().regs.mc + (kOR0 - kMcFirst) + 8 * cs);
}

uint32_t br_reg(unsigned cs) {
    if (cs >= kChipSelects) return 0;
    return load_be32(state().regs.mc + (kBR0 - kMcFirst) + 8 * cs);
}

std::vector<std::string> diagnostics() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.diag_mutex);
    return s.diags;
}

void clear_diagnostics() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.diag_mutex);
    s.diags.clear();
}

}  // namespace board
