// The board model: profiles as the memory controller shows them, the special
// registers, the free-running timer, the interrupt guard and the busy loop.
#include <gtest/gtest.h>

#include <string>

#include "platform/board/board.h"
#include "platform/board/bus.h"
#include "platform/board/busmap.h"
#include "platform/ose/shell.h"

namespace {

using bus::BusAddr;

// Drives the simulated board through bus accesses and checks register values, recorded diagnostics
// and elapsed virtual time. The fixture gives each test an empty map, the type1 profile and a
// clock at zero; a test may then install another profile over it. Register addresses come from
// special register 638, so internal() needs an installed board. Bus accesses and spins move the
// virtual clock themselves, which is why the timing checks count accesses.
constexpr uint32_t kFpgaChipSelectBase = 0xFA400000;

// Keeps the upper 16 bits of register 638 as the base: 0xFA200000 with offset 0x200 gives
// 0xFA200200.
BusAddr internal(uint32_t off) { return BusAddr(board::mfspr(638) & 0xFFFF0000u) + off; }

// The map, the diagnostics, the board and the clock are global, so the fixture resets them around
// each test and no test depends on the one before it.
class BoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        bus::the_map().clear();
        bus::the_map().clear_diagnostics();
        board::clear_diagnostics();
        board::timer_freeze(false);
        board::install(board::type1());
        // Starting at zero lets tests compare ose::vclock_now() with absolute times.
        ose::vclock_set(0);
    }
    void TearDown() override {
        // A freeze would otherwise outlast a test that left it on.
        board::timer_freeze(false);
        bus::the_map().clear();
        bus::the_map().clear_diagnostics();
    }
    static uint16_t timer16() { return bus::read16(BusAddr(board::kTimerAddr)); }
};

// ---- profiles ----

struct ProfileCase {
    // A factory function rather than a profile, so each case builds its own copy when it runs.
    board::Profile (*make)();
    const char* name;
    uint32_t br0, or0, br3, or3;
    int board_type;    // which chip select answers at the FPGA's base
    int wait_states;   // OR bits 4-7 of that chip select; -1 without one
};
void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.name; }

class ProfileTest : public BoardTest, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(ProfileTest, MemoryControllerShowsTheProfile) {
    const ProfileCase& c = GetParam();
    const board::Profile p = c.make();
    EXPECT_STREQ(p.name, c.name);
    const board::Profile* named = board::profile_by_name(c.name);
    ASSERT_NE(named, nullptr);
    // or3 is compared because type1 and type1-patch differ only there among the listed registers:
    // 0xFF800030 against 0xFF808030.
    EXPECT_EQ(named->or3, c.or3);
    board::install(p);

    // Read as the module reads them: through the internal-register base.
    EXPECT_EQ(board::mfspr(638), 0xFA200000u);
    const uint32_t br0 = bus::Reg32(internal(board::kBR0)).read();
    const uint32_t or0 = bus::Reg32(internal(board::kOR0)).read();
    const uint32_t br3 = bus::Reg32(internal(board::kBR3)).read();
    const uint32_t or3 = bus::Reg32(internal(board::kOR3)).read();
    EXPECT_EQ(br0, c.br0);
    EXPECT_EQ(or0, c.or0);
    EXPECT_EQ(br3, c.br3);
    EXPECT_EQ(or3, c.or3);
    EXPECT_EQ(board::br_reg(0), c.br0);
    EXPECT_EQ(board::or_reg(3), c.or3);
    // Chip selects without a bank read zero both directly and over the bus. The base registers lie
    // 8 bytes apart, so chip select 2 is at kBR0 + 16.
    for (unsigned cs : {1u, 2u, 4u, 7u}) {
        EXPECT_EQ(board::br_reg(cs), 0u);
        EXPECT_EQ(bus::read32(internal(board::kBR0 + 8 * cs)), 0u);
    }

