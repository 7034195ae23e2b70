// Every skip variant keeps the skip placement of the plain scheme on four
// sockets with different bad blocks, and its own block counts.
#include <gtest/gtest.h>

#include <string>

#include "tests/bbm/BbmTestUtil.h"
#include "tests/bbm/schemes/skip/SkipVariantsUtil.h"

namespace {

using bbmtest::SchemeHarness;
using skipvar::BadList;
using skipvar::Phys;

struct PlacementCase {
    uint32_t id;
    const char* settings;
    uint32_t prog_count;  // on this device with a full image
};

void PrintTo(const PlacementCase& c, std::ostream* os) { *os << "id " << c.id; }

class SkipPlacement : public ::testing::TestWithParam<PlacementCase> {};

// Bad blocks away from block 0 and every area the schemes keep for themselves.
const BadList kFourSockets = {{12, 0x1}, {13, 0x1}, {10, 0x2}, {15, 0x4}, {20, 0x4}, {21, 0x4}, {40, 0x8}};

TEST_P(SkipPlacement, LogicalKLandsOnTheKthGoodBlockOfEachSocket) {
    const PlacementCase& c = GetParam();
    SchemeHarness h(bbmtest::ThisDevice(), skipvar::Select(c.id) + c.settings);
    BadBlockMgr& s = h.Build();
    EXPECT_EQ(h.PowerUp(kFourSockets), 0);
    EXPECT_TRUE(h.Reports().empty());
    for (uint32_t logical = 1; logical < 60; ++logical) {
        Phys want{};
        for (int d = 0; d < MAX_SOCKET_NUM; ++d) want[d] = skipvar::KthGood(skipvar::BadOf(kFourSockets, d), logical);
        EXPECT_EQ(h.Translate(logical), want) << "logical " << logical;
    }
    EXPECT_EQ(h.Translate(0), (Phys{0, 0, 0, 0}));
    EXPECT_EQ(s.NumBlocksProgGet(), c.prog_count);
    EXPECT_EQ(s.NumBlocksReadGet(), c.prog_count);
    EXPECT_EQ(h.MarkOffset(), 0u);
}

// A socket whose walk leaves the device raises 40, also when it is not active.
TEST_P(SkipPlacement, AWalkPastTheDeviceRaises40OnAnySocket) {
    const PlacementCase& c = GetParam();
    bbmtest::Geometry g = bbmtest::ThisDevice();
    g.dev_blocks = 64;
    g.img_blocks = 64;
    SchemeHarness h(g, skipvar::Select(c.id) + c.settings, 0xD);  // DUT 1 empty
    h.Build();
    h.PowerUp({{60, 0x2}, {61, 0x2}});
    EXPECT_EQ(h.Translate(61)[1], 63u);
    const auto e = bbmtest::Raised([&] { h.Translate(62); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 40u);
    EXPECT_FALSE(e->has_text);
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, SkipPlacement,
    ::testing::Values(PlacementCase{98, "", 1004}, PlacementCase{138, "", 1004}, PlacementCase{176, "", 1004},
                      PlacementCase{186, "", 1004}, PlacementCase{139, "", 1004},
                      PlacementCase{94,
                                    "Required good block area: Start block=2\n"
                                    "Required good block area: Number of blocks=3\n",
                                    1004},
                      PlacementCase{88, "", 1004}, PlacementCase{107, "Blocks of Private Area=30\n", 30},
                      PlacementCase{209, "", 1024}, PlacementCase{254, "", 1004},
                      PlacementCase{60, "Bad Block Marker Offset=0\n", 1004}, PlacementCase{150, "", 1004}));

// Each destructor names its class before the base's line.
class SkipVariantDtor : public ::testing::TestWithParam<std::pair<uint32_t, const char*>> {};

TEST_P(SkipVariantDtor, NamesItsClass) {
    const uint32_t id = GetParam().first;
    std::string settings = skipvar::Select(id);
    if (id == 94) settings += "Required good block area: Start block=0\nRequired good block area: Number of blocks=1\n";
    if (id == 107) settings += "Blocks of Private Area=10\n";
    if (id == 60) settings += "Bad Block Marker Offset=0\n";
    SchemeHarness h(bbmtest::ThisDevice(), settings);
    h.Build();
    const std::string text = bbmtest::DebugTextOf([&] { h.Destroy(); });
    const std::string own = std::string(GetParam().second) + ": dtor\n";
    const size_t at = text.find(own);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_NE(text.find("BadBlockMgr: dtor\n", at + own.size()), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, SkipVariantDtor,
    ::testing::Values(std::make_pair(98u, "BBMgr_Skip_MLC"), std::make_pair(138u, "BBMgr_Skip_MLC2"),
                      std::make_pair(176u, "BBMgr_Skip_MLC4"), std::make_pair(186u, "BBMgr_Skip_MLC5"),
                      std::make_pair(139u, "BBMgr_Skip_MLC3"), std::make_pair(94u, "BBMgr_Skip_RGB"),
                      std::make_pair(88u, "BBMgr_Skip_Inventec"), std::make_pair(107u, "BBMgr_Skip_PRA"),
                      std::make_pair(209u, "BBMgr_Block0OnlyType"),
                      std::make_pair(254u, "BBMgr_Skip_with_Check_image_ECC"),
                      std::make_pair(60u, "BBMgr_Skip_BBMark"), std::make_pair(150u, "BBMgr_Magellan_Nav_Skip"),
                      std::make_pair(140u, "BBMgr_ReadBack")));

}  // namespace
