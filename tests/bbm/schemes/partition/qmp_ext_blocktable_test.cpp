// The boot-loader block table scheme (261) in the scheme-level harness:
// each socket's version of page 0 of block 0 (its block table and the
// SmartMedia codes in the spare), every other page the image's, and the
// geometries it refuses.
#include <gtest/gtest.h>

#include <vector>

#include "bbm/schemes/partition/BBMgr_Skip_ECC_BL.h"
#include "tests/bbm/BbmTestUtil.h"
#include "tests/bbm/schemes/partition/PartitionTestUtil.h"

namespace {

using namespace parttest;
using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;

struct Page {
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    uint8_t* ptr[4] = {};
};

Page Get(SchemeHarness& h, uint32_t block, uint32_t page) {
    Page p;
    ImagePageInfo w = h.Window(block, 1);
    h.Scheme()->PageDataGet(block, page, p.mode, p.ptr, w);
    return p;
}

std::vector<uint8_t> Bytes(const uint8_t* p, uint32_t from, uint32_t to) { return {p + from, p + to}; }

std::vector<uint8_t> Run(uint32_t first, uint32_t last) {
    std::vector<uint8_t> v;
    for (uint32_t b = first; b <= last; ++b) v.push_back(static_cast<uint8_t>(b));
    return v;
}

struct TableCase {
    const char* what;
    std::vector<Part> parts;
    BadList bad;
    std::vector<std::vector<uint8_t>> tables;  // bytes 8..39 per DUT
    std::vector<std::vector<uint8_t>> chunk0;  // spare bytes 0..3 per DUT
};

class BlockTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(BlockTable, EachSocketsPageZeroOfBlockZero) {
    const TableCase& c = GetParam();
    SchemeHarness h(Small(), Select(261) + Table(c.parts));
    h.Build();
    h.LoadImage({});  // erased
    ASSERT_EQ(h.PowerUp(c.bad), 0);
    const Page p = Get(h, 0, 0);
    EXPECT_EQ(p.mode, BadBlockMgr::DATA_MODE_SET);
    for (int s = 0; s < 4; ++s) {
        ASSERT_NE(p.ptr[s], nullptr);
        for (int t = 0; t < s; ++t) EXPECT_NE(p.ptr[s], p.ptr[t]);
        const uint8_t* pg = p.ptr[s];
        EXPECT_EQ(Bytes(pg, 0, 8), std::vector<uint8_t>(8, 0xFF)) << s;
        EXPECT_EQ(Bytes(pg, 8, 40), c.tables[s]) << s;
        EXPECT_EQ(Bytes(pg, 40, 2048), std::vector<uint8_t>(2008, 0xFF)) << s;
        if (!c.chunk0.empty()) {
            EXPECT_EQ(Bytes(pg, 2048, 2052), c.chunk0[s]) << s;
        }
        // Chunks 1..7 are erased bytes, the spare's tail is 0xFF.
        EXPECT_EQ(Bytes(pg, 2052, 2112), std::vector<uint8_t>(60, 0xFF)) << s;
    }
}

std::vector<uint8_t> Skipping5() {
    std::vector<uint8_t> v = Run(1, 4);
    const auto rest = Run(6, 33);
    v.insert(v.end(), rest.begin(), rest.end());
    return v;
}

std::vector<uint8_t> WithHole() {
    std::vector<uint8_t> v = Run(1, 9);
    v.insert(v.end(), 10, 0xFF);
    const auto rest = Run(20, 32);
    v.insert(v.end(), rest.begin(), rest.end());
    return v;
}

const std::vector<uint8_t> kCode0 = {0x95, 0xA5, 0x67, 0xFF};

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockTable,
    ::testing::Values(
        TableCase{"no bad blocks", {{0, 99, 90}}, {}, {Run(1, 32), Run(1, 32), Run(1, 32), Run(1, 32)},
                  {kCode0, kCode0, kCode0, kCode0}},
        TableCase{"block 5 bad on DUT 2", {{0, 99, 90}}, {{5, 0x4}},
                  {Run(1, 32), Run(1, 32), Skipping5(), Run(1, 32)}, {kCode0, kCode0, {0x69, 0xAA, 0x9B, 0xFF}, kCode0}},
        TableCase{"blocks outside every partition", {{0, 9, 8}, {20, 99, 70}}, {},
                  {WithHole(), WithHole(), WithHole(), WithHole()}, {}}),
    [](const ::testing::TestParamInfo<TableCase>& i) { return RowName(i.index, i.param.what); });

