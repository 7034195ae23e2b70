// The read-back scheme: which device blocks are read into which image
// blocks, bad blocks read or left out, the moved mode, and its own mark.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bbm/schemes/skip/BBMgr_ReadBack.h"
#include "tests/bbm/BbmTestUtil.h"
#include "tests/bbm/schemes/skip/SkipVariantsUtil.h"

namespace {

using bbmtest::Raised;
using bbmtest::SchemeHarness;
using skipvar::Phys;

constexpr uint32_t kNo = NO_BLOCK;

// 1024 blocks of small pages, so that a whole image stays small.
bbmtest::Geometry Device1024() { return skipvar::SmallPages(1024, 2); }

struct RangeCase {
    std::string settings;
    uint32_t img_blocks;
    bool moved;
    uint32_t from, count;  // after Initialize
    uint32_t logical_count;
    const char* only_line;
    const char* where_line;
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.settings; }

class ReadBackRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ReadBackRange, FirstBlockAndCountFallBackAsDescribed) {
    const RangeCase& c = GetParam();
    bbmtest::Geometry g = Device1024();
    g.img_blocks = c.img_blocks;
    SchemeHarness h(g, skipvar::Select(140) + c.settings);
    auto& s = static_cast<BBMgr_ReadBack&>(h.Build());
    EXPECT_EQ(s.MovedMode(), c.moved);
    EXPECT_EQ(s.ReadFrom(), c.from);
    EXPECT_EQ(s.ReadCount(), c.count);
    EXPECT_EQ(s.NumBlocksProgGet(), c.logical_count);
    EXPECT_EQ(s.NumBlocksReadGet(), c.logical_count);
    EXPECT_TRUE(skipvar::LogHas(h, c.only_line));
    EXPECT_TRUE(skipvar::LogHas(h, c.where_line));
    // The moved mode never addresses a block past the device.
    if (c.moved) EXPECT_LE(uint64_t{c.from} + c.count, 1024u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadBackRange,
    ::testing::Values(
        RangeCase{"", 1024, false, 0, 1024, 1024,
                  "Only blocks #0th ~ #1023th of the chip will be read and other location of the image file is "
                  "meaningless\n",
                  "#0th ~ #1023th blocks of the chip will located at the same location of the image file.\n"},
        RangeCase{"BBM RB: Move Read Blocks=1\nBBM RB: Read Chip Blocks From=100\nBBM RB: Total Read Blocks=50\n",
                  1024, true, 100, 50, 50,
                  "Only blocks #100th ~ #149th of the chip will be read and other location of the image file is "
                  "meaningless\n",
                  "#100th ~ #149th blocks of the chip will located from 0th ~ #49th blocks of the image file.\n"},
        // A start without a total is cut to the device end.
        RangeCase{"BBM RB: Move Read Blocks=1\nBBM RB: Read Chip Blocks From=1000\n", 1024, true, 1000, 24, 24,
                  "Only blocks #1000th ~ #1023th of the chip will be read and other location of the image file is "
                  "meaningless\n",
                  "#1000th ~ #1023th blocks of the chip will located from 0th ~ #23th blocks of the image file.\n"},
        // ... and then to the image.
        RangeCase{"BBM RB: Move Read Blocks=1\nBBM RB: Read Chip Blocks From=1000\n", 10, true, 1000, 10, 10,
                  "Only blocks #1000th ~ #1009th of the chip will be read and other location of the image file is "
                  "meaningless\n",
                  "#1000th ~ #1009th blocks of the chip will located from 0th ~ #9th blocks of the image file.\n"},
        RangeCase{"BBM RB: Move Read Blocks=1\nBBM RB: Read Chip Blocks From=900\nBBM RB: Total Read Blocks=0\n",
                  1024, true, 900, 124, 124,
                  "Only blocks #900th ~ #1023th of the chip will be read and other location of the image file is "
                  "meaningless\n",
                  "#900th ~ #1023th blocks of the chip will located from 0th ~ #123th blocks of the image file.\n"},
        RangeCase{"BBM RB: Move Read Blocks=1\nBBM RB: Read Chip Blocks From=900\nBBM RB: Total Read Blocks=0\n",
                  100, true, 900, 100, 100,
                  "Only blocks #900th ~ #999th of the chip will be read and other location of the image file is "
                  "meaningless\n",
                  "#900th ~ #999th blocks of the chip will located from 0th ~ #99th blocks of the image file.\n"},
        RangeCase{"BBM RB: Read Chip Blocks From=100\nBBM RB: Total Read Blocks=50\n", 1024, false, 100, 50, 1024,
                  "Only blocks #100th ~ #149th of the chip will be read and other location of the image file is "
                  "meaningless\n",
                  "#100th ~ #149th blocks of the chip will located at the same location of the image file.\n"},
        RangeCase{"BBM RB: Read Chip Blocks From=2000\n", 1024, false, 0, 1024, 1024,
                  "Only blocks #0th ~ #1023th of the chip will be read and other location of the image file is "
                  "meaningless\n",
                  "#0th ~ #1023th blocks of the chip will located at the same location of the image file.\n"},
        // A total past the end falls back to the rest after the start.
        RangeCase{"BBM RB: Read Chip Blocks From=1000\nBBM RB: Total Read Blocks=50\n", 1024, false, 1000, 24, 1024,
                  "Only blocks #1000th ~ #1023th of the chip will be read and other location of the image file is "
                  "meaningless\n",
                  "#1000th ~ #1023th blocks of the chip will located at the same location of the image file.\n"}));

TEST(ReadBack, PostsItsBannerFirstAndItsSummaryLast) {
    SchemeHarness h(Device1024(), skipvar::Select(140) + "BBM RB: Read Bad Blocks=1\n");
    h.Build();
    const auto& log = h.Log();
    ASSERT_GE(log.size(), 16u);
    EXPECT_EQ(log[1], "BBMgr_ReadBack::Initialize()\n");
    EXPECT_EQ(log[2], "\n" + std::string(58, '!') + "\n");
    EXPECT_EQ(log[7], std::string(58, '!') + "\n\n");
    const std::vector<std::string> tail(log.end() - 8, log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "\nAccording the default settings and/or the special feature settings, \n",
                        "This BBM will work as below information: \n",
                        "As enabled to read the bad block, Please pay attention to the below settings:\n",
                        "___1st, If it's a OneNand device, please disable the 'Spare Area' and 'Hardware ECC';\n",
                        "___2nd, Verify may have errors because of the error-bits;\n\n",
                        "Only blocks #0th ~ #1023th of the chip will be read and other location of the image "
                        "file is meaningless\n",
                        "#0th ~ #1023th blocks of the chip will located at the same location of the image file.\n",
                        "\nPlease Note that this BBM may automatically adjust some parameters if you settings had "
                        "been over range!\n"}));
}

