// The Phoenix two-partition scheme (203): a boot partition in blocks 0 .. 7
// and a file-system partition from block 8, each skipping its own bad blocks.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "bbm/schemes/zones/BBMgr_PhoenixSkipType.h"
#include "tests/bbm/BbmTestUtil.h"
#include "tests/bbm/schemes/zones/SkipZonesTestUtil.h"

namespace {

using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;
using skipzones::Phys;
using skipzones::Select;

const char* const kLength = "Phoenix FileSystem Partition Length";

struct SelectionCase {
    const char* setting;  // nullptr: absent
    uint32_t length;
    uint32_t fs_allowance;
};

void PrintTo(const SelectionCase& c, std::ostream* os) { *os << "length " << c.length; }

class PhoenixSelection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(PhoenixSelection, SelectsTheImageBlocksOfBothPartitions) {
    const SelectionCase c = GetParam();
    SchemeHarness h(bbmtest::ThisDevice(), Select(203, c.setting != nullptr ? c.setting : ""));
    auto& s = static_cast<BBMgr_PhoenixSkipType&>(h.Build());
    // Partition 0 holds 4 image blocks in its 8 device blocks, so 4 of them may be bad.
    EXPECT_EQ(s.PartLength(0), 4u);
    EXPECT_EQ(s.PartMaxBad(0), 4u);
    EXPECT_EQ(s.PartLength(1), c.length);
    EXPECT_EQ(s.PartMaxBad(1), c.fs_allowance);
    const auto& sel = h.Host().selection();
    // Logical numbers run on without a gap: 0 to 3 are the boot image and the file system starts
    // at 4, so its last block is 4 + length - 1.
    for (uint32_t b = 0; b < 1024; ++b) EXPECT_EQ(sel.selected(1, b), b <= c.length + 3) << b;
    EXPECT_EQ(sel.commits(), 1u);
    EXPECT_EQ(sel.calls().size(), 1025u);  // one per block and the commit
    // The block counts cover the whole device, so it is the selection that limits the work to the
    // image blocks.
    EXPECT_EQ(s.NumBlocksProgGet(), 1024u);
    EXPECT_EQ(s.NumBlocksReadGet(), 1024u);
}

// Partition 1 has 1024 - 8 = 1016 device blocks. Its allowance is what the length leaves over, but
// at most the device's 20: a length of 1010 leaves 6, 900 would leave 116 and gets 20, and 1016
// leaves none. The default of 996 is 1016 less the 20.
INSTANTIATE_TEST_SUITE_P(Phoenix, PhoenixSelection,
                         ::testing::Values(SelectionCase{nullptr, 996, 20},
                                           SelectionCase{"Phoenix FileSystem Partition Length=1010\n", 1010, 6},
                                           SelectionCase{"Phoenix FileSystem Partition Length=900\n", 900, 20},
                                           SelectionCase{"Phoenix FileSystem Partition Length=1016\n", 1016, 0}));

TEST(Phoenix, ALengthBeyondThePartitionIsRefused) {
    // One more than the 1016 blocks from block 8 to the end of the device.
    SchemeHarness h(bbmtest::ThisDevice(), Select(203, std::string(kLength) + "=1017\n"));
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Parameter out of range: Phoenix FileSystem Partition Length");
    // A refused length must not have led to selection calls for blocks outside the device.
    for (const auto& c : h.Host().selection().calls()) EXPECT_LT(c.block, 1024u);
}

TEST(Phoenix, EachPartitionSkipsItsOwnBadBlocks) {
    SchemeHarness h(bbmtest::ThisDevice(), Select(203));
    h.Build();
    EXPECT_EQ(h.PowerUp({{2, 0x1}, {9, 0x2}, {100, 0x4}}), 0);
    EXPECT_EQ(h.Translate(0), (Phys{0, 0, 0, 0}));
    EXPECT_EQ(h.Translate(2), (Phys{3, 2, 2, 2}));
    EXPECT_EQ(h.Translate(3), (Phys{4, 3, 3, 3}));
    EXPECT_EQ(h.Translate(4), (Phys{8, 8, 8, 8}));  // the partition starts at 8 whatever lies below
    // Logical 5 is the second block of partition 1, device block 9. Index 1 has that one bad and
    // takes 10, while the bad block 2 of index 0 has no effect here.
    EXPECT_EQ(h.Translate(5), (Phys{9, 10, 9, 9}));
    // 96 - 4 + 8 = 100. Index 1 is one further because of block 9, and index 2 because block 100
    // itself is bad.
    EXPECT_EQ(h.Translate(96), (Phys{100, 101, 101, 100}));
    EXPECT_EQ(h.Translate(97), (Phys{101, 102, 102, 101}));
    EXPECT_TRUE(h.Reports().empty());
    // Past the partition's end there is no block.
    EXPECT_EQ(h.Translate(1019), (Phys{1023, NO_BLOCK, NO_BLOCK, 1023}));
    EXPECT_EQ(h.Translate(1023), (Phys{NO_BLOCK, NO_BLOCK, NO_BLOCK, NO_BLOCK}));
    EXPECT_EQ(h.Translate(1024), (Phys{NO_BLOCK, NO_BLOCK, NO_BLOCK, NO_BLOCK}));
}

// Five bad blocks in the boot partition leave no room for its image: the
// socket is failed, and its last boot blocks are not put into partition 1.
TEST(Phoenix, TooManyBadBlocksInAPartitionFailTheSocket) {
    // A length of 1010 lowers the allowance of partition 1 to 6, so the seven bad blocks from 200
    // to 206 are one too many.
    SchemeHarness h(bbmtest::ThisDevice(), Select(203, std::string(kLength) + "=1010\n"));
    auto& s = static_cast<BBMgr_PhoenixSkipType&>(h.Build());
    h.ClearLog();
    skipzones::BadList bad = skipzones::Range(1, 5, 0x2);
    for (uint32_t b = 200; b < 207; ++b) bad.push_back({b, 0x8});
    EXPECT_EQ(h.PowerUp(bad), 0);
    // The printed number is 4 minus the index: mask 0x2 is skt 3 and mask 0x8 is skt 1.
    EXPECT_EQ(skipzones::Count(h.Log(), "Not enough blocks in partition 0 on skt 3 \n"), 1);
    EXPECT_EQ(skipzones::Count(h.Log(), "Not enough blocks in partition 1 on skt 1 \n"), 1);
    ASSERT_EQ(h.Reports().size(), 2u);
    EXPECT_EQ(h.Reports()[0].mask, 0x02);
    EXPECT_EQ(h.Reports()[1].mask, 0x08);
    for (const auto& r : h.Reports()) {
        EXPECT_EQ(r.op, 6u);
        EXPECT_EQ(r.address, 0u);
        EXPECT_EQ(r.data, 1u);
    }
    // The first argument is the socket index and the second the partition.
    EXPECT_EQ(s.PartBadCount(1, 0), 5u);
    EXPECT_EQ(s.PartBadCount(3, 1), 7u);
    // With 1 to 5 bad the boot partition keeps blocks 0, 6 and 7. Logical 2 takes the last of them
    // and logical 3 gets NO_BLOCK; carrying on to 8 would collide with logical 4.
    EXPECT_EQ(h.Translate(2)[1], 7u);
    EXPECT_EQ(h.Translate(3)[1], NO_BLOCK);
    EXPECT_EQ(h.Translate(4)[1], 8u);
}

TEST(Phoenix, TheHostsStopAnswerIsHonoured) {
    SchemeHarness h(bbmtest::ThisDevice(), skipzones::StopHost(), Select(203));
    h.Build();
    // Blocks 2 to 6 are bad, five in the boot partition against an allowance of 4.
    EXPECT_EQ(h.PowerUp(skipzones::Range(2, 5, 0x1)), 1);
    ASSERT_EQ(h.Reports().size(), 1u);
}

TEST(Phoenix, MapsLiveInHostMemory) {
    SchemeHarness h(bbmtest::ThisDevice(), Select(203));
    const uint64_t before = h.Host().memory().live_bytes();
    std::vector<std::string> dbg = bbmtest::DebugLinesOf([&] { h.Build(); });
    EXPECT_TRUE(bbmtest::Contains(dbg, "BBMgr_PhoenixSkipType: construct"));
    bool built = false;
    // Only the start of the line is compared, because what follows it is a build time that
    // changes.
    for (const auto& l : dbg) built = built || l.rfind("*******StdNand was built at ", 0) == 0;
    EXPECT_TRUE(built);
    // One map for each of the four sockets, with 4 bytes for each of the 1024 device blocks.
    EXPECT_EQ(h.Host().memory().live_bytes() - before, 4u * 4096u);
    const std::string text = bbmtest::DebugTextOf([&] { h.Destroy(); });
    EXPECT_NE(text.find("BBMgr_PhoenixSkipType: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"), std::string::npos)
        << text;
    EXPECT_EQ(h.Host().memory().live_bytes(), before);

    host::HostConfig cfg;
    // The second request is refused, so the build stops after one allocation has succeeded.
    cfg.memory.fail_kth = 2;
    SchemeHarness h2(bbmtest::ThisDevice(), cfg, Select(203));
    const auto e = Raised([&] { h2.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "No Enough memory allocated\n");
}

TEST(Phoenix, SixteenBitDevicesGetAWarning) {
    Geometry g = bbmtest::ThisDevice();
    g.data_width = 16;
    // Sizes in 16-bit words: 1024 + 32 words are the 2112 bytes of the 8-bit page.
    g.page_size = 1024;
    g.spare_size = 32;
    SchemeHarness h(g, Select(203));
    h.Build();
    // The warning is logged once and the build still succeeds.
    EXPECT_EQ(skipzones::Count(h.Log(),
                               "Warning: Mixed style for 16bit device has not been implemented yet. Only support "
                               "remapping function under 16bit mode.\n"),
              1);
}

}  // namespace