TEST(BlockTableScheme, AHighBlockIsStoredByItsLowByte) {
    Geometry g = Small();
    g.dev_blocks = g.img_blocks = 512;
    g.blk_bad_max = 300;
    SchemeHarness h(g, Select(261) + Table({{0, 499, 200}}));
    h.Build();
    h.LoadImage({});
    BadList bad;
    for (uint32_t b = 1; b <= 240; ++b) bad.push_back({b, 0x1});
    ASSERT_EQ(h.PowerUp(bad), 0);
    ASSERT_EQ(h.Translate(17)[0], 257u);
    const Page p = Get(h, 0, 0);
    EXPECT_EQ(p.ptr[0][8 + 15], 0x00);  // logical 16 on 256
    EXPECT_EQ(p.ptr[0][8 + 16], 0x01);  // logical 17 on 257
    EXPECT_EQ(p.ptr[1][8 + 16], 17);
}

TEST(BlockTableScheme, EveryOtherPageIsTheImagesForAllSockets) {
    SchemeHarness h(Small(), Select(261) + Table({{0, 99, 90}}));
    BadBlockMgr& m = h.Build();
    h.LoadPatternImage();
    ASSERT_EQ(h.PowerUp({{5, 0x4}}), 0);
    for (const auto& bp : {std::make_pair(0u, 1u), std::make_pair(0u, 3u), std::make_pair(1u, 0u),
                           std::make_pair(7u, 0u)}) {
        const Page p = Get(h, bp.first, bp.second);
        Page base;
        ImagePageInfo w = h.Window(bp.first, 1);
        m.BadBlockMgr::PageDataGet(bp.first, bp.second, base.mode, base.ptr, w);
        EXPECT_EQ(p.mode, BadBlockMgr::DATA_MODE_GANG);
        EXPECT_EQ(p.ptr[0], base.ptr[0]);
    }
    // Page 0 of block 0 keeps the image's first eight bytes and its main area
    // behind the table.
    const Page p = Get(h, 0, 0);
    Page base;
    ImagePageInfo w = h.Window(0, 1);
    m.BadBlockMgr::PageDataGet(0, 0, base.mode, base.ptr, w);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(Bytes(p.ptr[s], 0, 8), Bytes(base.ptr[0], 0, 8));
        EXPECT_EQ(Bytes(p.ptr[s], 40, 2048), Bytes(base.ptr[0], 40, 2048));
    }
    EXPECT_EQ(m.HasSpecialBBmark(), 0);
    EXPECT_EQ(m.GetSpecialBBmark(), nullptr);
}

TEST(BlockTableScheme, NoBlockZeroNoPage) {
    SchemeHarness h(Small(), Select(261) + Table({{1, 99, 90}}));
    h.Build();
    h.LoadImage({});
    ASSERT_EQ(h.PowerUp({}), 0);
    const Page p = Get(h, 0, 0);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(p.ptr[s], nullptr);
}

struct GeoCase {
    const char* what;
    uint8_t width;
    uint32_t main_words, spare_words;
};

class BlockTableGeometry : public ::testing::TestWithParam<GeoCase> {};

TEST_P(BlockTableGeometry, Refused) {
    Geometry g = Small();
    g.data_width = GetParam().width;
    g.page_size = GetParam().main_words;
    g.spare_size = GetParam().spare_words;
    SchemeHarness h(g, Select(261) + Table({{0, 99, 90}}));
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Device geometry not supported by this scheme.");
    EXPECT_TRUE(Calls(h).empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockTableGeometry,
                         ::testing::Values(GeoCase{"16-bit", 16, 2048, 64}, GeoCase{"512-byte page", 8, 512, 16},
                                           GeoCase{"short spare", 8, 2048, 16}),
                         [](const ::testing::TestParamInfo<GeoCase>& i) { return RowName(i.index, i.param.what); });

}  // namespace
