// The plain skip schemes: no handling, the plain skip and the schemes that
// behave exactly as it does.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "bbm/BBMgr_Skip.h"
#include "bbm/schemes/skip/BBMgr_Skip_Monahans_ECC.h"
#include "bbm/BadBlockMgr.h"
#include "core/LM_Phapi.h"
#include "tests/support/SchemeHarness.h"

namespace {

using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;
using Phys = std::array<uint32_t, 4>;

// Builds schemes from a settings string through the harness and checks their block counts,
// logical-to-physical translation, log lines and raised errors. Bad blocks reach a scheme through
// PowerUp or ReportBadBlock, and Translate then gives one physical block per DUT, so an
// expectation such as {3, 1, 1, 1} shows that only DUT 0 had to skip. In the bad-block masks bit d
// stands for DUT d. Behaviour shared by several schemes is tested once and parameterised by scheme
// id.
std::string Select(uint32_t id) { return "Bad block handling type=" + std::to_string(id) + "\n"; }

// Small enough to trace by hand: 16 blocks less a blk_bad_max of 4 give the skip schemes 12
// programmable blocks, logical 0 to 11.
Geometry Small() {
    Geometry g;
    g.dev_blocks = 16;
    g.img_blocks = 16;
    g.pages_per_blk = 4;
    g.blk_bad_max = 4;
    g.page_size = 64;
    g.spare_size = 8;
    return g;
}

// Every scheme that behaves exactly as the plain skip.
class SkipLike : public ::testing::TestWithParam<uint32_t> {};

TEST_P(SkipLike, CountsOnThisDevice) {
    SchemeHarness h(bbmtest::ThisDevice(), Select(GetParam()));
    BadBlockMgr& s = h.Build();
    // This is 20 fewer than the 1024 blocks scheme 0 reports for the same geometry. An image
    // smaller than that limit sets the count itself, as the 100-block image below shows.
    EXPECT_EQ(s.NumBlocksProgGet(), 1004u);
    EXPECT_EQ(s.NumBlocksReadGet(), 1004u);
    EXPECT_EQ(h.MarkOffset(), 0u);
    Geometry g = bbmtest::ThisDevice();
    g.img_blocks = 100;
    SchemeHarness h2(g, Select(GetParam()));
    EXPECT_EQ(h2.Build().NumBlocksProgGet(), 100u);
}

TEST_P(SkipLike, BadBlocks0And2OnSocket4) {
    Geometry g = bbmtest::ThisDevice();
    g.img_blocks = 100;
    SchemeHarness h(g, Select(GetParam()));
    h.Build();
    h.ClearLog();
    // Mask 0x1 is DUT 0, which the log calls Skt4. Its good blocks run 1, 3, 4, 5, so logical 1
    // has passed both bad blocks and lands on 3, while the other DUTs keep the identity mapping.
    h.PowerUp({{0, 0x1}, {2, 0x1}});
    EXPECT_EQ(h.Translate(0), (Phys{1, 0, 0, 0}));
    EXPECT_EQ(h.Translate(1), (Phys{3, 1, 1, 1}));
    EXPECT_EQ(h.Translate(2), (Phys{4, 2, 2, 2}));
    EXPECT_EQ(h.Translate(3), (Phys{5, 3, 3, 3}));
    // Two bad blocks still give a single report. The ASSERT guards the index on the next line
    // against an empty list.
    ASSERT_EQ(h.Reports().size(), 1u);
    EXPECT_EQ(h.Reports()[0].mask, 0x1);
    bool found = false;
    for (const auto& l : h.Log()) found = found || l == "Block 0 is bad on Skt4";
    EXPECT_TRUE(found);
}

// No socket, active or not, is handed a block beyond the device.
TEST_P(SkipLike, AWalkPastTheDeviceRaisesOnAnySocket) {
    SchemeHarness h(Small(), Select(GetParam()), 0xD);  // DUT 1 not populated
    BadBlockMgr& s = h.Build();
    s.NewDevicesNotify();
    // DUT 1 loses blocks 8 to 11, so its logical 8 to 11 move to 12 to 15. Logical 11 then sits on
    // the last block of the 16-block device, the furthest a walk may go.
    for (uint32_t b = 8; b < 12; ++b) s.ReportBadBlock(0x2, b);
    EXPECT_EQ(s.NumBlocksProgGet(), 12u);
    EXPECT_EQ(h.Translate(11), (Phys{11, 15, 11, 11}));
    s.ReportBadBlock(0x2, 13);
    // With 13 bad as well, logical 9, 10 and 11 would need 14, 15 and 16, and 16 is outside the
    // device. The error is raised although DUT 1 is not populated.
    const auto e = Raised([&] { h.Translate(11); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 40u);
    EXPECT_FALSE(e->has_text);
}

INSTANTIATE_TEST_SUITE_P(Schemes, SkipLike, ::testing::Values(1u, 181u, 6u, 23u, 192u, 251u));

// The schemes with the start-bounded walk of their own.
class SkipWithStart : public ::testing::TestWithParam<uint32_t> {};

TEST_P(SkipWithStart, TheStartBoundsTheBadBlocksThatCount) {
    SchemeHarness h(bbmtest::ThisDevice(), Select(GetParam()));
    // The cast is not checked at run time, so an id may join this suite only if its scheme is a
    // BBMgr_Skip.
    auto& s = static_cast<BBMgr_Skip&>(h.Build());
    h.PowerUp({{3, 0x1}, {4, 0x1}, {12, 0x1}});
    uint32_t phys[4];
    // The qualified name calls this class's own walk directly, without virtual dispatch. From
    // start 10 the bad blocks 3 and 4 do not count, so logical 3 stays on 3 and logical 12 only
    // steps over bad block 12 to 13. From start 0 logical 3 passes 3 and 4 and lands on 5.
    s.BBMgr_Skip::BlockNumTranslate(3, phys, 10);
    EXPECT_EQ(phys[0], 3u);
    s.BBMgr_Skip::BlockNumTranslate(12, phys, 10);
    EXPECT_EQ(phys[0], 13u);
    s.BBMgr_Skip::BlockNumTranslate(3, phys, 0);
    EXPECT_EQ(phys[0], 5u);
}

INSTANTIATE_TEST_SUITE_P(Schemes, SkipWithStart, ::testing::Values(1u, 181u, 6u, 251u));

TEST(SkipMonahansEcc, HasItsOwnStartBoundedWalk) {
    SchemeHarness h(bbmtest::ThisDevice(), Select(192));
    auto& s = static_cast<BBMgr_Skip_Monahans_ECC&>(h.Build());
    h.PowerUp({{3, 0x4}, {4, 0x4}, {12, 0x4}});
    // Mask 0x4 is DUT 2, so only the third entry moves, past 3 and 4 to 6.
    EXPECT_EQ(h.Translate(4), (Phys{4, 4, 6, 4}));
    uint32_t phys[4];
    // Counting all three bad blocks would give 15 here; from start 10 only block 12 shifts the
    // result.
    s.BBMgr_Skip_Monahans_ECC::BlockNumTranslate(12, phys, 10);
    EXPECT_EQ(phys[2], 13u);
}

// ------------------------------------------------------------------ None

TEST(None, IgnoresTheListsAndFailsNoSocket) {
    SchemeHarness h(bbmtest::ThisDevice(), Select(0));
    BadBlockMgr& s = h.Build();
    h.ClearLog();
    std::vector<std::pair<uint32_t, uint8_t>> bad = {{0, 0xF}, {5, 0x1}};
    // DUT 1 gets 30 bad blocks here plus block 0, more than the 20 blocks by which the skip
    // schemes shorten this device, and PowerUp must still return 0.
    for (uint32_t b = 100; b < 130; ++b) bad.push_back({b, 0x2});
    EXPECT_EQ(h.PowerUp(bad), 0);
    EXPECT_TRUE(h.Reports().empty());
    for (const auto& l : h.Log()) {
        // The fragment would match a line like the "Block 0 is bad on Skt4" that the skip schemes
        // log.
        EXPECT_EQ(l.find("bad on"), std::string::npos) << l;
        EXPECT_EQ(l.find("To many"), std::string::npos) << l;
    }
    EXPECT_EQ(h.Translate(5), (Phys{5, 5, 5, 5}));
    EXPECT_EQ(h.Translate(0), (Phys{0, 0, 0, 0}));
    EXPECT_EQ(s.NumBlocksProgGet(), 1024u);
    EXPECT_EQ(s.NumBlocksReadGet(), 1024u);
    EXPECT_EQ(h.Translate(1023), (Phys{1023, 1023, 1023, 1023}));
}

TEST(None, ImageBlocksBeyondTheDeviceHaveNoBlock) {
    Geometry g = Small();
    g.img_blocks = 20;
    SchemeHarness h(g, Select(0));
    BadBlockMgr& s = h.Build();
    EXPECT_EQ(s.NumBlocksProgGet(), 16u);
    // Programming is capped at the 16 device blocks, but the read count follows the image's 20.
    // Logical 16 to 19 can therefore be asked for, and the first of them must translate to
    // NO_BLOCK on all DUTs.
    EXPECT_EQ(s.NumBlocksReadGet(), 20u);
    EXPECT_EQ(h.Translate(15), (Phys{15, 15, 15, 15}));
    EXPECT_EQ(h.Translate(16), (Phys{NO_BLOCK, NO_BLOCK, NO_BLOCK, NO_BLOCK}));
}

struct MarkerCase {
    uint32_t page_size;
    const char* setting;
    uint32_t offset;     // expected mark offset
    bool refused;
};

class NoneMarkerOffset : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(NoneMarkerOffset, TheSettingOnlyMovesTheMarkOn2048WordPages) {
    const MarkerCase& c = GetParam();
    Geometry g = Small();
    g.page_size = c.page_size;
    SchemeHarness h(g, Select(0) + c.setting);
    // Taken before Build, so that a refused construction can be checked for a leaked element.
    const uint32_t live = LM_Phapi::LiveElements();
    const auto e = Raised([&] { h.Build(); });
    if (c.refused) {
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, "Invalid setting for \"BB Marker Offset\"");
        // The failed construction gave its buffer element back.
        EXPECT_EQ(LM_Phapi::LiveElements(), live);
        return;
    }
    ASSERT_FALSE(e);
    EXPECT_EQ(h.MarkOffset(), c.offset);
}

// Only the value 1 has an effect: it moves the mark to 48 on 2048-word pages and is refused on
// 512. The values 0 and 2, or no setting, leave it at 0 on 2048, and 3 is accepted on 512 without
// moving it. The offset of the refused case is not compared.
INSTANTIATE_TEST_SUITE_P(Cases, NoneMarkerOffset,
                         ::testing::Values(MarkerCase{2048, "Bad Block Marker Offset=1\n", 48, false},
                                           MarkerCase{2048, "", 0, false},
                                           MarkerCase{2048, "Bad Block Marker Offset=2\n", 0, false},
                                           MarkerCase{2048, "Bad Block Marker Offset=0\n", 0, false},
                                           MarkerCase{512, "Bad Block Marker Offset=1\n", 0, true},
                                           MarkerCase{512, "Bad Block Marker Offset=3\n", 0, false}));

// Qualcomm keeps the skip behaviour; its image-data hook does nothing.
TEST(Qualcomm, NewImageDataChangesNothing) {
    SchemeHarness h(bbmtest::ThisDevice(), Select(6));
    BadBlockMgr& s = h.Build();
    h.PowerUp({{3, 0x1}});
    // Called after PowerUp, when there is a list to lose: bad block 3 must stay listed and logical
    // 3 must still go to 4.
    s.NewImageDataNotify();
    EXPECT_EQ(s.Listed(0), 1u);
    EXPECT_EQ(h.Translate(3)[0], 4u);
}

}  // namespace
