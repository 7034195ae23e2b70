// The bus: a byte-addressed, big-endian map of regions, and the handles the
// module reaches registers and RAM words through. Handles resolve their region
// once per map generation, so an access costs a generation check, the clock
// charge and either a direct byte access or the region's virtual call.
#include <algorithm>
#include <stdexcept>

#include "core/include/ByteOrder.h"
#include "platform/board/busmap.h"
#include "platform/ose/shell.h"

namespace bus {

namespace detail {
// Starts at 1 so a slot with generation 0 is resolved on first use, even by a
// handle built during static initialisation.
uint32_t g_generation = 1;
}  // namespace detail

namespace {

using detail::Slot;

inline void charge(uint64_t ns) { ose::vclock_advance(ns); }

// Resolves a slot for `span` bytes at `a`, accessed in units of `align`.
void resolve(Slot& s, uint32_t a, uint64_t span, unsigned align) {
    BusMap& m = the_map();
    // Stamped before any check, so a failed resolution is remembered too: the slot keeps a null
    // region and the handle uses the general path until the map changes.
    s.generation = detail::g_generation;
    s.region = nullptr;
    s.mem = nullptr;
    s.offset = 0;
    s.cost_ns = 0;
    // The mask test needs align to be a power of two. A zero span comes from a Ram32 with no
    // words.
    if (span == 0 || (a & (align - 1)) != 0) return;
    const BusMap::Entry* e = m.find(a);
    if (e == nullptr) return;
    const uint32_t off = a - e->base;
    // Compares against the room left, in 64 bits, so a large RAM span cannot wrap. At offset 0xFE
    // of a 0x100-byte region two bytes remain, and a span of 4 is refused.
    if (span > uint64_t{e->size} - off) return;
    s.region = e->region;
    s.offset = off;
    // The cost is cached with the slot, so a region whose cost changes while mapped is not noticed
    // until the next generation.
    s.cost_ns = static_cast<uint32_t>(e->region->cost_ns(align));
    uint8_t* bytes = e->region->direct_bytes();
    // The pointer is reused for the whole generation, so a region must not move its bytes while it
    // is mapped.
    if (bytes != nullptr) s.mem = bytes + off;
}

// `back` selects the backdoor calls, peek and poke, which let a region skip the effects of a real
// bus cycle.
inline uint32_t region_read(Region* r, uint32_t off, unsigned w, bool back) {
    return back ? r->peek(off, w) : r->read(off, w);
}
inline void region_write(Region* r, uint32_t off, unsigned w, uint32_t v, bool back) {
    if (back) {
        r->poke(off, w, v);
    } else {
        r->write(off, w, v);
    }
}

// The general path: map search, alignment and bounds checks, diagnostics.
uint32_t general_read(uint32_t a, unsigned w, bool timed, bool back) {
    BusMap& m = the_map();
    const BusMap::Entry* e = m.find(a);
    if (e == nullptr) {
        m.diag(BusAddr(a), w, false, back ? "peek of unmapped address" : "read of unmapped address");
        if (timed) charge(kDefaultAccessNs);
        return 0;
    }
    const uint32_t off = a - e->base;
    // Charged before the access, so a region that reads the clock, such as a timer, sees the time
    // with this cycle included. A split access is still charged only once, at the cost of the
    // first region.
    if (timed) charge(e->region->cost_ns(w));
    // find() guarantees off < size, so the subtraction cannot underflow.
    if ((a & (w - 1)) == 0 && w <= e->size - off) return region_read(e->region, off, w, back);
    m.diag(BusAddr(a), w, false, (a & (w - 1)) != 0 ? "misaligned read" : "read crosses region end");
    uint32_t v = 0;
    // Looks up every byte separately, because the access may run into a neighbouring region or a
    // gap. A missing byte reads as 0 and gets its own diagnostic in addition to the one above.
    for (unsigned i = 0; i < w; ++i) {
        const uint32_t b = a + i;
        const BusMap::Entry* be = m.find(b);
        uint32_t byte = 0;
        if (be == nullptr) {
            m.diag(BusAddr(b), 1, false, "read of unmapped address");
        } else {
            byte = region_read(be->region, b - be->base, 1, back) & 0xFFu;
        }
        v = (v << 8) | byte;
    }
    return v;
}

// Mirrors general_read: one charge at most, a single region call when the access is aligned and
// fits, otherwise one call per byte.
void general_write(uint32_t a, unsigned w, uint32_t v, bool timed, bool back) {
    BusMap& m = the_map();
    const BusMap::Entry* e = m.find(a);
    if (e == nullptr) {
        m.diag(BusAddr(a), w, true, back ? "poke of unmapped address" : "write of unmapped address");
        if (timed) charge(kDefaultAccessNs);
        return;
    }
    const uint32_t off = a - e->base;
    if (timed) charge(e->region->cost_ns(w));
    if ((a & (w - 1)) == 0 && w <= e->size - off) {
        region_write(e->region, off, w, v, back);
        return;
    }
    m.diag(BusAddr(a), w, true, (a & (w - 1)) != 0 ? "misaligned write" : "write crosses region end");
    // Bytes are written in address order, and a gap drops only its own byte; the others still take
    // effect. Writing 0x1234 as two bytes sends 0x12 to a and 0x34 to a + 1.
    for (unsigned i = 0; i < w; ++i) {
        const uint32_t b = a + i;
        const uint32_t byte = (v >> (8 * (w - 1 - i))) & 0xFFu;
        const BusMap::Entry* be = m.find(b);
        if (be == nullptr) {
            m.diag(BusAddr(b), 1, true, "write of unmapped address");
        } else {
            region_write(be->region, b - be->base, 1, byte, back);
        }
    }
}

}  // namespace

// ---- regions ----

Region::~Region() { the_map().unmap_region(*this); }

uint64_t Region::cost_ns(unsigned) const { return kDefaultAccessNs; }

// The offset stays fixed, so all n values go to the same register. Charging inside the loop gives
// each write its own point in time; an override has to account for the same cycles.
void Region::write_run(uint32_t off, uint64_t cost_ns, const uint8_t* p, uint32_t n, unsigned width) {
    for (uint32_t k = 0; k < n; ++k) {
        charge(cost_ns);
        write(off, 2, run_value(p, k, width));
    }
}

// Each round writes a value and then reads the port, in that order, because the read may depend on
// the value just written. With n = 0 there is no bus cycle and the result is 0.
uint16_t Region::compare_run(uint32_t value_off, uint64_t value_cost_ns, uint32_t port_off, uint64_t port_cost_ns,
                             const uint8_t* p, uint32_t n, unsigned width) {
    uint16_t m = 0;
    for (uint32_t k = 0; k < n; ++k) {
        charge(value_cost_ns);
        write(value_off, 2, run_value(p, k, width));
        charge(port_cost_ns);
        // A bit seen in any round stays set: reads of 0x0000, 0x0004 and 0x0001 return 0x0005.
        m = static_cast<uint16_t>(m | read(port_off, 2));
    }
    return m;
}

MemRegion::MemRegion(uint32_t bytes, uint8_t fill) : bytes_(bytes, fill) {}

// Does no bounds check; the handles and the general path verify the range before calling. Any
// width other than 1 or 2 is taken as 4.
uint32_t MemRegion::read(uint32_t off, unsigned width) {
    const uint8_t* p = bytes_.data() + off;
    switch (width) {
        case 1: return p[0];
        case 2: return load_be16(p);
        default: return load_be32(p);
    }
}

// Same precondition as read. Narrow writes keep the low bits of value and drop the rest.
void MemRegion::write(uint32_t off, unsigned width, uint32_t value) {
    uint8_t* p = bytes_.data() + off;
    switch (width) {
        case 1: p[0] = static_cast<uint8_t>(value); break;
        case 2: store_be16(p, static_cast<uint16_t>(value)); break;
        default: store_be32(p, value); break;
    }
}

// ---- the map ----

void BusMap::map(BusAddr base, uint32_t size, Region& r) {
    if (size == 0) throw std::invalid_argument("bus: region of size 0");
    const uint32_t b = base.value();
    // Summed in 64 bits so that a region may end exactly at the top: base 0xFFFF0000 with size
    // 0x10000 is accepted.
    if (uint64_t{b} + size > (uint64_t{1} << 32)) throw std::invalid_argument("bus: region wraps the address space");
    // Mapping at an existing base replaces that entry. It has to go before the overlap test, which
    // it would otherwise fail.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [b](const Entry& e) { return e.base == b; }),
                   entries_.end());
    for (const Entry& e : entries_) {
        // Both ranges are half-open, so neighbours may touch: 0x1000 with size 0x100 and a region
        // at 0x1100 do not overlap.
        if (uint64_t{b} < uint64_t{e.base} + e.size && uint64_t{e.base} < uint64_t{b} + size) {
            throw std::invalid_argument("bus: regions overlap");
        }
    }
    const Entry n{b, size, &r};
    // Keeps entries sorted by base, which the binary search in find() depends on.
    entries_.insert(std::upper_bound(entries_.begin(), entries_.end(), n,
                                     [](const Entry& x, const Entry& y) { return x.base < y.base; }),
                    n);
    invalidate();
}

