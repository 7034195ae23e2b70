// The virtual clock and its microsecond view.
#include <gtest/gtest.h>

#include <atomic>

#include "tests/platform/ose/shell_fixture.h"

namespace {

using Clock = ShellTest;

// Checks that virtual time is kept as 64-bit nanoseconds, that clock_us() gives the low 32 bits of
// the whole microseconds, and that delay() adds its argument in milliseconds. The tests set the
// clock before they act, so exact sums can be compared.
TEST_F(Clock, DelayWrapsTheMicrosecondClock) {
    ose::vclock_set(0xFFFFFC18ull * 1000);
    EXPECT_EQ(clock_us(), 0xFFFFFC18u);
    // Adds 2000 microseconds. 0xFFFFFC18 is 1000 below 2^32, so the 32-bit view passes zero and
    // ends at 1000, which is 0x3E8.
    delay(2);
    EXPECT_EQ(clock_us(), 0x000003E8u);
    EXPECT_EQ(ose::vclock_now(), (0xFFFFFC18ull + 2000) * 1000);  // the 64-bit clock does not wrap
}

struct UsCase {
    uint64_t ns;
    uint32_t us;
};

class ClockView : public ShellTest, public ::testing::WithParamInterface<UsCase> {};

TEST_P(ClockView, IsLowWordOfWholeMicroseconds) {
    ose::vclock_set(GetParam().ns);
    EXPECT_EQ(clock_us(), GetParam().us);
}

// Fractions are cut off, not rounded: 1999 ns gives 1. 0x123456789 microseconds lose their top
// digit.
INSTANTIATE_TEST_SUITE_P(Values, ClockView,
                         ::testing::Values(UsCase{0, 0}, UsCase{999, 0}, UsCase{1000, 1}, UsCase{1999, 1},
                                           UsCase{0xFFFFFFFFull * 1000 + 999, 0xFFFFFFFFu},
                                           UsCase{0x100000000ull * 1000, 0},
                                           UsCase{0x123456789ull * 1000 + 5, 0x23456789u}));

TEST_F(Clock, AdvanceAndDelayAddUp) {
    ose::vclock_set(500);
    ose::vclock_advance(1500);
    EXPECT_EQ(ose::vclock_now(), 2000u);
    delay(0);
    EXPECT_EQ(ose::vclock_now(), 2000u);
    delay(0xFFFFFFFFu);  // no 32-bit overflow in the product
    EXPECT_EQ(ose::vclock_now(), 2000u + 0xFFFFFFFFull * 1000000);
}

// Delays from two processes at once are all counted.
TEST_F(Clock, DelaysFromSeveralProcessesAreAllCounted) {
    ose::vclock_set(0);
    constexpr int kEach = 2000;
    auto body = [] {
        for (int i = 0; i < kEach; ++i) delay(1);
    };
    const PROCESS a = spawn("a", body);
    const PROCESS b = spawn("b", body);
    // The host delays too, so three callers add 2000 ms apiece: 6,000,000,000 ns.
    body();
    wait_ended(a);
    wait_ended(b);
    EXPECT_EQ(ose::vclock_now(), 3ull * kEach * 1000000);
}

}  // namespace
