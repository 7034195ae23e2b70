// The area rules: a required-good area that fails a socket when a bad block
// is reported in it, the private-area cap, block 0 alone, and the fixed
// block 0 of the check-image scheme.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/bbm/BbmTestUtil.h"
#include "tests/bbm/schemes/skip/SkipVariantsUtil.h"

namespace {

using bbmtest::Raised;
using bbmtest::SchemeHarness;
using skipvar::Phys;

const std::string kArea2To4 =
    "Required good block area: Start block=2\nRequired good block area: Number of blocks=3\n";

struct RequiredGoodCase {
    uint32_t id;
    std::string settings;
    uint32_t first, count;  // the area
    const char* class_name;
};

void PrintTo(const RequiredGoodCase& c, std::ostream* os) { *os << "id " << c.id; }

class RequiredGood : public ::testing::TestWithParam<RequiredGoodCase> {};

// Four sockets: an area block bad on two of them, blocks after the area on
// the others.
TEST_P(RequiredGood, AnAreaBlockIsReportedAtOnceAndNotListed) {
    const RequiredGoodCase& c = GetParam();
    // The host answers "go on" and keeps the sockets, so the list line shows them.
    host::HostConfig cfg;
    cfg.miscompare.kind = host::MisCompareConfig::kScripted;
    cfg.miscompare.script = {{1, true}, {1, true}};
    SchemeHarness h(bbmtest::ThisDevice(), cfg, skipvar::Select(c.id) + c.settings);
    BadBlockMgr& s = h.Build();
    const uint32_t in = c.first + 1;
    const uint32_t after = c.first + c.count;
    h.ClearLog();
    EXPECT_EQ(h.PowerUp({{in, 0x6}, {after, 0x1}, {after + 1, 0x8}}), 0);

    ASSERT_EQ(h.Reports().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(h.Reports()[i].op, 6u);
        EXPECT_EQ(h.Reports()[i].mask, 2u << i);
        EXPECT_EQ(h.Reports()[i].address, in * 4096 + 2048);
        EXPECT_EQ(h.Reports()[i].data, 0u);
    }
    for (int d : {1, 2}) {
        EXPECT_EQ(s.Listed(d), 0u);
        EXPECT_EQ(s.Found(d), 1u);
    }
    EXPECT_TRUE(skipvar::LogHas(h, "Skt3 bad blocks= < 1> found(only  0 listed)"));
    // The walk does not see the unlisted block; the others are skipped.
    EXPECT_EQ(h.Translate(in), (Phys{in, in, in, in}));
    EXPECT_EQ(h.Translate(after), (Phys{after + 1, after, after, after}));
    EXPECT_EQ(h.Translate(after + 1), (Phys{after + 2, after + 1, after + 1, after + 2}));
    // No base finding for a block it never saw.
    EXPECT_FALSE(skipvar::LogMentions(h, "Required good block area on"));
}

TEST_P(RequiredGood, TheDebugLineNamesTheClassAndTheArea) {
    const RequiredGoodCase& c = GetParam();
    SchemeHarness h(bbmtest::ThisDevice(), skipvar::Select(c.id) + c.settings);
    BadBlockMgr& s = h.Build();
    s.NewDevicesNotify();
    const auto lines = bbmtest::DebugLinesOf([&] { s.ReportBadBlock(0x1, c.first); });
    const std::string want = std::string(c.class_name) + "::ReportBadBlock() ERROR:  badblk#" +
                             std::to_string(c.first) + " found within the block#" + std::to_string(c.first) +
                             "~#" + std::to_string(c.first + c.count - 1) + " is not allowed";
    EXPECT_EQ(lines, std::vector<std::string>{want});
}

TEST_P(RequiredGood, AHostStopAnswerMakesReportBadBlockReturn1) {
    const RequiredGoodCase& c = GetParam();
    SchemeHarness h(bbmtest::ThisDevice(), skipvar::StopHost(), skipvar::Select(c.id) + c.settings);
    BadBlockMgr& s = h.Build();
    s.NewDevicesNotify();
    EXPECT_EQ(s.ReportBadBlock(0x1, c.first + c.count), 0);  // outside: listed, no report
    EXPECT_TRUE(h.Reports().empty());
    EXPECT_EQ(s.ReportBadBlock(0x4, c.first), 1);
    EXPECT_EQ(s.Listed(2), 0u);
    EXPECT_EQ(s.Listed(0), 1u);
}

TEST_P(RequiredGood, ReportsBeforeInitializeAreRefused) {
    const RequiredGoodCase& c = GetParam();
    SchemeHarness h(bbmtest::ThisDevice(), skipvar::Select(c.id) + c.settings);
    BadBlockMgr& s = h.ConstructOnly();
    const auto e = Raised([&] { s.ReportBadBlock(0x1, c.first); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 32u);
    EXPECT_EQ(e->text, "not intialized");
    EXPECT_TRUE(h.Reports().empty());
}

TEST_P(RequiredGood, OnlyLargePageSparesAreServed) {
    const RequiredGoodCase& c = GetParam();
    bbmtest::Geometry g = bbmtest::ThisDevice();
    g.page_size = 512;
    g.spare_size = 16;
    SchemeHarness h(g, skipvar::Select(c.id) + c.settings);
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Only Large page devices supportted by this BBM now");
}

TEST_P(RequiredGood, OnlyAn8Or16BitBusIsServed) {
    const RequiredGoodCase& c = GetParam();
    bbmtest::Geometry g = bbmtest::ThisDevice();
    g.data_width = 32;
    SchemeHarness h(g, skipvar::Select(c.id) + c.settings);
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "device data width specified niether 16 nor 8!?");
}

INSTANTIATE_TEST_SUITE_P(Schemes, RequiredGood,
                         ::testing::Values(RequiredGoodCase{94, kArea2To4, 2, 3, "BBMgr_Skip_RGB"},
                                           RequiredGoodCase{88, "", 0, 10, "BBMgr_Skip_Inventec"}));

TEST(RequiredGoodRgb, TheSpecEdgeCaseOnDut1) {
    SchemeHarness h(bbmtest::ThisDevice(), skipvar::Select(94) + kArea2To4);
    h.Build();
    h.PowerUp({{3, 0x2}, {5, 0x2}});
    ASSERT_EQ(h.Reports().size(), 1u);
    EXPECT_EQ(h.Reports()[0].mask, 2u);
    EXPECT_EQ(h.Reports()[0].address, 14336u);
    EXPECT_EQ(h.Translate(3)[1], 3u);
    EXPECT_EQ(h.Translate(4)[1], 4u);
    EXPECT_EQ(h.Translate(5)[1], 6u);
}

struct RgbSettingsCase {
    std::string settings;
    const char* text;
};

class RgbSettings : public ::testing::TestWithParam<RgbSettingsCase> {};

TEST_P(RgbSettings, BothAreaSettingsAreMandatory) {
    SchemeHarness h(bbmtest::ThisDevice(), skipvar::Select(94) + GetParam().settings);
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RgbSettings,
    ::testing::Values(
        RgbSettingsCase{"", "Missed Special Feature 'Required good block area: Start block'"},
        RgbSettingsCase{"Required good block area: Start block=2\n",
                        "Missed Special Feature 'Required good block area: Number of blocks'"},
        RgbSettingsCase{"Required good block area: Number of blocks=3\n",
                        "Missed Special Feature 'Required good block area: Start block'"},
        // The base refuses an area past the device before anything else.
        RgbSettingsCase{"Required good block area: Start block=1020\nRequired good block area: Number of blocks=5\n",
                        "NeededGoodBlock area exceeds device size."}));

// Block 0 in Inventec's fixed area is reported as an area block, not by the
// base's block-0 check.
TEST(RequiredGoodInventec, BadBlock0FailsOnlyThroughTheArea) {
    SchemeHarness h(bbmtest::ThisDevice(), skipvar::Select(88));
    h.Build();
    h.ClearLog();
    h.PowerUp({{0, 0x8}, {9, 0x8}, {10, 0x8}});
    ASSERT_EQ(h.Reports().size(), 2u);
    EXPECT_EQ(h.Reports()[0].address, 2048u);
    EXPECT_EQ(h.Reports()[1].address, 9u * 4096 + 2048);
    EXPECT_FALSE(skipvar::LogMentions(h, "Block 0 is bad"));
    EXPECT_EQ(h.Scheme()->Listed(3), 1u);
    EXPECT_EQ(h.Translate(10)[3], 11u);
}

// ------------------------------------------------------------------ private area

struct PrivateAreaCase {
    uint32_t img_blocks;
    std::string settings;
    uint32_t count;       // expected program and read count
    const char* refusal;  // or null
};

class PrivateArea : public ::testing::TestWithParam<PrivateAreaCase> {};

TEST_P(PrivateArea, TheImageFillsOnlyTheArea) {
    const PrivateAreaCase& c = GetParam();
    bbmtest::Geometry g = bbmtest::ThisDevice();
    g.img_blocks = c.img_blocks;
    SchemeHarness h(g, skipvar::Select(107) + c.settings);
    std::vector<std::string> dbg;
    const auto e = Raised([&] { dbg = bbmtest::DebugLinesOf([&] { h.Build(); }); });
    if (c.refusal != nullptr) {
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, c.refusal);
        return;
    }
    ASSERT_FALSE(e) << e->text;
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), c.count);
    EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), c.count);
    EXPECT_TRUE(bbmtest::Contains(dbg, "Blocks of Private Area=#" + c.settings.substr(23, c.settings.size() - 24)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrivateArea,
    ::testing::Values(PrivateAreaCase{300, "Blocks of Private Area=100\n", 100, nullptr},
                      PrivateAreaCase{50, "Blocks of Private Area=100\n", 50, nullptr},
                      PrivateAreaCase{1024, "Blocks of Private Area=1004\n", 1004, nullptr},
                      PrivateAreaCase{1024, "Blocks of Private Area=1005\n", 0,
                                      "the value of 'Blocks of Private Area' is over range!"},
                      PrivateAreaCase{1024, "", 0, "Missed Special Feature 'Blocks of Private Area'"}));

// ------------------------------------------------------------------ block 0 only

TEST(Block0Only, DeselectsEveryBlockButBlock0ThroughTheLastAndCommits) {
    SchemeHarness h(bbmtest::ThisDevice(), skipvar::Select(209));
    const auto dbg = bbmtest::DebugLinesOf([&] { h.Build(); });
    EXPECT_TRUE(bbmtest::Contains(dbg, "BBMgr_Block0OnlyType: construct"));
    const auto& calls = h.Host().selection().calls();
    ASSERT_EQ(calls.size(), 1024u + 1);
    EXPECT_EQ(calls[0].kind, host::Selection::Call::kSet);
    EXPECT_EQ(calls[0].group, 1);
    EXPECT_EQ(calls[0].block, 0u);
    EXPECT_TRUE(calls[0].value);
    for (uint32_t b = 1; b < 1024; ++b) {
        ASSERT_EQ(calls[b].kind, host::Selection::Call::kSet);
        EXPECT_EQ(calls[b].group, 1);
        EXPECT_EQ(calls[b].block, b);
        EXPECT_FALSE(calls[b].value);
        EXPECT_FALSE(calls[b].ignored);
    }
    EXPECT_EQ(calls.back().kind, host::Selection::Call::kCommit);
    EXPECT_TRUE(h.Host().selection().selected(1, 0));
    EXPECT_FALSE(h.Host().selection().selected(1, 1023));
    // Erase keeps the user's selection.
    EXPECT_TRUE(h.Host().selection().selected(0, 1023));
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 1024u);
}

