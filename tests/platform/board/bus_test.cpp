// The bus layer: byte order of the map, the recording of bad accesses, the
// virtual cost of every processor access and handle re-resolution.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/board/bus.h"
#include "platform/board/busmap.h"
#include "platform/ose/shell.h"

namespace {

using bus::BusAddr;

// Places plain memory or a counting register region on the global bus map, accesses it through
// free functions, handles or the back door, and checks the bytes, the diagnostics and the virtual
// clock. A bad access does not throw: it is recorded, reads zero where nothing is mapped and still
// costs time, so tests look for it in the diagnostics. The map refers to regions that the tests
// own, and handles find their region again whenever the map changes. The fixture empties the map
// and sets the clock to zero before each test.
constexpr uint32_t kBase = 0x10000000;
constexpr uint32_t kSize = 0x100;

// A register region over bytes that offers no direct access and counts what
// the map hands it.
class CountingRegion : public bus::Region {
public:
    // The cost is fixed per region so that a test can tell this region's charge from the bus
    // default.
    explicit CountingRegion(uint32_t bytes, uint64_t cost = bus::kDefaultAccessNs) : mem_(bytes), cost_(cost) {}
    uint32_t read(uint32_t off, unsigned width) override {
        ++reads;
        return mem_.read(off, width);
    }
    void write(uint32_t off, unsigned width, uint32_t value) override {
        ++writes;
        last_width = width;
        mem_.write(off, width, value);
    }
    // The back door leaves the counters alone, so reads and writes show only what arrived from the
    // processor side.
    uint32_t peek(uint32_t off, unsigned width) override { return mem_.read(off, width); }
    void poke(uint32_t off, unsigned width, uint32_t value) override { mem_.write(off, width, value); }
    // The width is ignored: an access of any size costs the same here.
    uint64_t cost_ns(unsigned) const override { return cost_; }
    // Direct view of the storage, for checking byte order without going through the bus.
    uint8_t* bytes() { return mem_.bytes(); }