// ------------------------------------------------------------------ blocks and pages

class ReadBackPages : public ::testing::Test {
protected:
    void Start(const std::string& settings) {
        h_ = std::make_unique<SchemeHarness>(Device1024(), skipvar::Select(140) + settings);
        h_->Build();
        h_->LoadPatternImage();
        win_ = h_->Window(0, 1024);
        // Different bad blocks on every socket, block 0 among them.
        EXPECT_EQ(h_->PowerUp({{0, 0x8}, {3, 0x1}, {5, 0x2}, {105, 0x4}, {107, 0x1}}), 0);
        EXPECT_TRUE(h_->Reports().empty());
    }
    uint8_t* Read(uint32_t block, uint32_t page = 0) {
        uint8_t* p = nullptr;
        h_->Scheme()->PageDataGetRead(block, page, p, win_);
        return p;
    }
    uint8_t* Image(uint32_t block, uint32_t page = 0) {
        return win_.beg_data_p + (size_t{block} * 2 + page) * h_->Geo().PageBytes();
    }
    std::unique_ptr<SchemeHarness> h_;
    ImagePageInfo win_{};
};

TEST_F(ReadBackPages, BadBlocksAreLeftOutOnTheirSocketAndOutOfTheImage) {
    Start("");
    const auto lines = bbmtest::DebugLinesOf([&] { EXPECT_EQ(h_->Translate(3), (Phys{kNo, 3, 3, 3})); });
    EXPECT_EQ(lines, std::vector<std::string>{"BlockNumTranslate Bad block at dut #0, block #3"});
    EXPECT_EQ(h_->Translate(5), (Phys{5, kNo, 5, 5}));
    EXPECT_EQ(h_->Translate(0), (Phys{0, 0, 0, kNo}));
    EXPECT_EQ(h_->Translate(4), (Phys{4, 4, 4, 4}));
    EXPECT_EQ(Read(3), nullptr);
    EXPECT_EQ(Read(5, 1), nullptr);
    EXPECT_EQ(Read(0), nullptr);
    EXPECT_EQ(Read(4), Image(4));
    EXPECT_EQ(Read(1023, 1), Image(1023, 1));
    // Program and verify see the same pages and the same holes.
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SET;
    uint8_t* p[4];
    h_->Scheme()->PageDataGet(4, 1, mode, p, win_);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(p[d], Image(4, 1));
    h_->Scheme()->PageDataGet(3, 1, mode, p, win_);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(p[d], nullptr);
}

