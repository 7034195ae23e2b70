// Platform side of the bus: regions, the map, diagnostics and an untimed back
// door. The module never includes this header.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/board/bus.h"

namespace bus {

constexpr uint64_t kDefaultAccessNs = 100;

class Region {
public:
    Region() = default;
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;
    // A region still mapped when it dies is taken out of the map.
    virtual ~Region();
    // off is relative to the region base; width is 1, 2 or 4; values are the
    // big-endian interpretation of the bytes at off. The map only passes
    // aligned accesses that lie wholly inside the region.
    virtual uint32_t read(uint32_t off, unsigned width) = 0;
    virtual void write(uint32_t off, unsigned width, uint32_t value) = 0;
    // The back door: no side effects a processor cycle would have. Defaults
    // forward to read/write, which suits plain storage.
    virtual uint32_t peek(uint32_t off, unsigned width) { return read(off, width); }
    virtual void poke(uint32_t off, unsigned width, uint32_t value) { write(off, width, value); }
    // Virtual nanoseconds one processor access costs. Handles cache it; a
    // region whose cost changes calls BusMap::invalidate().
    virtual uint64_t cost_ns(unsigned width) const;
    // Plain memory regions hand out their bytes for direct handle access.
    virtual uint8_t* direct_bytes() { return nullptr; }
    // Bursts of 16-bit accesses (see Reg16::write_run and compare_run): each
    // access charged its cost before it takes effect, as single accesses
    // are. The defaults make the single accesses; a region may take a burst
    // in one go when that leaves every effect and time the same.
    virtual void write_run(uint32_t off, uint64_t cost_ns, const uint8_t* p, uint32_t n, unsigned width);
    virtual uint16_t compare_run(uint32_t value_off, uint64_t value_cost_ns, uint32_t port_off, uint64_t port_cost_ns,
                                 const uint8_t* p, uint32_t n, unsigned width);
    // The value of access k of a burst.
    static uint16_t run_value(const uint8_t* p, uint32_t k, unsigned width) {
        return width == 2 ? static_cast<uint16_t>(uint16_t{p[2 * k]} << 8 | p[2 * k + 1]) : p[k];
    }
};

class MemRegion : public Region {
public:
    explicit MemRegion(uint32_t bytes, uint8_t fill = 0);
    uint32_t read(uint32_t off, unsigned width) override;
    void write(uint32_t off, unsigned width, uint32_t value) override;
    uint8_t* direct_bytes() override { return bytes_.data(); }
    uint8_t* bytes() { return bytes_.data(); }
    uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }

private:
    std::vector<uint8_t> bytes_;
};

class BusMap {
public:
    struct Diag {
        BusAddr a;
        unsigned width;
        bool write;
        const char* what;
    };
    // Regions must not overlap; mapping at a base already in use replaces
    // that entry. Overlaps throw std::invalid_argument.
    void map(BusAddr base, uint32_t size, Region& r);
    void unmap(BusAddr base);
    void unmap_region(const Region& r);
    void clear();
    // Makes every handle resolve again (e.g. after a region's cost changed).
    void invalidate();

    // The first kMaxKeptDiags records are kept; all are counted.
    static constexpr uint32_t kMaxKeptDiags = 4096;
    const std::vector<Diag>& diagnostics() const;
    uint64_t diagnostic_count() const { return diag_count_; }
    void clear_diagnostics();

    // Implementation detail used by handles; not for general use.
    struct Entry {
        uint32_t base;
        uint32_t size;
        Region* region;
    };
    const Entry* find(uint32_t addr) const;
    uint32_t generation() const;
    void diag(BusAddr a, unsigned width, bool write, const char* what);

private:
    std::vector<Entry> entries_;  // sorted by base
    std::vector<Diag> diags_;
    uint64_t diag_count_ = 0;
    mutable const Entry* last_ = nullptr;
};

BusMap& the_map();

// Untimed access for the host and tests: no virtual time is charged and no
// processor-side effect happens.
uint32_t peek(BusAddr a, unsigned width);
void poke(BusAddr a, unsigned width, uint32_t v);

}  // namespace bus
