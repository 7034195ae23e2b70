// The PAN boot-area schemes (127, 169): data blocks in place, a bad one
// replaced from the top of the boot area counting down.
#include <gtest/gtest.h>

#include <string>

#include "bbm/schemes/zones/BBMgr_PAN_No_Map.h"
#include "bbm/schemes/zones/BBMgr_PAN_No_Map_Config.h"
#include "core/LM_Phapi.h"
#include "tests/bbm/BbmTestUtil.h"
#include "tests/bbm/schemes/zones/SkipZonesTestUtil.h"

namespace {

using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;
using skipzones::BadList;
using skipzones::Phys;
using skipzones::Select;

// The allowance is raised to 40 so that lists of 33 bad blocks go over the schemes' reserve of 32
// without also going over the device's allowance.
Geometry Device(uint32_t max = 40) {
    Geometry g = bbmtest::ThisDevice();
    g.blk_bad_max = max;
    return g;
}

class PanBoth : public ::testing::TestWithParam<uint32_t> {};

TEST_P(PanBoth, BootAreaOfThisDeviceAndItsSelection) {
    SchemeHarness h(Device(), Select(GetParam()));
    BadBlockMgr& s = h.Build();
    // The boot area has 512 blocks, and its top 32, from 480 to 511, are the reserve for
    // replacements. That leaves 480 for data, fewer than the image holds.
    EXPECT_EQ(s.NumBlocksProgGet(), 480u);
    EXPECT_EQ(s.NumBlocksReadGet(), 480u);
    const auto& calls = h.Host().selection().calls();
    // One call for each block from 480 to the end of the device, in rising order, each taking the
    // block out of group 1. The scheme makes no commit call for them.
    ASSERT_EQ(calls.size(), 1024u - 480u);
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].kind, host::Selection::Call::kSet);
        EXPECT_EQ(calls[i].group, 1);
        EXPECT_EQ(calls[i].block, 480u + i);
        EXPECT_FALSE(calls[i].value);
    }
    EXPECT_EQ(h.Host().selection().commits(), 0u);
    EXPECT_TRUE(h.Host().selection().selected(1, 479));
    EXPECT_FALSE(h.Host().selection().selected(1, 480));
    EXPECT_TRUE(h.Host().selection().selected(0, 480));  // erase keeps the user's choice

    Geometry small = Device();
    small.img_blocks = 100;
    SchemeHarness h2(small, Select(GetParam()));
    // An image smaller than the data area sets the count itself: the smaller of 100 and 480.
    EXPECT_EQ(h2.Build().NumBlocksProgGet(), 100u);
}

TEST_P(PanBoth, BadDataBlocksAreReplacedFromTheTopOfTheBootArea) {
    SchemeHarness h(Device(), Select(GetParam()));
    h.Build();
    // Index 1 has a bad block at 700, outside the boot area, which must not use up a replacement.
    EXPECT_EQ(h.PowerUp({{3, 0x1}, {10, 0x1}, {7, 0x4}, {511, 0x4}, {700, 0x2}}), 0);
    // Replacements are given out in rising order of the bad blocks, from 511 down: block 3 gets
    // 511 and block 10 gets 510.
    EXPECT_EQ(h.Translate(3), (Phys{511, 3, 3, 3}));
    EXPECT_EQ(h.Translate(10), (Phys{510, 10, 10, 10}));
    EXPECT_EQ(h.Translate(7), (Phys{7, 7, 510, 7}));  // 511 is bad on DUT 2
    // The neighbours of a replaced block stay where they are, since nothing is shifted as in the
    // skip schemes.
    for (uint32_t b : {0u, 4u, 9u, 11u, 479u}) EXPECT_EQ(h.Translate(b), (Phys{b, b, b, b})) << b;
    EXPECT_TRUE(h.Reports().empty());
    // Nothing past the boot area.
    EXPECT_EQ(h.Translate(512), (Phys{NO_BLOCK, NO_BLOCK, NO_BLOCK, NO_BLOCK}));
}

// The map follows the lists of each power-up.
TEST_P(PanBoth, EveryScanRebuildsTheMap) {
    SchemeHarness h(Device(), Select(GetParam()));
    h.Build();
    h.PowerUp({{3, 0x1}, {10, 0x1}});
    h.PowerUp({{10, 0x1}});
    // Block 3 is good in the second list and goes back in place. Block 10 is now the first to be
    // replaced and gets 511; an old map would still say 510.
    EXPECT_EQ(h.Translate(3), (Phys{3, 3, 3, 3}));
    EXPECT_EQ(h.Translate(10), (Phys{511, 10, 10, 10}));
}

