// Platform side of the bus: regions, the map, diagnostics and an untimed back
// door. The module never includes this header.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/board/bus.h"

namespace bus {

class Region {
public:
    virtual ~Region();
    // off is relative to the region base; width is 1, 2 or 4; values are the
    // big-endian interpretation of the bytes at off.
    virtual uint32_t read(uint32_t off, unsigned width) = 0;
    virtual void write(uint32_t off, unsigned width, uint32_t value) = 0;
    // Virtual nanoseconds one processor access costs.
    virtual uint64_t cost_ns(unsigned width) const;
    // Plain memory regions hand out their bytes for direct handle access.
    virtual uint8_t* direct_bytes() { return nullptr; }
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
    void map(BusAddr base, uint32_t size, Region& r);
    void unmap(BusAddr base);
    void clear();
    const std::vector<Diag>& diagnostics() const;
    void clear_diagnostics();
    // Implementation detail used by handles; not for general use.
    struct Entry {
        uint32_t base;
        uint32_t size;
        Region* region;
    };
    const Entry* find(uint32_t addr) const;
    uint32_t generation() const { return generation_; }
    void diag(BusAddr a, unsigned width, bool write, const char* what);

private:
    std::vector<Entry> entries_;
    std::vector<Diag> diags_;
    uint32_t generation_ = 1;
};

BusMap& the_map();

// Untimed access for the host and tests: no virtual time is charged.
uint32_t peek(BusAddr a, unsigned width);
void poke(BusAddr a, unsigned width, uint32_t v);

}  // namespace bus