// Matches the exact base only; an address inside a region removes nothing.
void BusMap::unmap(BusAddr base) {
    const uint32_t b = base.value();
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [b](const Entry& e) { return e.base == b; }),
                   entries_.end());
    invalidate();
}

void BusMap::unmap_region(const Region& r) {
    const auto old = entries_.size();
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(), [&r](const Entry& e) { return e.region == &r; }),
        entries_.end());
    // Bumps the generation only if something was removed, so destroying a region that was never
    // mapped does not make every handle resolve again.
    if (entries_.size() != old) invalidate();
}

void BusMap::clear() {
    entries_.clear();
    invalidate();
}

// Has to follow every change to entries_: last_ points into that vector, and the handles cache
// region pointers and offsets taken from it.
void BusMap::invalidate() {
    last_ = nullptr;
    ++detail::g_generation;
    if (detail::g_generation == 0) detail::g_generation = 1;  // 0 means "never resolved"
}

uint32_t BusMap::generation() const { return detail::g_generation; }

const BusMap::Entry* BusMap::find(uint32_t addr) const {
    // Accesses tend to repeat in one region, so the last hit is tried first. An address below its
    // base wraps to a large difference and fails the test.
    if (last_ != nullptr && addr - last_->base < last_->size) return last_;
    // Finds the first entry that starts above addr; as regions never overlap, only the one before
    // it can contain addr. With bases 0x1000 and 0x2000, address 0x1800 stops at 0x2000 and steps
    // back to 0x1000.
    auto it = std::upper_bound(entries_.begin(), entries_.end(), addr,
                               [](uint32_t x, const Entry& e) { return x < e.base; });
    if (it == entries_.begin()) return nullptr;
    --it;
    // The address lies in the gap after this region. Misses are not cached.
    if (addr - it->base >= it->size) return nullptr;
    last_ = &*it;
    return last_;
}

