// The EMP file-system scheme (146): plain skip, a multi-position mark
// description, and blocks 0 and 1 that must be good.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/schemes/zones/BBMgr_EMP_SDKR2A.h"
#include "tests/bbm/BbmTestUtil.h"
#include "tests/bbm/schemes/zones/SkipZonesTestUtil.h"

namespace {

using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;
using skipzones::Phys;
using skipzones::Select;

// Copies the description up to and including its end value, so the expected vectors carry that
// value as their last entry. A null description gives an empty vector, and the cap of 16 bounds
// the read if no end value turns up.
std::vector<uint16_t> Desc(BadBlockMgr& s) {
    std::vector<uint16_t> out;
    const uint16_t* d = s.GetSpecialBBmark();
    for (int i = 0; d != nullptr && i < 16; ++i) {
        out.push_back(d[i]);
        if (d[i] == kSpecialMarkEnd) break;
    }
    return out;
}

class EmpWidth : public ::testing::TestWithParam<uint8_t> {};

TEST_P(EmpWidth, DescribesTheMarkOnBothBusWidths) {
    Geometry g = bbmtest::ThisDevice();
    g.data_width = GetParam();
    // Page and spare sizes count bus-width units: 1024 + 32 words of 16 bits are the same 2112
    // bytes as 2048 + 64 on the 8-bit device.
    if (GetParam() == 16) {
        g.page_size = 1024;
        g.spare_size = 32;
    }
    SchemeHarness h(g, Select(146));
    const uint64_t before = h.Host().memory().live_bytes();
    BadBlockMgr& s = h.Build();
    EXPECT_EQ(s.HasSpecialBBmark(), 1);
    EXPECT_EQ(Desc(s), (std::vector<uint16_t>{3, 3, 0, 0, 0, 3, 15}));
    EXPECT_GT(h.Host().memory().live_bytes(), before);
    // A second Initialize has to keep the buffer of the first. A fresh allocation would change the
    // pointer callers may hold.
    uint16_t* first = s.GetSpecialBBmark();
    s.Initialize();
    EXPECT_EQ(s.GetSpecialBBmark(), first);
    EXPECT_EQ(Desc(s), (std::vector<uint16_t>{3, 3, 0, 0, 0, 3, 15}));
    EXPECT_EQ(s.NumBlocksProgGet(), 1004u);
    EXPECT_EQ(s.NumBlocksReadGet(), 1004u);
    const std::string text = bbmtest::DebugTextOf([&] { h.Destroy(); });
    EXPECT_NE(text.find("BBMgr_EMP_SDKR2A:\tdtor\nBadBlockMgr: dtor\n"), std::string::npos) << text;
    // Back at the starting figure after two Initialize calls and one Destroy, so the description
    // is neither leaked nor left behind.
    EXPECT_EQ(h.Host().memory().live_bytes(), before);
}

INSTANTIATE_TEST_SUITE_P(Emp, EmpWidth, ::testing::Values(uint8_t{8}, uint8_t{16}));

TEST(Emp, OtherBusWidthsAreRefused) {
    Geometry g = bbmtest::ThisDevice();
    // 512 + 16 units of 4 bytes keep the page at 2112 bytes, which leaves the bus width as the one
    // thing to refuse.
    g.data_width = 32;
    g.page_size = 512;
    g.spare_size = 16;
    SchemeHarness h(g, Select(146));
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "device\tdata width specified niether 16\tnor\t8!?");
}

TEST(Emp, ARefusedDescriptionIsAnError) {
    host::HostConfig cfg;
    // Refuses host memory from the first request on, so the description buffer cannot be had.
    cfg.memory.fail_from = 1;
    SchemeHarness h(bbmtest::ThisDevice(), cfg, Select(146));
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "No Enough memory allocated\n");
    // The scheme object outlives the failed build, and its two getters must agree: no description
    // flagged, and a null pointer.
    ASSERT_NE(h.Scheme(), nullptr);
    EXPECT_EQ(h.Scheme()->HasSpecialBBmark(), 0);
    EXPECT_EQ(h.Scheme()->GetSpecialBBmark(), nullptr);
}

