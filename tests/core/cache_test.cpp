// The data-cache flush of a range: one flush per cache line the range
// touches, the line size by the processor version.
#include <gtest/gtest.h>

#include <string>

#include "core/stdnand.h"
#include "platform/board/board.h"
#include "tests/support/ForkChild.h"

namespace {

struct FlushCase {
    uint32_t pvr;
    uint32_t length;
    uint64_t flushes;
};

class CacheFlush : public ::testing::TestWithParam<FlushCase> {};

TEST_P(CacheFlush, OnePerLineTouched) {
    const FlushCase t = GetParam();
    const auto r = forkchild::run([t]() -> std::string {
        board::Profile p = board::type1();
        p.pvr = t.pvr;
        board::install(p);
        alignas(64) static uint8_t buf[256];
        const uint64_t before = board::dcbf_count();
        _FLUSH_CACHE(buf, t.length);
        return std::to_string(board::dcbf_count() - before);
    });
    EXPECT_TRUE(forkchild::Succeeded(r)) << r.describe();
    EXPECT_EQ(r.report, std::to_string(t.flushes)) << "pvr " << std::hex << t.pvr << " length " << std::dec
                                                   << t.length;
}

INSTANTIATE_TEST_SUITE_P(Versions, CacheFlush,
                         ::testing::Values(FlushCase{0x00500000, 64, 4}, FlushCase{0x00200000, 40, 4},
                                           FlushCase{0x00800000, 64, 2}, FlushCase{0x00800000, 40, 3},
                                           FlushCase{0x00800000, 0, 0}));

}  // namespace