const std::vector<BusMap::Diag>& BusMap::diagnostics() const { return diags_; }

void BusMap::clear_diagnostics() {
    diags_.clear();
    diag_count_ = 0;
}

// The count goes on rising after the list is full, so it can exceed the number of kept entries.
void BusMap::diag(BusAddr a, unsigned width, bool write, const char* what) {
    ++diag_count_;
    if (diags_.size() < kMaxKeptDiags) diags_.push_back(Diag{a, width, write, what});
}

BusMap& the_map() {
    // Never destroyed: regions with static storage unmap themselves at exit.
    static BusMap* m = new BusMap;
    return *m;
}

// Charges no time, but an unmapped or misaligned address still leaves a diagnostic. The width
// check matters because the general path uses w - 1 as an alignment mask.
uint32_t peek(BusAddr a, unsigned width) {
    if (width != 1 && width != 2 && width != 4) throw std::invalid_argument("bus: width must be 1, 2 or 4");
    return general_read(a.value(), width, false, true);
}

void poke(BusAddr a, unsigned width, uint32_t v) {
    if (width != 1 && width != 2 && width != 4) throw std::invalid_argument("bus: width must be 1, 2 or 4");
    general_write(a.value(), width, v, false, true);
}

// ---- free accesses ----

uint8_t read8(BusAddr a) { return static_cast<uint8_t>(general_read(a.value(), 1, true, false)); }
uint16_t read16(BusAddr a) { return static_cast<uint16_t>(general_read(a.value(), 2, true, false)); }
uint32_t read32(BusAddr a) { return general_read(a.value(), 4, true, false); }
void write8(BusAddr a, uint8_t v) { general_write(a.value(), 1, v, true, false); }
void write16(BusAddr a, uint16_t v) { general_write(a.value(), 2, v, true, false); }
void write32(BusAddr a, uint32_t v) { general_write(a.value(), 4, v, true, false); }

// ---- handles ----

Reg16::Reg16(BusAddr a) : a_(a) {}

uint16_t Reg16::read() const {
    if (s_.generation != detail::g_generation) resolve(s_, a_.value(), 2, 2);
    // The general path does its own charging, so this return must come before the charge below.
    if (s_.region == nullptr) return read16(a_);
    charge(s_.cost_ns);
    // Plain memory skips the virtual call; the bytes are big-endian there as well.
    if (s_.mem != nullptr) return load_be16(s_.mem);
    return static_cast<uint16_t>(s_.region->read(s_.offset, 2));
}

void Reg16::write(uint16_t v) {
    if (s_.generation != detail::g_generation) resolve(s_, a_.value(), 2, 2);
    if (s_.region == nullptr) {
        write16(a_, v);
        return;
    }
    charge(s_.cost_ns);
    if (s_.mem != nullptr) {
        store_be16(s_.mem, v);
    } else {
        s_.region->write(s_.offset, 2, v);
    }
}