    int type = 0, ws = -1;
    // The mask drops the low 20 bits, among them the set lowest bit: 0xFA400001 compares as
    // 0xFA400000. For type2 the match is on br0, and or0 = 0xFF800040 gives (or0 >> 4) & 0xF = 4
    // wait states.
    if ((br3 & 0xFFF00000u) == kFpgaChipSelectBase) {
        type = 1;
        ws = static_cast<int>((or3 >> 4) & 0xF);
    } else if ((br0 & 0xFFF00000u) == kFpgaChipSelectBase) {
        type = 2;
        ws = static_cast<int>((or0 >> 4) & 0xF);
    }
    EXPECT_EQ(type, c.board_type);
    EXPECT_EQ(ws, c.wait_states);
    // None of the reads above, zero registers included, may count as a bad access.
    EXPECT_EQ(bus::the_map().diagnostic_count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, ProfileTest,
    ::testing::Values(
        ProfileCase{board::type1, "type1", 0xFE000001, 0xFE000060, 0xFA400001, 0xFF800030, 1, 3},
        ProfileCase{board::type1_patch, "type1-patch", 0xFE000001, 0xFE000060, 0xFA400001, 0xFF808030, 1, 3},
        ProfileCase{board::type2, "type2", 0xFA400001, 0xFF800040, 0, 0, 2, 4},
        ProfileCase{board::unrecognised, "unrecognised", 0xFE000001, 0xFE000060, 0, 0, 0, -1}),
    [](const ::testing::TestParamInfo<ProfileCase>& i) {
        // GoogleTest does not accept a hyphen in a parameterised test's name, so type1-patch
        // becomes type1_patch.
        std::string n = i.param.name;
        for (char& ch : n) {
            if (ch == '-') ch = '_';
        }
        return n;
    });

TEST_F(BoardTest, UnknownProfileNameHasNoProfile) { EXPECT_EQ(board::profile_by_name("type3"), nullptr); }

TEST_F(BoardTest, WaitStateBitsChangeByOneReadAndOneWrite) {
    board::install(board::type1_patch());
    bus::Reg32 or3(internal(board::kOR3));
    const uint64_t t0 = ose::vclock_now();
    // Each call reads the register once and writes it once, six accesses in all. The value goes
    // from 0xFF808030 to 0xFF808000, then 0xFF808050, then 0xFF800050.
    or3.clear(0xF0);
    or3.set(0x50);
    or3.clear(0x8000);
    EXPECT_EQ(ose::vclock_now() - t0, 6 * bus::kDefaultAccessNs);
    EXPECT_EQ(board::or_reg(3), 0xFF800050u);
    // The 16-bit view of the upper half agrees.
    EXPECT_EQ(bus::read16(internal(board::kOR3)), 0xFF80);
    EXPECT_EQ(bus::read16(internal(board::kOR3 + 2)), 0x0050);
    // A fresh install starts from the profile again.
    board::install(board::type1_patch());
    EXPECT_EQ(board::or_reg(3), 0xFF808030u);
}

TEST_F(BoardTest, RestOfTheInternalBlockReadsZeroAndKeepsNoWrites) {
    bus::write32(internal(0x200), 0x12345678);
    EXPECT_EQ(bus::read32(internal(0x200)), 0u);
    EXPECT_EQ(bus::read32(internal(0x3FFC)), 0u);
    // Both reads pass silently; the dropped write is the single entry.
    ASSERT_EQ(bus::the_map().diagnostic_count(), 1u);
    EXPECT_TRUE(bus::the_map().diagnostics()[0].write);
    EXPECT_EQ(bus::the_map().diagnostics()[0].a, internal(0x200));
    // The block is 16 KB: the next byte is unmapped.
    EXPECT_EQ(bus::read8(internal(0x4000)), 0u);
    EXPECT_EQ(bus::the_map().diagnostic_count(), 2u);
}

TEST_F(BoardTest, SpecialRegisters) {
    EXPECT_EQ(board::mfspr(638), 0xFA200000u);
    EXPECT_EQ(board::mfspr(287), 0x00500000u);
    EXPECT_TRUE(board::diagnostics().empty());
    // An unknown register reads zero and leaves a diagnostic that names its number, instead of
    // failing.
    EXPECT_EQ(board::mfspr(22), 0u);
    ASSERT_EQ(board::diagnostics().size(), 1u);
    EXPECT_NE(board::diagnostics()[0].find("22"), std::string::npos);

    // Changing a copy of the profile shows that register 287 follows the installed pvr and is not
    // a constant.
    board::Profile p = board::type2();
    p.pvr = 0x00800000;
    board::install(p);
    EXPECT_EQ(board::mfspr(287), 0x00800000u);
}

// ---- timer ----

TEST_F(BoardTest, TimerCountsVirtualMicrosecondsAndWraps) {
    struct Point {
        uint64_t us;
        uint16_t want;
    };
    const Point points[] = {{0, 0},         {1, 1},          {2, 2},      {999, 999},
                            {0xFFFE, 0xFFFE}, {0xFFFF, 0xFFFF}, {0x10000, 0}, {0x10001, 1},
                            {0x123456789ull, 0x6789}};
    for (const Point& p : points) {
        // The clock counts nanoseconds and the timer shows the low 16 bits of the microseconds, so
        // 0x123456789 us reads 0x6789. The cost of the read itself is too small to reach the next
        // microsecond.
        ose::vclock_set(p.us * 1000);
        EXPECT_EQ(timer16(), p.want) << "at " << p.us << " us";
    }
}

TEST_F(BoardTest, TimerAdvancesWithTheReadsThemselves) {
    // Ten reads cost one microsecond.
    uint16_t last = 0;
    for (int i = 0; i < 30; ++i) {
        const uint16_t t = timer16();
        EXPECT_GE(t, last);
        last = t;
    }
    // The thirtieth read returns 3 only if its own 100 ns are charged before the value is taken;
    // at 2900 ns the timer would still show 2.
    EXPECT_EQ(last, 3);
}

TEST_F(BoardTest, TimerViewsAtOtherWidths) {
    ose::vclock_set(0xABCDull * 1000);
    // The 16-bit counter is the upper half of its word and the lower half reads zero. The few
    // reads here cost less than a microsecond together, so the value holds still between them.
    EXPECT_EQ(bus::read32(BusAddr(board::kTimerAddr)), 0xABCD0000u);
    EXPECT_EQ(bus::read8(BusAddr(board::kTimerAddr)), 0xAB);
    EXPECT_EQ(bus::read8(BusAddr(board::kTimerAddr + 1)), 0xCD);
    EXPECT_EQ(bus::read16(BusAddr(board::kTimerAddr + 2)), 0u);
    EXPECT_EQ(bus::the_map().diagnostic_count(), 0u);
}

TEST_F(BoardTest, TimerIgnoresWritesWithADiagnostic) {
    ose::vclock_set(500 * 1000);
    bus::write16(BusAddr(board::kTimerAddr), 0);
    // The write moves the clock by its bus cost but does not reset the count.
    EXPECT_EQ(timer16(), 500);
    ASSERT_EQ(bus::the_map().diagnostic_count(), 1u);
    EXPECT_NE(std::string(bus::the_map().diagnostics()[0].what).find("timer"), std::string::npos);
}

TEST_F(BoardTest, FrozenTimerBoundsAWaitOnIt) {
    ose::vclock_set(42 * 1000);
    board::timer_freeze(true);
    const uint16_t start = timer16();
    // A wait for the timer to move, with a limit, as a settling loop would do.
    int polls = 0;
    // The poll limit is what ends this loop, since the frozen timer keeps returning 42. Each round
    // spins 10 counts, or 1 us, so virtual time passes 1000 us while the timer stands still.
    while (timer16() == start && polls < 1000) {
        board::spin(10);
        ++polls;
    }
    EXPECT_EQ(polls, 1000);
    EXPECT_EQ(start, 42);
    EXPECT_GT(ose::vclock_now(), 1000u * 1000);
    board::timer_freeze(false);
    // After the thaw the timer follows the clock again, with no offset left over from the freeze.
    ose::vclock_set(7000 * 1000);
    EXPECT_EQ(timer16(), 7000);
}

// ---- interrupt guard ----

TEST_F(BoardTest, IrqGuardNestsAndRestoresTheOuterState) {
    // The counters run on across tests, and the absolute values expected below need them at zero.
    board::irq_stats_reset();
    EXPECT_FALSE(board::irq_masked());
    {
        board::IrqGuard outer;
        EXPECT_TRUE(board::irq_masked());
        {
            board::IrqGuard inner;
            EXPECT_TRUE(board::irq_masked());
            EXPECT_EQ(board::irq_stats().depth, 2u);
        }
        EXPECT_TRUE(board::irq_masked());  // the inner guard restores "masked"
        EXPECT_EQ(board::irq_stats().depth, 1u);
    }
    EXPECT_FALSE(board::irq_masked());
    const board::IrqStats s = board::irq_stats();
    EXPECT_EQ(s.entered, 2u);
    EXPECT_EQ(s.depth, 0u);
    EXPECT_EQ(s.max_depth, 2u);
    {
        board::IrqGuard again;
    }
    // A later guard adds to entered, while max_depth keeps its highest value because this one
    // reaches depth 1 only.
    EXPECT_EQ(board::irq_stats().entered, 3u);
    EXPECT_EQ(board::irq_stats().max_depth, 2u);
}

// ---- busy loop and cache ----

TEST_F(BoardTest, SpinCostsOneHundredNanosecondsPerCount) {
    // The fixture does not reset these counters, so the test compares differences.
    const uint64_t counts0 = board::spin_counts();
    const uint64_t calls0 = board::spin_calls();
    board::spin(10);
    board::spin(0);
    // The largest count checks for 64-bit arithmetic: the total cost is 429496730500 ns, far
    // beyond 32 bits. spin(0) costs nothing but still counts as a call.
    board::spin(0xFFFFFFFFu);
    EXPECT_EQ(ose::vclock_now(), (10ull + 0xFFFFFFFFull) * 100);
    EXPECT_EQ(board::spin_counts() - counts0, 10ull + 0xFFFFFFFFull);
    EXPECT_EQ(board::spin_calls() - calls0, 3u);
}

TEST_F(BoardTest, DcbfIsCountedAndCostsNothing) {
    const uint64_t n0 = board::dcbf_count();
    const uint8_t line[32] = {};
    board::dcbf(line);
    // A second address inside the same 32-byte buffer counts again, so calls are counted and not
    // distinct lines.
    board::dcbf(line + 16);
    EXPECT_EQ(board::dcbf_count() - n0, 2u);
    EXPECT_EQ(ose::vclock_now(), 0u);
}

}  // namespace