TEST_F(ReadBackPages, BadBlocksCanBeReadLikeGoodOnes) {
    Start("BBM RB: Read Bad Blocks=1\n");
    EXPECT_EQ(h_->Translate(3), (Phys{3, 3, 3, 3}));
    EXPECT_EQ(h_->Translate(0), (Phys{0, 0, 0, 0}));
    EXPECT_EQ(Read(3), Image(3));
    EXPECT_EQ(Read(0, 1), Image(0, 1));
}

TEST_F(ReadBackPages, TheMovedModeLooksUpTheDeviceBlock) {
    Start("BBM RB: Move Read Blocks=1\nBBM RB: Read Chip Blocks From=100\nBBM RB: Total Read Blocks=50\n");
    EXPECT_EQ(h_->Translate(0), (Phys{100, 100, 100, 100}));
    // Device block 105 is bad on DUT 2, 107 on DUT 0; 5 and 3 are not in the window.
    EXPECT_EQ(h_->Translate(5), (Phys{105, 105, kNo, 105}));
    EXPECT_EQ(h_->Translate(7), (Phys{kNo, 107, 107, 107}));
    EXPECT_EQ(h_->Translate(3), (Phys{103, 103, 103, 103}));
    EXPECT_EQ(Read(5), nullptr);
    EXPECT_EQ(Read(3), Image(3));
    EXPECT_EQ(Read(49, 1), Image(49, 1));
    EXPECT_EQ(Read(50), nullptr);  // past the count
}

TEST_F(ReadBackPages, TheSameLocationModeReadsOnlyItsRange) {
    Start("BBM RB: Read Chip Blocks From=100\nBBM RB: Total Read Blocks=50\n");
    EXPECT_EQ(Read(99), nullptr);
    EXPECT_EQ(Read(100), Image(100));
    EXPECT_EQ(Read(149, 1), Image(149, 1));
    EXPECT_EQ(Read(150), nullptr);
    EXPECT_EQ(Read(105), nullptr);  // bad on DUT 2
    EXPECT_EQ(h_->Translate(100), (Phys{100, 100, 100, 100}));
}

TEST_F(ReadBackPages, PagesOutsideTheWindowRaise40) {
    Start("");
    win_ = h_->Window(10, 4);
    EXPECT_EQ(Read(12), win_.beg_data_p + size_t{2} * 2 * h_->Geo().PageBytes());
    for (uint32_t block : {9u, 14u}) {
        const auto e = Raised([&] { Read(block); });
        ASSERT_TRUE(e) << block;
        EXPECT_EQ(e->code, 40u);
    }
}