TEST(Block0Only, KeepsTheBaseChecks) {
    SchemeHarness h(bbmtest::ThisDevice(), skipvar::StopHost(), skipvar::Select(209));
    h.Build();
    EXPECT_EQ(h.PowerUp({{0, 0x4}, {7, 0x1}}), 1);
    EXPECT_TRUE(skipvar::LogHas(h, "Block 0 is bad on Skt2"));
    EXPECT_EQ(h.Translate(0), (Phys{0, 0, 1, 0}));
}

// ------------------------------------------------------------------ check image ECC

TEST(CheckImageEcc, LogicalBlock0IsBlock0OnEverySocketEvenWhenBad) {
    SchemeHarness h(bbmtest::ThisDevice(), skipvar::Select(254));
    BadBlockMgr& s = h.Build();
    h.ClearLog();
    EXPECT_EQ(h.PowerUp({{0, 0x1}, {0, 0x4}, {1, 0x2}, {2, 0x8}}), 0);
    EXPECT_EQ(h.Translate(0), (Phys{0, 0, 0, 0}));
    // Block 0 still counts in the walk of the other blocks.
    EXPECT_EQ(h.Translate(1), (Phys{2, 2, 2, 1}));
    EXPECT_EQ(h.Translate(2), (Phys{3, 3, 3, 3}));
    EXPECT_TRUE(h.Reports().empty());
    EXPECT_FALSE(skipvar::LogMentions(h, "Block 0 is bad"));
    EXPECT_EQ(s.NeedBBMStyleErase(), 1);
}