void Reg16::write_run(const uint8_t* p, uint32_t n, unsigned width) {
    if (s_.generation != detail::g_generation) resolve(s_, a_.value(), 2, 2);
    // Only a device region can gain from a burst. Plain memory and unresolved addresses take
    // single writes, so each unmapped write gets its own diagnostic and charge.
    if (s_.region == nullptr || s_.mem != nullptr) {
        for (uint32_t k = 0; k < n; ++k) write(Region::run_value(p, k, width));
        return;
    }
    s_.region->write_run(s_.offset, s_.cost_ns, p, n, width);
}

uint16_t Reg16::compare_run(Reg16& value, const uint8_t* p, uint32_t n, unsigned width) {
    if (s_.generation != detail::g_generation) resolve(s_, a_.value(), 2, 2);
    if (value.s_.generation != detail::g_generation) resolve(value.s_, value.a_.value(), 2, 2);
    // The burst needs both registers in the same region, since one region call has to perform the
    // writes and the reads. Otherwise the loop runs the same cycles one by one.
    if (s_.region == nullptr || s_.mem != nullptr || value.s_.region != s_.region || value.s_.mem != nullptr) {
        uint16_t m = 0;
        for (uint32_t k = 0; k < n; ++k) {
            value.write(Region::run_value(p, k, width));
            m = static_cast<uint16_t>(m | read());
        }
        return m;
    }
    return s_.region->compare_run(value.s_.offset, value.s_.cost_ns, s_.offset, s_.cost_ns, p, n, width);
}

// Two bus cycles, each charged, and the read reaches the device with whatever effect it has there.
// The pair is not atomic.
void Reg16::set(uint16_t bits) { write(static_cast<uint16_t>(read() | bits)); }
// The complement is computed as int, so the cast trims it back to 16 bits: clearing 0x000F in
// 0x00FF writes 0x00F0.
void Reg16::clear(uint16_t bits) { write(static_cast<uint16_t>(read() & ~bits)); }

Reg32::Reg32(BusAddr a) : a_(a) {}

uint32_t Reg32::read() const {
    // Needs 4-byte alignment; an address aligned to 2 only stays unresolved and takes the general
    // path.
    if (s_.generation != detail::g_generation) resolve(s_, a_.value(), 4, 4);
    if (s_.region == nullptr) return read32(a_);
    charge(s_.cost_ns);
    if (s_.mem != nullptr) return load_be32(s_.mem);
    return s_.region->read(s_.offset, 4);
}

void Reg32::write(uint32_t v) {
    if (s_.generation != detail::g_generation) resolve(s_, a_.value(), 4, 4);
    if (s_.region == nullptr) {
        write32(a_, v);
        return;
    }
    charge(s_.cost_ns);
    if (s_.mem != nullptr) {
        store_be32(s_.mem, v);
    } else {
        s_.region->write(s_.offset, 4, v);
    }
}

void Reg32::set(uint32_t bits) { write(read() | bits); }
void Reg32::clear(uint32_t bits) { write(read() & ~bits); }

Ram32::Ram32(BusAddr base, uint32_t words) : base_(base), words_(words) {}

uint32_t Ram32::read(uint32_t index) const {
    // Resolves the whole array at once, so later accesses need only an index check. If any part
    // lies outside the region, even valid indexes use the general path.
    if (s_.generation != detail::g_generation) resolve(s_, base_.value(), uint64_t{words_} * 4, 4);
    if (index >= words_) {
        // Records the overrun but still performs the read at the computed address. A default
        // handle has no words, so every index ends up here.
        the_map().diag(base_ + index * 4u, 4, false, "RAM index beyond its handle");
        return read32(base_ + index * 4u);
    }
    if (s_.region == nullptr) return read32(base_ + index * 4u);
    charge(s_.cost_ns);
    if (s_.mem != nullptr) return load_be32(s_.mem + index * 4u);
    return s_.region->read(s_.offset + index * 4u, 4);
}

void Ram32::write(uint32_t index, uint32_t v) {
    if (s_.generation != detail::g_generation) resolve(s_, base_.value(), uint64_t{words_} * 4, 4);
    if (index >= words_) {
        the_map().diag(base_ + index * 4u, 4, true, "RAM index beyond its handle");
        write32(base_ + index * 4u, v);
        return;
    }
    if (s_.region == nullptr) {
        write32(base_ + index * 4u, v);
        return;
    }
    // One charge per word, using the cost cached for 4-byte accesses.
    charge(s_.cost_ns);
    if (s_.mem != nullptr) {
        store_be32(s_.mem + index * 4u, v);
    } else {
        s_.region->write(s_.offset + index * 4u, 4, v);
    }
}

}  // namespace bus