TEST(Emp, ABadIfbsBlockFailsTheSocket) {
    SchemeHarness h(bbmtest::ThisDevice(), Select(146));
    h.Build();
    h.ClearLog();
    EXPECT_EQ(h.PowerUp({{1, 0x8}, {5, 0x2}}), 0);
    EXPECT_EQ(skipzones::Count(h.Log(), "\tIFBS block of DUT4\tis bad\n"), 1);
    ASSERT_EQ(h.Reports().size(), 1u);
    EXPECT_EQ(h.Reports()[0].op, 6u);
    EXPECT_EQ(h.Reports()[0].mask, 0x08);
    EXPECT_EQ(h.Reports()[0].address, 0u);
    EXPECT_EQ(h.Reports()[0].data, 0u);
    // Failing the socket does not stop the mapping. Index 3 skips its bad block 1 and is one block
    // further on from there, so logical 5 lands on 6; index 1 reaches 6 because its own block 5 is
    // bad.
    EXPECT_EQ(h.Translate(1), (Phys{1, 1, 1, 2}));
    EXPECT_EQ(h.Translate(5), (Phys{5, 6, 5, 6}));
}

// Block 0 is reported by the base check and again by the scheme.
TEST(Emp, ABadMbbsBlockIsReportedTwice) {
    SchemeHarness h(bbmtest::ThisDevice(), Select(146));
    h.Build();
    h.ClearLog();
    EXPECT_EQ(h.PowerUp({{0, 0x1}, {1, 0x1}}), 0);
    // Mask 0x1 is Skt4 in the base check and DUT1 in the scheme: the two texts number the sockets
    // in opposite directions.
    EXPECT_EQ(skipzones::Count(h.Log(), "Block 0 is bad on Skt4"), 1);
    EXPECT_EQ(skipzones::Count(h.Log(), "\tMBBS block of DUT1\tis bad\n"), 1);
    EXPECT_EQ(skipzones::Count(h.Log(), "\tIFBS block of DUT1\tis bad\n"), 1);
    // Two reports for block 0 and one for block 1. The base check comes first and carries data 1;
    // those of the scheme carry 0.
    ASSERT_EQ(h.Reports().size(), 3u);
    EXPECT_EQ(h.Reports()[0].data, 1u);
    EXPECT_EQ(h.Reports()[1].data, 0u);
    EXPECT_EQ(h.Reports()[2].data, 0u);
    for (const auto& r : h.Reports()) EXPECT_EQ(r.mask, 0x01);
}

TEST(Emp, TheHostsStopAnswerIsHonoured) {
    SchemeHarness h(bbmtest::ThisDevice(), skipzones::StopHost(), Select(146));
    h.Build();
    EXPECT_EQ(h.PowerUp({{1, 0x4}}), 1);
    ASSERT_EQ(h.Reports().size(), 1u);
    EXPECT_EQ(h.Reports()[0].mask, 0x04);
}

TEST(Emp, AWalkPastTheDeviceRaises40OnAnySocket) {
    Geometry g = bbmtest::ThisDevice();
    g.dev_blocks = 16;
    g.img_blocks = 16;
    g.blk_bad_max = 4;
    // The bad blocks below are reported for mask 0x2, a bit that 0xD leaves out, so a socket not
    // in use still takes part in the walk.
    SchemeHarness h(g, Select(146), 0xD);
    BadBlockMgr& s = h.Build();
    s.NewDevicesNotify();
    for (uint32_t b = 10; b < 15; ++b) s.ReportBadBlock(0x2, b);
    // Logical 0 to 9 lie in place, 10 moves over the bad 10 to 14 onto 15, and 11 would need block
    // 16 of a 16-block device.
    const auto e = Raised([&] { h.Translate(11); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 40u);
    EXPECT_FALSE(e->has_text);
    EXPECT_EQ(e->file, "..\\BBMgr_EMP_SDKR2A");
}

}  // namespace