TEST(CheckImageEcc, TheOtherBaseChecksStay) {
    SchemeHarness h(bbmtest::ThisDevice(), skipvar::StopHost(),
                    skipvar::Select(254) +
                        "Required good block area: Start block=0\nRequired good block area: Number of blocks=4\n");
    BadBlockMgr& s = h.Build();
    s.NewDevicesNotify();
    s.ReportBadBlock(0x1, 0);  // expected, passed over
    s.ReportBadBlock(0x2, 0);
    s.ReportBadBlock(0x2, 3);  // a real finding
    for (uint32_t b = 100; b < 122; ++b) s.ReportBadBlock(0x8, b);  // overflow
    h.ClearLog();
    EXPECT_EQ(s.BadBlocksReadNotify(), 1);
    EXPECT_EQ(h.Log(), (std::vector<std::string>{"Bad block in Required good block area on Skt3",
                                                 "To many bad blocks on Skt1, need:22 blocks"}));
    ASSERT_EQ(h.Reports().size(), 2u);
    EXPECT_EQ(h.Reports()[0].mask, 0x2);
    EXPECT_EQ(h.Reports()[0].address, 0u);
    EXPECT_EQ(h.Reports()[0].data, 1u);
    EXPECT_EQ(h.Reports()[1].mask, 0x8);
    EXPECT_EQ(s.Listed(3), 20u);
}

}  // namespace
