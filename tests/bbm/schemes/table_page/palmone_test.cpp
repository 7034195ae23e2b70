// Skip PalmOne: page 15 of block 0 is each socket's table page with its CRC
// in the spare; three or more bad blocks among blocks 0..3 fail a socket.
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/schemes/table_page/BBMgr_Skip_PalmOne.h"
#include "tests/bbm/codes/code_reference.h"
#include "tests/bbm/schemes/table_page/TablesTestUtil.h"

namespace {

using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;
using namespace tablestest;

Geometry PalmGeometry(uint32_t main_bytes, uint32_t spare_bytes, uint32_t dev_blocks = 1024) {
    Geometry g;
    g.dev_blocks = dev_blocks;
    g.img_blocks = 20;
    g.pages_per_blk = 16;
    g.blk_bad_max = 20;
    g.page_size = main_bytes;
    g.spare_size = spare_bytes;
    return g;
}

struct PageRow {
    uint32_t main;
    uint32_t spare;
    std::vector<uint32_t> bad;
    uint32_t crc;
};

class PalmOnePage : public ::testing::TestWithParam<PageRow> {};

// The worked pages: signature, count, entries, end signature, 0xFF, and the
// CRC at spare bytes 0..3 (512-byte main) or 1..4 (2048-byte main).
TEST_P(PalmOnePage, ByteExact) {
    const PageRow r = GetParam();
    const Geometry g = PalmGeometry(r.main, r.spare);
    SchemeHarness h(g, Sel(39));
    auto& s = static_cast<BBMgr_Skip_PalmOne&>(h.Build());
    BadList bad;
    for (uint32_t b : r.bad) bad.push_back({b, 0x1});
    ASSERT_EQ(h.PowerUp(bad), 0);
    h.LoadPatternImage();
    ImagePageInfo win = h.Window(0, g.img_blocks);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    uint8_t* ptr[4] = {};
    s.PageDataGet(0, 15, mode, ptr, win);
    ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    Bytes want(g.PageBytes(), 0xFF);
    const uint32_t n = static_cast<uint32_t>(r.bad.size());
    std::memcpy(want.data(), "\xCE\xFA\xAD\xBA", 4);
    want[4] = static_cast<uint8_t>(n);
    want[5] = want[6] = want[7] = 0;
    for (uint32_t k = 0; k < n; ++k) {
        want[8 + 4 * k] = static_cast<uint8_t>(r.bad[k]);
        want[9 + 4 * k] = static_cast<uint8_t>(r.bad[k] >> 8);
        want[10 + 4 * k] = want[11 + 4 * k] = 0;
    }
    std::memcpy(want.data() + 8 + 4 * n, "\xAF\xDE\xFE\xCA", 4);
    const uint32_t at = r.main == 2048 ? r.main + 1 : r.main;
    for (int i = 0; i < 4; ++i) want[at + i] = static_cast<uint8_t>(r.crc >> (8 * i));
    EXPECT_EQ(ref::ToHex(Bytes(ptr[0], ptr[0] + g.PageBytes())), ref::ToHex(want));
    // The socket without bad blocks gets its own, empty, table.
    EXPECT_EQ(ptr[1][4], 0);
    EXPECT_NE(ptr[0], ptr[1]);
    // The mark byte stays unmarked (spare 0 on large pages, 5 on small ones).
    EXPECT_EQ(ptr[0][r.main + (r.main == 2048 ? 0 : 5)], 0xFF);
    EXPECT_EQ(h.MarkOffset(), 0u);
    EXPECT_EQ(s.GetBadBlockMarkOffset(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rows, PalmOnePage,
                         ::testing::Values(PageRow{512, 16, {}, 0x3EB603B4u}, PageRow{512, 16, {5, 300}, 0x6BD6B318u},
                                           PageRow{2048, 64, {}, 0xC56225A0u},
                                           PageRow{2048, 64, {5, 300}, 0xEEA53465u}));

TEST(PalmOne, FourSocketsProgramJob) {
    Geometry g = PalmGeometry(2048, 64, 64);
    g.img_blocks = 64;
    g.blk_bad_max = 8;
    SchemeHarness h(g, Sel(39));
    h.Host().set_device(nullptr, g.dev_blocks);
    h.LoadPatternImage();
    BadBlockMgr& s = h.Build();
    const BadList bad = {{1, 0x1}, {2, 0x2}, {9, 0x4}, {40, 0x4}, {63, 0x8}};
    ASSERT_EQ(h.PowerUp(bad), 0);
    EXPECT_EQ(s.NumBlocksProgGet(), 56u);
    const ProgramRun run = RunProgram(h, bad);
    EXPECT_TRUE(run.faults.empty());
    const uint32_t counts[4] = {1, 1, 2, 1};
    for (int d = 0; d < 4; ++d) {
        // Page 15 of the first good block (block 0 on every socket here).
        const Bytes* t = run.Page(d, 0, 15);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ((*t)[4], counts[d]) << d;
        const uint32_t crc = uint32_t{(*t)[2049]} | (uint32_t{(*t)[2050]} << 8) | (uint32_t{(*t)[2051]} << 16) |
                             (uint32_t{(*t)[2052]} << 24);
        EXPECT_EQ(crc, BBMgr_Skip_PalmOne::calc_crc(t->data(), 2048)) << d;
        // Every other page of block 0 comes from the image.
        EXPECT_EQ(*run.Page(d, 0, 14), PatternPage(g, 0, 14));
    }
    EXPECT_EQ((*run.Page(2, 0, 15))[12], 40);
    // Page 15 of other blocks is the image's.
    EXPECT_EQ(*run.Page(0, 2, 15), PatternPage(g, 1, 15));
    EXPECT_EQ(h.PowerUp(bad), 0);
}

TEST(PalmOne, EarlyBadBlocksFailTheSocketAndTheAnswerCounts) {
    const Geometry g = PalmGeometry(2048, 64);
    {
        SchemeHarness h(g, Sel(39));
        h.Build();
        h.ClearLog();
        // Required-good checks aside, blocks 1, 2, 3 on DUT 1: one line, one report.
        EXPECT_EQ(h.PowerUp({{1, 0x2}, {2, 0x2}, {3, 0x2}}), 0);
        ASSERT_EQ(h.Reports().size(), 1u);
        EXPECT_EQ(h.Reports()[0].mask, 0x2);
        EXPECT_EQ(h.Reports()[0].op, 6u);
        EXPECT_EQ(h.Reports()[0].data, 1u);
        EXPECT_TRUE(Logged(h, "Too many early bad blocks on Skt3"));
    }
    {
        // All four early blocks bad on DUT 0: the base check (block 0) and two early reports.
        SchemeHarness h(g, Sel(39));
        h.Build();
        h.PowerUp({{0, 0x1}, {1, 0x1}, {2, 0x1}, {3, 0x1}});
        EXPECT_EQ(h.Reports().size(), 3u);
    }
    {
        // A stop answer to the early-block report stops the job.
        host::HostConfig cfg;
        cfg.miscompare.kind = host::MisCompareConfig::kStop;
        SchemeHarness h(g, cfg, Sel(39));
        h.Build();
        EXPECT_EQ(h.PowerUp({{1, 0x4}, {2, 0x4}, {3, 0x4}}), 1);
    }
}

TEST(PalmOne, RefusesLayoutsItCannotHold) {
    Geometry few = PalmGeometry(2048, 64);
    few.pages_per_blk = 8;
    SchemeHarness h(few, Sel(39));
    auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Not supported NAND GEOMETRY ");
    Geometry tight = PalmGeometry(64, 16);
    tight.blk_bad_max = 14;  // 12 + 56 > 64
    SchemeHarness h2(tight, Sel(39));
    e = Raised([&] { h2.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->text, "Parameter out of range: BB: max allowed");
    tight.blk_bad_max = 13;  // 12 + 52 fits
    SchemeHarness h3(tight, Sel(39));
    EXPECT_FALSE(Raised([&] { h3.Build(); }));
}

TEST(PalmOne, HostMemoryRefusedIsAnError) {
    host::HostConfig cfg;
    cfg.memory.fail_from = 1;
    SchemeHarness h(PalmGeometry(2048, 64), cfg, Sel(39));
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "No Enough memory allocated\n");
}

}  // namespace
