// The capacity check the table schemes share: a socket that cannot hold a
// layout's last blocks is failed alone, only when one of those blocks is to
// be programmed, and never an inactive socket.
#include <gtest/gtest.h>

#include "bbm/common/BBCapacity.h"
#include "tests/bbm/BbmTestUtil.h"
#include "tests/support/SchemeHarness.h"

namespace {

using bbmtest::Contains;
using bbmtest::Geometry;
using bbmtest::SchemeHarness;

const char* const kSkip = "Bad block handling type=1\n";

Geometry Small() {
    Geometry g;
    g.dev_blocks = 32;
    g.img_blocks = 32;
    g.pages_per_blk = 1;
    g.blk_bad_max = 4;
    g.page_size = 64;
    g.spare_size = 8;
    return g;
}

TEST(FirstUnfit, FindsTheBoundaryOfAMonotoneWalk) {
    SchemeHarness h(Small(), kSkip);
    BadBlockMgr& s = h.Build();
    s.NewDevicesNotify();
    for (uint32_t b : {3u, 4u, 20u}) s.ReportBadBlock(0x1, b);
    // Walks of 0..27 with shift 1: 28 lands on 31 (three skipped), 29 would need 32.
    EXPECT_EQ(bbm::FirstUnfit(s, 0, 0, 27, 32, 1), NO_BLOCK);
    EXPECT_EQ(bbm::FirstUnfit(s, 0, 0, 28, 32, 1), 28u);
    EXPECT_EQ(bbm::FirstUnfit(s, 0, 0, 28, 31, 1), 27u);
    EXPECT_EQ(bbm::FirstUnfit(s, 1, 0, 28, 31, 1), NO_BLOCK);
    EXPECT_EQ(bbm::FirstUnfit(s, 0, 5, 4, 32), NO_BLOCK);  // empty range
}

TEST(CapacityCheck, FailsOnlyTheShortSocketAndOnlyWhenSelected) {
    host::HostConfig cfg;
    cfg.sockets = 0x7;  // DUT 3 not populated
    SchemeHarness h(Small(), cfg, kSkip);
    BadBlockMgr& s = h.Build();
    s.NewDevicesNotify();
    for (uint32_t b : {1u, 2u, 3u}) s.ReportBadBlock(0x2 | 0x8, b);
    const uint32_t limit[4] = {32, 32, 32, 32};
    bbm::FailTally t;
    // With the blocks that do not fit deselected there is nothing to report.
    for (uint32_t b = 29; b < 32; ++b) h.Host().SectorEnableSet(1, b, false);
    bbm::CapacityCheck(s, t, 0, 29, limit, 30);
    EXPECT_TRUE(h.Reports().empty());
    h.Host().SectorEnableSet(1, 29, true);
    bbm::CapacityCheck(s, t, 0, 29, limit, 30);
    EXPECT_EQ(t.result, 0);
    ASSERT_EQ(h.Reports().size(), 1u);
    EXPECT_EQ(h.Reports()[0].mask, 0x2);
    EXPECT_EQ(h.Reports()[0].op, 6u);
    EXPECT_TRUE(Contains(h.Log(), "Not enough good blocks on Skt3, need:30 good blocks"));
    // The host took the failed socket out: it is not reported again.
    bbm::CapacityCheck(s, t, 0, 29, limit, 30);
    EXPECT_EQ(h.Reports().size(), 1u);
}

}  // namespace