    int reads = 0, writes = 0;
    unsigned last_width = 0;

private:
    bus::MemRegion mem_;
    uint64_t cost_;
};

// The map and its diagnostics are shared by the whole process, so they are cleared before and
// after each test.
class BusTest : public ::testing::Test {
protected:
    void SetUp() override {
        bus::the_map().clear();
        bus::the_map().clear_diagnostics();
        ose::vclock_set(0);
    }
    void TearDown() override {
        bus::the_map().clear();
        bus::the_map().clear_diagnostics();
    }
    static uint64_t diags() { return bus::the_map().diagnostic_count(); }
    // Looks for an entry with this exact address and direction whose text contains the word. It
    // says nothing about how many entries there are; tests that care compare diags() as well.
    static bool has_diag(uint32_t a, bool write, const char* word) {
        for (const auto& d : bus::the_map().diagnostics()) {
            if (d.a.value() == a && d.write == write && std::string(d.what).find(word) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

// ---- byte order, over plain memory and over a register region ----

enum class Kind { Memory, Register };
// Free stands for the read and write functions, Handle for a Reg16 or Reg32 built for the single
// access.
enum class Path { Free, Handle };

struct OrderCase {
    Kind kind;
    Path path;
};
void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << (c.kind == Kind::Memory ? "memory" : "register") << (c.path == Path::Free ? " free" : " handle");
}

// Runs the same byte-order checks over both kinds of region and both ways of access, so the four
// combinations must agree.
class ByteOrderTest : public BusTest, public ::testing::WithParamInterface<OrderCase> {
protected:
    void SetUp() override {
        BusTest::SetUp();
        if (GetParam().kind == Kind::Memory) {
            auto m = std::make_unique<bus::MemRegion>(kSize);
            // Taken before the pointer moves into region_, whose type has no bytes(). Moving the
            // unique_ptr leaves the region where it is, so bytes_ stays valid until TearDown.
            bytes_ = m->bytes();
            region_ = std::move(m);
        } else {
            auto r = std::make_unique<CountingRegion>(kSize);
            bytes_ = r->bytes();
            region_ = std::move(r);
        }
        bus::the_map().map(BusAddr(kBase), kSize, *region_);
    }
    void TearDown() override {
        // The region is destroyed while still mapped, which is allowed: its address then counts as
        // unmapped. bytes_ must not be used after this.
        region_.reset();
        BusTest::TearDown();
    }
    void w16(uint32_t a, uint16_t v) {
        if (GetParam().path == Path::Free) {
            bus::write16(BusAddr(a), v);
        } else {
            bus::Reg16(BusAddr(a)).write(v);
        }
    }
    void w32(uint32_t a, uint32_t v) {
        if (GetParam().path == Path::Free) {
            bus::write32(BusAddr(a), v);
        } else {
            bus::Reg32(BusAddr(a)).write(v);
        }
    }
    uint16_t r16(uint32_t a) {
        return GetParam().path == Path::Free ? bus::read16(BusAddr(a)) : bus::Reg16(BusAddr(a)).read();
    }
    uint32_t r32(uint32_t a) {
        return GetParam().path == Path::Free ? bus::read32(BusAddr(a)) : bus::Reg32(BusAddr(a)).read();
    }

    std::unique_ptr<bus::Region> region_;
    uint8_t* bytes_ = nullptr;
};

TEST_P(ByteOrderTest, SixteenBitAccessIsTheUpperHalfOfTheWord) {
    const uint32_t a = kBase + 0x20;
    // Clearing the whole word first makes the later zero in the lower half prove that the 16-bit
    // write left it alone.
    w32(a, 0);
    w16(a, 0x1234);
    EXPECT_EQ(r32(a) >> 16, 0x1234u);
    EXPECT_EQ(r32(a) & 0xFFFFu, 0u);
    EXPECT_EQ(bytes_[0x20], 0x12);
    EXPECT_EQ(bytes_[0x21], 0x34);
    EXPECT_EQ(diags(), 0u);
}

TEST_P(ByteOrderTest, WordBytesGoHighFirst) {
    const uint32_t a = kBase + 0x40;
    w32(a, 0xAABBCCDD);
    // The upper half has the lower address, so a + 2 gives 0xCCDD and a gives 0xAABB.
    EXPECT_EQ(r16(a + 2), 0xCCDD);
    EXPECT_EQ(r16(a), 0xAABB);
    EXPECT_EQ(bus::read8(BusAddr(a + 1)), 0xBB);
    EXPECT_EQ(bus::read8(BusAddr(a + 3)), 0xDD);
    const uint8_t want[4] = {0xAA, 0xBB, 0xCC, 0xDD};
    EXPECT_EQ(std::memcmp(bytes_ + 0x40, want, 4), 0);

    bus::Ram32 ram(BusAddr(kBase + 0x40), 2);
    EXPECT_EQ(ram.read(0), 0xAABBCCDDu);
    // The index counts words: word 1 starts 4 bytes on, at offset 0x44, and its lower half is read
    // at a + 6.
    ram.write(1, 0x01020304);
    EXPECT_EQ(bytes_[0x44], 0x01);
    EXPECT_EQ(bytes_[0x47], 0x04);
    EXPECT_EQ(r16(a + 6), 0x0304);
    EXPECT_EQ(diags(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Regions, ByteOrderTest,
                         ::testing::Values(OrderCase{Kind::Memory, Path::Free}, OrderCase{Kind::Memory, Path::Handle},
                                           OrderCase{Kind::Register, Path::Free},
                                           OrderCase{Kind::Register, Path::Handle}),
                         [](const ::testing::TestParamInfo<OrderCase>& i) {
                             return std::string(i.param.kind == Kind::Memory ? "Memory" : "Register") +
                                    (i.param.path == Path::Free ? "Free" : "Handle");
                         });

// ---- bad accesses ----

TEST_F(BusTest, UnmappedAccessReadsZeroDropsWritesAndIsRecorded) {
    // The fill value would show a stray write, or a read that reached into the region.
    bus::MemRegion mem(kSize, 0x5A);
    bus::the_map().map(BusAddr(kBase), kSize, mem);
    const uint32_t hole = kBase + kSize;  // first byte past the region

    EXPECT_EQ(bus::read32(BusAddr(hole)), 0u);
    EXPECT_TRUE(has_diag(hole, false, "unmapped"));
    bus::write16(BusAddr(hole + 4), 0xFFFF);
    EXPECT_TRUE(has_diag(hole + 4, true, "unmapped"));
    // A back-door read of an unmapped address is recorded too, and is one of the six entries
    // counted below.
    EXPECT_EQ(bus::peek(BusAddr(hole + 4), 2), 0u);

    bus::Reg16 reg(BusAddr(0x00000010));
    EXPECT_EQ(reg.read(), 0u);
    reg.set(0x8000);  // a read and a write, both recorded
    EXPECT_TRUE(has_diag(0x10, true, "unmapped"));
    // One each for read32, write16, peek and reg.read, and two for reg.set.
    EXPECT_EQ(diags(), 6u);
    // The mapped region kept its bytes.
    EXPECT_EQ(bus::peek(BusAddr(kBase + kSize - 1), 1), 0x5Au);
}

TEST_F(BusTest, MisalignedAccessIsRecordedAndDoneBytewise) {
    CountingRegion reg(kSize);
    bus::the_map().map(BusAddr(kBase), kSize, reg);

    bus::write32(BusAddr(kBase + 0x11), 0x11223344);
    EXPECT_TRUE(has_diag(kBase + 0x11, true, "misaligned"));
    // The region sees four single-byte writes, highest byte first, so the bytes land in the order
    // an aligned write would give them.
    EXPECT_EQ(reg.writes, 4);
    EXPECT_EQ(reg.last_width, 1u);
    const uint8_t want[4] = {0x11, 0x22, 0x33, 0x44};
    EXPECT_EQ(std::memcmp(reg.bytes() + 0x11, want, 4), 0);

    // Offsets 0x13 and 0x14 hold the third and fourth bytes written, 0x33 and 0x44.
    EXPECT_EQ(bus::read16(BusAddr(kBase + 0x13)), 0x3344);
    EXPECT_TRUE(has_diag(kBase + 0x13, false, "misaligned"));
    bus::Reg16 handle(BusAddr(kBase + 0x11));
    EXPECT_EQ(handle.read(), 0x1122);
    EXPECT_TRUE(has_diag(kBase + 0x11, false, "misaligned"));
    // One entry per processor access, not one per byte.
    EXPECT_EQ(diags(), 3u);
}

TEST_F(BusTest, AccessRunningPastTheRegionEndIsSplit) {
    // A region whose size is no multiple of 4: the last word is aligned but
    // only half inside it.
    constexpr uint32_t kOdd = kSize + 2;
    bus::MemRegion mem(kOdd);
    bus::the_map().map(BusAddr(kBase), kOdd, mem);
    mem.bytes()[kSize] = 0xAB;
    mem.bytes()[kSize + 1] = 0xCD;
    // The two bytes inside the region supply 0xABCD and the two outside read zero. The access is
    // recorded once for crossing the end and once for each missing byte.
    EXPECT_EQ(bus::read32(BusAddr(kBase + kSize)), 0xABCD0000u);
    EXPECT_TRUE(has_diag(kBase + kSize, false, "region end"));
    EXPECT_TRUE(has_diag(kBase + kSize + 2, false, "unmapped"));
    EXPECT_TRUE(has_diag(kBase + kSize + 3, false, "unmapped"));

    bus::the_map().clear_diagnostics();
    // Word 0 is the last one wholly inside the region, and word 1 straddles its end.
    bus::Ram32 ram(BusAddr(kBase + kSize - 4), 2);
    ram.write(0, 0x11223344);
    EXPECT_EQ(diags(), 0u);
    ram.write(1, 0x55667788);
    EXPECT_TRUE(has_diag(kBase + kSize, true, "region end"));
    EXPECT_EQ(mem.bytes()[kSize], 0x55);
    EXPECT_EQ(mem.bytes()[kSize + 1], 0x66);
    EXPECT_EQ(ram.read(0), 0x11223344u);
    // Only 0x55 and 0x66 were stored; the lower half had nowhere to go and reads back as zero.
    EXPECT_EQ(ram.read(1), 0x55660000u);
}

TEST_F(BusTest, RamIndexBeyondTheHandleIsRecorded) {
    bus::MemRegion mem(kSize);
    bus::the_map().map(BusAddr(kBase), kSize, mem);
    bus::Ram32 ram(BusAddr(kBase), 4);
    ram.write(4, 0xDEADBEEF);  // inside the region, outside the handle
    EXPECT_TRUE(has_diag(kBase + 16, true, "beyond"));
    // The handle's length is checked but does not block the access: word 4 is at offset 16, which
    // is mapped, so the write still takes effect.
    EXPECT_EQ(bus::peek(BusAddr(kBase + 16), 4), 0xDEADBEEFu);
}

TEST_F(BusTest, OverlappingRegionsAreRefused) {
    bus::MemRegion a(kSize), b(kSize);
    bus::the_map().map(BusAddr(kBase), kSize, a);
    // The first attempt overlaps the tail of a, the second its first four bytes. The third starts
    // exactly at the end of a and is accepted, because the end address does not belong to the
    // region.
    EXPECT_THROW(bus::the_map().map(BusAddr(kBase + kSize - 4), kSize, b), std::invalid_argument);
    EXPECT_THROW(bus::the_map().map(BusAddr(kBase - 4), 8, b), std::invalid_argument);
    EXPECT_NO_THROW(bus::the_map().map(BusAddr(kBase + kSize), kSize, b));
}

// ---- virtual cost ----

struct CostCase {
    const char* name;
    uint64_t region_cost;  // 0: default
    // Kept apart from region_calls because a misaligned access is charged once but reaches the
    // region as several calls.
    int accesses;      // charged processor accesses
    int region_calls;  // what the region sees
    // A plain function pointer, so the lambdas in the table cannot capture anything and get the
    // base address as their argument.
    void (*run)(uint32_t a);
};
void PrintTo(const CostCase& c, std::ostream* os) { *os << c.name; }

class CostTest : public BusTest, public ::testing::WithParamInterface<CostCase> {};

TEST_P(CostTest, EveryProcessorAccessIsChargedTheRegionCost) {
    const CostCase& c = GetParam();
    const uint64_t per = c.region_cost == 0 ? bus::kDefaultAccessNs : c.region_cost;
    CountingRegion reg(kSize, per);
    bus::the_map().map(BusAddr(kBase), kSize, reg);
    // A start other than zero shows that the cost is added to the clock.
    ose::vclock_set(5000);
    c.run(kBase);
    // For Ram32Words this is 8 accesses at 40 ns, 320 ns in all.
    EXPECT_EQ(ose::vclock_now() - 5000, per * c.accesses);
    EXPECT_EQ(reg.reads + reg.writes, c.region_calls);
}

INSTANTIATE_TEST_SUITE_P(
    Accesses, CostTest,
    ::testing::Values(
        CostCase{"Read8", 0, 1, 1, [](uint32_t a) { bus::read8(BusAddr(a)); }},
        CostCase{"Write32", 0, 1, 1, [](uint32_t a) { bus::write32(BusAddr(a), 1); }},
        CostCase{"Reg16ReadWrite", 250, 2, 2,
                 [](uint32_t a) {
                     bus::Reg16 r{BusAddr(a)};
                     r.write(static_cast<uint16_t>(r.read() + 1));
                 }},
        CostCase{"Reg16SetIsOneReadOneWrite", 250, 2, 2, [](uint32_t a) { bus::Reg16(BusAddr(a)).set(0x10); }},
        CostCase{"Reg32ClearIsOneReadOneWrite", 0, 2, 2, [](uint32_t a) { bus::Reg32(BusAddr(a)).clear(0x10); }},
        CostCase{"Ram32Words", 40, 8, 8,
                 [](uint32_t a) {
                     bus::Ram32 ram(BusAddr(a), 4);
                     // One read and one write per word, so four words make 8 accesses.
                     for (uint32_t i = 0; i < 4; ++i) ram.write(i, ram.read(i) ^ i);
                 }},
        CostCase{"MisalignedIsOneAccess", 0, 1, 4, [](uint32_t a) { bus::write32(BusAddr(a + 1), 7); }},
        CostCase{"Reg16WriteRunIsOneWriteACycle", 250, 3, 3,
                 [](uint32_t a) {
                     const uint8_t b[3] = {1, 2, 3};
                     // Three items of one byte each; every item is one 16-bit write to the same
                     // register.
                     bus::Reg16(BusAddr(a)).write_run(b, 3, 1);
                 }},
        CostCase{"Reg16CompareRunIsAWriteAndAReadACycle", 0, 4, 4,
                 [](uint32_t a) {
                     const uint8_t b[4] = {1, 2, 3, 4};
                     bus::Reg16 value{BusAddr(a)};
                     // Two items of two bytes: each cycle writes the item to value and then reads
                     // the register at a + 2, which gives four accesses.
                     bus::Reg16(BusAddr(a + 2)).compare_run(value, b, 2, 2);
                 }}),
    [](const ::testing::TestParamInfo<CostCase>& i) { return std::string(i.param.name); });

TEST_F(BusTest, PlainMemoryHandlesAreChargedToo) {
    bus::MemRegion mem(kSize);
    bus::the_map().map(BusAddr(kBase), kSize, mem);
    bus::Ram32 ram(BusAddr(kBase), kSize / 4);
    for (uint32_t i = 0; i < kSize / 4; ++i) ram.write(i, i);
    // Memory that can be reached directly must not escape the charge: all 64 word writes cost the
    // default.
    EXPECT_EQ(ose::vclock_now(), uint64_t{kSize / 4} * bus::kDefaultAccessNs);
}

// Bursts on a region that takes no burst itself are its single accesses.
TEST_F(BusTest, RunsLeaveWhatTheirSingleAccessesLeave) {
    CountingRegion reg(kSize);
    bus::the_map().map(BusAddr(kBase), kSize, reg);
    bus::Reg16 value{BusAddr(kBase)}, port{BusAddr(kBase + 2)};
    const uint8_t words[4] = {0x12, 0x34, 0xAB, 0xCD};
    // The items are two bytes, high byte first, so 0x1234 and then 0xABCD go to the same register
    // and the last one remains.
    value.write_run(words, 2, 2);
    EXPECT_EQ(value.read(), 0xABCD);
    // One-byte items are widened with zeros: 0x12, 0x34 and 0xAB are written 16 bits wide, leaving
    // 0x00AB.
    value.write_run(words, 3, 1);
    EXPECT_EQ(reg.last_width, 2u);
    EXPECT_EQ(value.read(), 0x00AB);
    // Nothing else writes to port during the run, so both cycles read 0x0101 from it.
    port.write(0x0101);
    EXPECT_EQ(port.compare_run(value, words, 2, 2), 0x0101);
    EXPECT_EQ(value.read(), 0xABCD);
    // A run of no items makes no cycle and returns zero.
    EXPECT_EQ(port.compare_run(value, words, 0, 1), 0u);
    // Unmapped: every cycle recorded and charged.
    ose::vclock_set(0);
    bus::Reg16(BusAddr(0x20000000)).write_run(words, 4, 1);
    EXPECT_EQ(diags(), 4u);
    EXPECT_EQ(ose::vclock_now(), 4 * bus::kDefaultAccessNs);
}

TEST_F(BusTest, UnmappedAccessCostsABusCycle) {
    bus::read16(BusAddr(0x20000000));
    // An unmapped address has no region to ask for a cost, so the default applies.
    EXPECT_EQ(ose::vclock_now(), bus::kDefaultAccessNs);
}

TEST_F(BusTest, BackDoorIsUntimedAndBypassesTheRegisterSide) {
    CountingRegion reg(kSize, 300);
    bus::the_map().map(BusAddr(kBase), kSize, reg);
    bus::poke(BusAddr(kBase + 8), 4, 0xCAFEF00D);
    // The back door keeps the bus byte order: offset 10 is the lower half of the word at offset 8.
    EXPECT_EQ(bus::peek(BusAddr(kBase + 10), 2), 0xF00Du);
    // The clock and the counters are checked before the read32 below, which is a processor access
    // and changes both.
    EXPECT_EQ(ose::vclock_now(), 0u);
    EXPECT_EQ(reg.reads + reg.writes, 0);
    EXPECT_EQ(bus::read32(BusAddr(kBase + 8)), 0xCAFEF00Du);
}

// ---- handles follow the map ----

TEST_F(BusTest, HandleResolvesAgainAfterARemap) {
    bus::MemRegion first(kSize), second(kSize);
    // Both handles are built before anything is mapped, so construction cannot depend on finding a
    // region.
    bus::Reg16 reg(BusAddr(kBase + 4));
    bus::Ram32 ram(BusAddr(kBase), 8);

    EXPECT_EQ(reg.read(), 0u);  // nothing mapped yet
    EXPECT_TRUE(has_diag(kBase + 4, false, "unmapped"));
    // Drops the expected entry, so that the zero count at the end covers just the accesses made
    // after mapping.
    bus::the_map().clear_diagnostics();

    bus::the_map().map(BusAddr(kBase), kSize, first);
    reg.write(0x1111);
    ram.write(0, 0x01010101);
    EXPECT_EQ(first.bytes()[4], 0x11);

    // The new region takes the same address, so a handle that kept its first resolution would
    // still write into first.
    bus::the_map().unmap(BusAddr(kBase));
    bus::the_map().map(BusAddr(kBase), kSize, second);
    reg.write(0x2222);
    ram.write(0, 0x02020202);
    EXPECT_EQ(second.bytes()[4], 0x22);
    EXPECT_EQ(second.bytes()[0], 0x02);
    EXPECT_EQ(first.bytes()[4], 0x11);  // the old region saw nothing more
    EXPECT_EQ(first.bytes()[0], 0x01);
    EXPECT_EQ(reg.read(), 0x2222);
    EXPECT_EQ(diags(), 0u);
}

TEST_F(BusTest, HandleOutlivingItsRegionSeesAnUnmappedAddress) {
    // Declared outside the inner block so that it outlives the region it resolves to.
    bus::Reg32 reg{BusAddr(kBase)};
    {
        bus::MemRegion mem(kSize);
        bus::the_map().map(BusAddr(kBase), kSize, mem);
        reg.write(0x12345678);
        EXPECT_EQ(reg.read(), 0x12345678u);
    }
    // Nobody called unmap: destroying the region was enough to take it off the map. Without that,
    // the handle would reach into freed memory here.
    EXPECT_EQ(reg.read(), 0u);
    EXPECT_TRUE(has_diag(kBase, false, "unmapped"));
}

}  // namespace
