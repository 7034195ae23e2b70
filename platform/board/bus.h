// Module-facing bus layer: 32-bit bus addresses and register handles over a
// byte-addressed, big-endian register map. A bus address never converts to a
// pointer, so the module cannot dereference one.
#pragma once

#include <cstdint>

namespace bus {

class Region;

class BusAddr {
public:
    constexpr explicit BusAddr(uint32_t v = 0) : v_(v) {}
    constexpr uint32_t value() const { return v_; }
    constexpr BusAddr operator+(uint32_t off) const { return BusAddr(v_ + off); }
    constexpr BusAddr operator-(uint32_t off) const { return BusAddr(v_ - off); }
    constexpr uint32_t operator-(BusAddr o) const { return v_ - o.v_; }
    constexpr BusAddr operator&(uint32_t mask) const { return BusAddr(v_ & mask); }
    constexpr bool operator==(BusAddr o) const { return v_ == o.v_; }
    constexpr bool operator!=(BusAddr o) const { return v_ != o.v_; }
    constexpr bool operator<(BusAddr o) const { return v_ < o.v_; }

private:
    uint32_t v_;
};

namespace detail {
// Where a handle's address landed in the map; refreshed when the map changes.
// A slot without a region (unmapped, misaligned, or not wholly inside one
// region) sends every access through the general path, which records it.
struct Slot {
    Region* region = nullptr;
    uint8_t* mem = nullptr;      // direct bytes for plain memory regions
    uint32_t offset = 0;
    uint32_t generation = 0;     // map generation the slot was resolved in; 0 = never
    uint32_t cost_ns = 0;
};
}  // namespace detail

class Reg16 {
public:
    explicit Reg16(BusAddr a = BusAddr());
    uint16_t read() const;
    void write(uint16_t v);
    void set(uint16_t bits);
    void clear(uint16_t bits);
    // Bursts: exactly the cycles of a loop of single accesses, which a
    // device behind the register may take in one go. `width` 1 takes one
    // byte of p a cycle, 2 one big-endian word.
    // n writes, one value of p each.
    void write_run(const uint8_t* p, uint32_t n, unsigned width);
    // n rounds of `value.write(next value of p)` then a read of this
    // register; the reads ORed.
    uint16_t compare_run(Reg16& value, const uint8_t* p, uint32_t n, unsigned width);
    BusAddr addr() const { return a_; }

private:
    BusAddr a_;
    mutable detail::Slot s_;
};

class Reg32 {
public:
    explicit Reg32(BusAddr a = BusAddr());
    uint32_t read() const;
    void write(uint32_t v);
    void set(uint32_t bits);
    void clear(uint32_t bits);
    BusAddr addr() const { return a_; }

private:
    BusAddr a_;
    mutable detail::Slot s_;
};

class Ram32 {
public:
    Ram32(BusAddr base = BusAddr(), uint32_t words = 0);
    uint32_t read(uint32_t index) const;
    void write(uint32_t index, uint32_t v);
    uint32_t words() const { return words_; }
    BusAddr base() const { return base_; }

private:
    BusAddr base_;
    uint32_t words_;
    mutable detail::Slot s_;
};

uint8_t read8(BusAddr a);
uint16_t read16(BusAddr a);
uint32_t read32(BusAddr a);
void write8(BusAddr a, uint8_t v);
void write16(BusAddr a, uint16_t v);
void write32(BusAddr a, uint32_t v);

}  // namespace bus
