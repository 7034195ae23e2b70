// "FlashFX Pro 3.0 with MarvelECC" through the scheme-level harness: where
// its walk puts the map pair and the replacements, the sector codes in the
// map page's spare area, and the sockets the reserved area cannot serve.
#include <gtest/gtest.h>

#include "tests/bbm/schemes/flashfx_monahans/FlashFxTestUtil.h"

namespace {

using ffxtest::Bytes;
using ffxtest::Geometry;
using ref::ToHex;

constexpr uint32_t kMapLog = 1000;  // 1024 image blocks - 24 reserved
constexpr uint32_t kFE = 0x7FFFFFFE;
constexpr uint32_t kMap = 0x7FFFFFFF;

struct Walk {
    const char* name;
    tablestest::BadList bad;  // DUT 0
    uint32_t map_lower;
    std::map<uint32_t, uint32_t> entries;
    std::vector<std::pair<uint32_t, uint32_t>> translations;
};

TEST(FlashFxMvEcc, WalkPlacesTheMapAndCountsReplacementsDown) {
    const std::vector<Walk> cases = {
        {"no bad blocks", {}, 1022, {{0, kMap}, {1, kMap}}, {{0, 0}, {999, 999}, {1000, 1022}, {1001, 1023}}},
        {"second block bad: the good top block is given up with it",
         {{5, 1}, {1022, 1}},
         1020,
         {{0, kFE}, {1, kFE}, {2, kMap}, {3, kMap}, {4, 0x80000005}},
         {{5, 1019}, {6, 6}, {1000, 1020}, {1001, 1021}}},
        {"top block bad", {{1023, 1}}, 1021, {{0, kFE}, {1, kMap}, {2, kMap}}, {{1000, 1021}, {1001, 1022}}},
        {"top cluster of several", {{1021, 1}, {1023, 1}}, 1019, {{0, kFE}, {1, kFE}, {2, kFE}, {3, kMap}, {4, kMap}},
         {{1000, 1019}}},
        {"a bad reserved block below the map is stepped over in sequence",
         {{5, 1}, {9, 1}, {1020, 1}},
         1022,
         {{0, kMap}, {1, kMap}, {2, 0x80000005}, {3, kFE}, {4, 0x80000009}},
         {{5, 1021}, {9, 1019}}},
    };
    for (const Walk& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = ffxtest::Make(142);
        h->Build();
        ASSERT_EQ(h->PowerUp(c.bad), 0);
        EXPECT_TRUE(h->Reports().empty());
        EXPECT_EQ(h->Translate(kMapLog)[0], c.map_lower);
        EXPECT_EQ(h->Translate(kMapLog + 1)[0], c.map_lower + 1);
        for (int copy = 0; copy < 2; ++copy) {
            const Bytes want = ffxtest::MapPage(ffxtest::ThisDeviceHeader(copy), 2112, 2048, c.entries);
            const Bytes got = ffxtest::HandedMapPage(*h, kMapLog, 0, copy);
            ASSERT_EQ(got.size(), 2112u);
            EXPECT_EQ(ToHex(montest::Slice(got, 0, 2048 + 40)), ToHex(montest::Slice(want, 0, 2048 + 40)));
        }
        for (const auto& t : c.translations) EXPECT_EQ(h->Translate(t.first)[0], t.second) << t.first;
        EXPECT_EQ(h->Translate(kMapLog)[1], 1022u);
        EXPECT_EQ(h->Translate(5)[2], 5u);
    }
}

TEST(FlashFxMvEcc, SpareHoldsTheSectorCodes) {
    auto h = ffxtest::Make(142);
    h->Build();
    ASSERT_EQ(h->PowerUp({}), 0);
    Bytes codes = {0x0C, 0xDC, 0xFF, 0xFC, 0x08, 0x00};
    codes.resize(24, 0x00);  // sectors 1..3 are erased entries
    for (int copy = 0; copy < 2; ++copy) {
        const Bytes page = ffxtest::HandedMapPage(*h, kMapLog, 3, copy);
        EXPECT_EQ(ToHex(montest::Slice(page, 2048, 40)), ToHex(Bytes(40, 0xFF)));
        EXPECT_EQ(ToHex(montest::Slice(page, 2048 + 40, 24)), ToHex(codes));
    }
    // A changed entry in sector 0 moves its code only.
    ASSERT_EQ(h->PowerUp({{5, 0x8}}), 0);
    const Bytes page = ffxtest::HandedMapPage(*h, kMapLog, 3, 0);
    EXPECT_NE(ToHex(montest::Slice(page, 2048 + 40, 6)), ToHex(montest::Slice(codes, 0, 6)));
    EXPECT_EQ(ToHex(montest::Slice(page, 2048 + 46, 18)), ToHex(Bytes(18, 0x00)));
}

TEST(FlashFxMvEcc, SmallSpareHasNoRoomForCodes) {
    Geometry g = montest::Device();
    g.page_size = 512;
    g.spare_size = 16;
    g.pages_per_blk = 32;
    auto h = ffxtest::Make(142, "", g);
    h->Build();
    ASSERT_EQ(h->PowerUp({}), 0);
    const Bytes page = ffxtest::HandedMapPage(*h, kMapLog, 0, 0);
    ASSERT_EQ(page.size(), 528u);
    EXPECT_EQ(ToHex(montest::Slice(page, 512, 16)), ToHex(Bytes(16, 0xFF)));
}

TEST(FlashFxMvEcc, AWalkPastTheReservedAreaFailsTheSocket) {
    // 22 listed pass the count check, but the given-up top block makes the
    // walk need 25 reserved blocks: the last replacement would be block 999.
    tablestest::BadList bad;
    for (uint32_t b = 10; b < 31; ++b) bad.push_back({b, 0x2});
    bad.push_back({1022, 0x2});
    auto h = ffxtest::Make(142);
    h->Build();
    ASSERT_EQ(h->PowerUp(bad), 0);
    EXPECT_TRUE(tablestest::Logged(*h, "Reserved block array too small, need:22 blocks on DUT2 \n"));
    ASSERT_EQ(h->Reports().size(), 1u);
    EXPECT_EQ(h->Reports()[0].mask, 0x2);
    for (uint32_t b : {0u, 30u, kMapLog}) EXPECT_EQ(h->Translate(b)[1], NO_BLOCK) << b;
    EXPECT_EQ(h->Translate(30)[0], 30u);
    EXPECT_TRUE(montest::PageOut(*h, kMapLog, 0).page[1].empty());
}

}  // namespace