TEST_F(ReadBackPages, NoSocketIsEverFailed) {
    Start("");
    h_->ClearLog();
    std::vector<std::pair<uint32_t, uint8_t>> many = {{0, 0xF}};
    for (uint32_t b = 200; b < 240; ++b) many.push_back({b, 0x1});
    EXPECT_EQ(h_->PowerUp(many), 0);
    EXPECT_TRUE(h_->Reports().empty());
    EXPECT_FALSE(skipvar::LogMentions(*h_, "bad on"));
    EXPECT_FALSE(skipvar::LogMentions(*h_, "To many"));
}

// ------------------------------------------------------------------ mark

TEST(ReadBackMark, StyleAndLocationBuildTheDescription) {
    SchemeHarness h(bbmtest::ThisDevice(),
                    skipvar::Select(140) + "BBM RB: BB Mark Style=3\nBBM RB: BB Mark Location=0\n");
    BadBlockMgr& s = h.Build();
    ASSERT_EQ(s.HasSpecialBBmark(), 1);
    const uint16_t* d = s.GetSpecialBBmark();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d[0], 3u);
    for (uint32_t i = 1; i <= 64; ++i) EXPECT_EQ(d[i], 15u) << i;
    EXPECT_TRUE(skipvar::LogHas(h, "BB mark located at #0th of spare area, style is 0x3\n"));
    const size_t live = h.Host().memory().live_blocks().size();
    h.Destroy();
    EXPECT_EQ(h.Host().memory().live_blocks().size(), live - 1);
}

TEST(ReadBackMark, AMarkInsideTheSpare) {
    SchemeHarness h(bbmtest::ThisDevice(),
                    skipvar::Select(140) + "BBM RB: BB Mark Style=5\nBBM RB: BB Mark Location=63\n");
    BadBlockMgr& s = h.Build();
    const uint16_t* d = s.GetSpecialBBmark();
    ASSERT_NE(d, nullptr);
    for (uint32_t i = 0; i < 63; ++i) EXPECT_EQ(d[i], 0u) << i;
    EXPECT_EQ(d[63], 5u);
    EXPECT_EQ(d[64], 15u);
}

TEST(ReadBackMark, StandardMarkWithoutAStyle) {
    for (const char* settings : {"", "BBM RB: BB Mark Style=0\nBBM RB: BB Mark Location=3\n"}) {
        SchemeHarness h(bbmtest::ThisDevice(), skipvar::Select(140) + settings);
        BadBlockMgr& s = h.Build();
        EXPECT_EQ(s.HasSpecialBBmark(), 0);
        EXPECT_FALSE(skipvar::LogMentions(h, "BB mark located"));
    }
}

struct MarkRefusal {
    std::string settings;
    const char* text;
};

class ReadBackMarkRefused : public ::testing::TestWithParam<MarkRefusal> {};

TEST_P(ReadBackMarkRefused, Refusals) {
    SchemeHarness h(bbmtest::ThisDevice(), skipvar::Select(140) + GetParam().settings);
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadBackMarkRefused,
    ::testing::Values(MarkRefusal{"BBM RB: BB Mark Style=3\nBBM RB: BB Mark Location=64\n",
                                  "'BBM RB: BB Mark Location' has bad value"},
                      MarkRefusal{"BBM RB: BB Mark Style=3\n", "'BBM RB: BB Mark Location' missed"}));

TEST(ReadBackMark, AFailedHostAllocationIsRefused) {
    host::HostConfig cfg;
    cfg.memory.fail_from = 1;
    SchemeHarness h(bbmtest::ThisDevice(), cfg,
                    skipvar::Select(140) + "BBM RB: BB Mark Style=3\nBBM RB: BB Mark Location=1\n");
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->text, "No Enough memory allocated\n");
}

}  // namespace
