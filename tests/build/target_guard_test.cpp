// The executable really runs on the target it was built for: big-endian with
// 4-byte pointers on the PowerPC build, little-endian with 8-byte pointers
// natively. A wrong toolchain or a missing emulator shows up here first.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#ifndef NANDPROG_CROSS
#error "the build must say whether it cross-compiles"
#endif

namespace {

bool runs_big_endian() {
    const uint32_t probe = 0x01020304;
    uint8_t b[4];
    std::memcpy(b, &probe, sizeof b);
    return b[0] == 0x01;
}

TEST(TargetGuard, ByteOrderAndPointerSize) {
#if NANDPROG_CROSS
    EXPECT_TRUE(runs_big_endian());
    EXPECT_EQ(sizeof(void*), 4u);
    // Plain char is unsigned on PowerPC: data bytes must never rely on it.
    EXPECT_FALSE(std::is_signed<char>::value);
#else
    EXPECT_FALSE(runs_big_endian());
    EXPECT_EQ(sizeof(void*), 8u);
#endif
}

TEST(TargetGuard, IntIsThirtyTwoBitsOnEveryBuild) {
    EXPECT_EQ(sizeof(int), 4u);
    EXPECT_EQ(sizeof(uint32_t), sizeof(unsigned int));
}

}  // namespace