// Bad blocks in the reserve push the replacement further down.
TEST_P(PanBoth, ReplacementsSkipBadReserveBlocks) {
    SchemeHarness h(Device(), Select(GetParam()));
    h.Build();
    h.PowerUp({{1, 0x8}, {2, 0x8}, {509, 0x8}, {510, 0x8}});
    // Block 1 takes 511. For block 2 the count goes on past the bad 510 and 509 to 508.
    EXPECT_EQ(h.Translate(1), (Phys{1, 1, 1, 511}));
    EXPECT_EQ(h.Translate(2), (Phys{2, 2, 2, 508}));
}

// A socket whose reserve is used up stops the power-up with 40, after its
// allowance check has reported it.
TEST_P(PanBoth, AUsedUpReserveRaises40) {
    SchemeHarness h(Device(), Select(GetParam()));
    h.Build();
    h.ClearLog();
    // Blocks 490 to 511 are bad, so the reserve keeps 480 to 489, ten good blocks for eleven bad
    // data blocks. The 33 blocks in all are also one over the limit of 32, which brings the single
    // report before the error.
    BadList bad = skipzones::Join(skipzones::Range(20, 11, 0x2), skipzones::Range(490, 22, 0x2));
    const auto e = Raised([&] { h.PowerUp(bad); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 40u);
    EXPECT_EQ(e->text, "Too many bad blocks in Device");
    ASSERT_EQ(h.Reports().size(), 1u);
    EXPECT_EQ(h.Reports()[0].mask, 0x02);
}

TEST_P(PanBoth, GeometriesOfTheTable) {
    struct Row {
        uint32_t words, pages, boot, reserve;
    };
    // For the first row the reserve starts at 1024 - 32 = 992 and for the second at 256 - 16 =
    // 240. Both are far above the 16 image blocks, so the image sets the block count.
    for (Row r : {Row{512, 32, 1024, 32}, Row{4096, 64, 256, 16}}) {
        Geometry g;
        g.dev_blocks = 2048;
        g.img_blocks = 16;  // keeps the test image small
        g.pages_per_blk = r.pages;
        g.page_size = r.words;
        g.spare_size = r.words / 32;
        g.blk_bad_max = 20;
        SchemeHarness h(g, Select(GetParam()));
        BadBlockMgr& s = h.Build();
        EXPECT_EQ(s.NumBlocksProgGet(), 16u) << r.words;
        h.PowerUp({{5, 0x1}});
        // The one bad data block gets the top block of the boot area, 1023 or 255.
        EXPECT_EQ(h.Translate(5)[0], r.boot - 1) << r.words;
        // Deselection starts at the reserve and not at the end of the small image.
        EXPECT_EQ(h.Host().selection().calls().front().block, r.boot - r.reserve);
        EXPECT_EQ(h.Host().selection().calls().back().block, 2047u);
    }
}

TEST_P(PanBoth, AGeometryNotInTheTableIsRefusedAtConstruction) {
    Geometry g = Device();
    g.page_size = 1024;
    g.spare_size = 32;
    SchemeHarness h(g, Select(GetParam()));
    // Counted after the harness is set up and before the scheme is constructed, so a refused
    // construction must bring the count back to this value.
    const uint32_t live = LM_Phapi::LiveElements();
    const auto e = Raised([&] { h.ConstructOnly(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 40u);
    EXPECT_EQ(e->text, "Device with these parameters is not found in table");
    EXPECT_EQ(LM_Phapi::LiveElements(), live);
}

INSTANTIATE_TEST_SUITE_P(Pan, PanBoth, ::testing::Values(127u, 169u));

// ---------------------------------------------------------------- 127

// More than R listed blocks, wherever they lie, fail the socket.
TEST(PanNoMap, MoreThanTheReserveListedFailsTheSocket) {
    // 600 to 632 lies outside the boot area, and 480 to 512 covers the whole reserve and one block
    // beyond it. No data block is bad in either case, so no replacement is looked for and error 40
    // stays away.
    for (uint32_t first : {600u, 480u}) {
        SchemeHarness h(Device(), Select(127));
        h.Build();
        h.ClearLog();
        EXPECT_EQ(h.PowerUp(skipzones::Range(first, 33, 0x2)), 0);
        EXPECT_EQ(skipzones::Count(h.Log(), "Too many bad blocks in SKT3 (33 bad blks)"), 1) << first;
        ASSERT_EQ(h.Reports().size(), 1u);
        EXPECT_EQ(h.Reports()[0].op, 6u);
        EXPECT_EQ(h.Reports()[0].mask, 0x02);
        EXPECT_EQ(h.Reports()[0].address, 0u);
        EXPECT_EQ(h.Reports()[0].data, 1u);
    }
    SchemeHarness h(Device(), Select(127));
    h.Build();
    // 32 bad blocks equal the reserve, and the limit is passed only at 33.
    EXPECT_EQ(h.PowerUp(skipzones::Range(600, 32, 0x2)), 0);
    EXPECT_TRUE(h.Reports().empty());
}

TEST(PanNoMap, TheHostsStopAnswerEndsTheScan) {
    SchemeHarness h(Device(), skipzones::StopHost(), Select(127));
    h.Build();
    EXPECT_EQ(h.PowerUp(skipzones::Range(600, 33, 0x1)), 1);
    ASSERT_EQ(h.Reports().size(), 1u);
    EXPECT_EQ(h.Reports()[0].mask, 0x01);
}

// ---------------------------------------------------------------- 169

// A settings file takes a line starting with '#' as a comment, so the
// allowance comes as a --set option.
void AllowBootBad(SchemeHarness& h, uint32_t n) {
    h.Host().settings().apply_set("# of Allowable Bad Blocks in Boot Area=" + std::to_string(n));
}

TEST(PanNoMapConfig, TheAllowanceCountsOnlyBadBlocksInTheBootArea) {
    SchemeHarness h(Device(), Select(169));
    AllowBootBad(h, 5);
    BadBlockMgr& s = h.Build();
    EXPECT_EQ(static_cast<BBMgrPAN_No_Map_Config&>(s).BootBadAllowed(), 5u);
    h.ClearLog();
    // Of these eight blocks six lie below 512, one over the allowance of 5; 512 and 900 do not
    // count. Block 511 is the last of the boot area and 512 the first behind it.
    BadList bad = {{2, 0x8}, {40, 0x8}, {100, 0x8}, {300, 0x8}, {500, 0x8}, {511, 0x8}, {512, 0x8}, {900, 0x8}};
    bad.push_back({3, 0x1});
    // Eighteen bad blocks behind the boot area leave index 0 with one counted block, so it must
    // not be reported.
    for (uint32_t b = 512; b < 530; ++b) bad.push_back({b, 0x1});
    EXPECT_EQ(h.PowerUp(bad), 0);
    EXPECT_EQ(skipzones::Count(h.Log(), "Too many bad blocks in Boot Storage Area of SKT1 (6 bad blks)"), 1);
    ASSERT_EQ(h.Reports().size(), 1u);
    EXPECT_EQ(h.Reports()[0].op, 6u);
    EXPECT_EQ(h.Reports()[0].mask, 0x08);
    EXPECT_EQ(h.Reports()[0].address, 0u);
    EXPECT_EQ(h.Reports()[0].data, 1u);
    // The failed socket is mapped all the same.
    EXPECT_EQ(h.Translate(2)[3], 510u);  // 511 is bad
    EXPECT_EQ(h.Translate(3)[0], 511u);
}

TEST(PanNoMapConfig, TheAllowanceDefaultsToTheReserve) {
    SchemeHarness h(Device(), skipzones::StopHost(), Select(169));
    BadBlockMgr& s = h.Build();
    EXPECT_EQ(static_cast<BBMgrPAN_No_Map_Config&>(s).BootBadAllowed(), 32u);
    // 32 bad blocks in the boot area are exactly the default allowance, and the eight from 600 on
    // bring the list to the device's 40. With every reserve block bad the scan still ends well,
    // because no data block needs a replacement.
    EXPECT_EQ(h.PowerUp(skipzones::Join(skipzones::Range(480, 32, 0x4), skipzones::Range(600, 8, 0x4))), 0);
    EXPECT_TRUE(h.Reports().empty());
}

TEST(PanNoMapConfig, TheHostsStopAnswerEndsTheScan) {
    SchemeHarness h(Device(), skipzones::StopHost(), Select(169));
    AllowBootBad(h, 2);
    h.Build();
    EXPECT_EQ(h.PowerUp({{1, 0x4}, {2, 0x4}, {3, 0x4}}), 1);
    ASSERT_EQ(h.Reports().size(), 1u);
    EXPECT_EQ(h.Reports()[0].mask, 0x04);
    // The map is complete although the host said stop: blocks 1, 2 and 3 got 511, 510 and 509.
    EXPECT_EQ(h.Translate(3)[2], 509u);
}

TEST(PanSchemes, DestructorTexts) {
    for (auto c :
         {std::make_pair(127u, "BBMgrPAN_No_Map: dtor\n"), std::make_pair(169u, "BBMgrPAN_No_Map_Config: dtor\n")}) {
        SchemeHarness h(Device(), Select(c.first));
        h.Build();
        const std::string text = bbmtest::DebugTextOf([&] { h.Destroy(); });
        // The base class line follows at once, with no BBMgr_Skip line between them as in the
        // schemes built on skipping.
        EXPECT_NE(text.find(std::string(c.second) + "BadBlockMgr: dtor\n"), std::string::npos) << text;
    }
}

}  // namespace
