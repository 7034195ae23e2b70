// The QMP scheme with main-area marks (219) in the scheme-level harness:
// the pages and words the page check compares, what it collects per block,
// and the settings' ranges.
#include <gtest/gtest.h>

#include <vector>

#include "bbm/schemes/partition/BBMgr_QMPwithSpecialBBM.h"
#include "tests/bbm/BbmTestUtil.h"
#include "tests/bbm/schemes/partition/PartitionTestUtil.h"

namespace {

using namespace parttest;
using bbmtest::Geometry;
using bbmtest::SchemeHarness;

// One row: the data width and the raw settings text go in, and the other fields are what the
// scheme must answer. Entry i of marked belongs to entry i of masks, so a row needs both at the
// same length.
struct SettingsCase {
    const char* what;
    uint8_t width;
    std::string settings;
    uint32_t first, pages, position, bytes;
    std::vector<uint32_t> marked;  // mask words compared, in order
    std::vector<uint16_t> masks;   // their masks
};

// GoogleTest finds this by argument lookup and prints the row's name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.what; }

class SpBbmSettings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SpBbmSettings, PagesAndComparedWords) {
    const SettingsCase& c = GetParam();
    Geometry g = Small(64);
    g.data_width = c.width;
    // Sizes count device words, so 1024 + 32 words of 16 bits hold as many bytes as the 8-bit page
    // of 2048 + 64.
    if (c.width == 16) {
        g.page_size = 1024;
        g.spare_size = 32;
    }
    SchemeHarness h(g, Select(219) + Table(TwoParts()) + c.settings);
    auto& m = dynamic_cast<BBMgr_QMP_spBBM&>(h.Build());
    EXPECT_EQ(m.BB_QueryStyle(), BBMARK_PAGECHECK);
    EXPECT_EQ(m.FirstPage(), c.first);
    EXPECT_EQ(m.BB_MarkGetNumPages(3), static_cast<int>(c.pages));
    EXPECT_EQ(m.MainPosition(), c.position);
    EXPECT_EQ(m.MarkBytes(), c.bytes);

    const uint32_t words = g.page_size + g.spare_size;
    // Both buffers start with a value that no row expects, so a word of the main or spare area
    // that the scheme leaves unwritten shows up as a mismatch below.
    std::vector<uint16_t> expected(words, 0x1234), mask(words, 0x1234);
    int page = -1;
    // Asks for the last page of the check, which depends on both the first page and the count:
    // with pages 5 to 7, index 2 has to give page 7.
    m.BB_MarkQueryPage(static_cast<int>(c.pages) - 1, 3, page, expected.data(), mask.data());
    EXPECT_EQ(page, static_cast<int>(c.first + c.pages - 1));
    // A mask bit of 0 is compared, a 1 is left out. Three bytes from 16-bit word 10 on therefore
    // clear all of word 10 and the low byte of word 11, which gives 0x0000 and 0xFF00.
    std::vector<uint16_t> want(words, 0xFFFF);
    for (size_t i = 0; i < c.marked.size(); ++i) want[c.marked[i]] = c.masks[i];
    EXPECT_EQ(mask, want);
    EXPECT_EQ(expected, std::vector<uint16_t>(words, 0xFFFF));
}

// A setting out of range falls back to its default while the accepted ones stay. First page 4 with
// 60 pages ends at 64 and is taken; 61 pages would end at 65, so the count returns to 2 and page 4
// remains. Position 2047 with 2 bytes likewise keeps its position and falls back to 1 byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpBbmSettings,
    ::testing::Values(
        SettingsCase{"defaults, 8-bit: pages 0 and 1, byte 0", 8, "", 0, 2, 0, 1, {0}, {0xFF00}},
        SettingsCase{"defaults, 16-bit: word 0 whole", 16, "", 0, 2, 0, 2, {0}, {0x0000}},
        SettingsCase{"16-bit word 10, three bytes", 16, "BBM location in Main Area=10\nBBM bytes in Main Area=3\n", 0,
                     2, 10, 3, {10, 11}, {0x0000, 0xFF00}},
        SettingsCase{"8-bit bytes 100..103 of pages 5..7", 8,
                     "BBM location Page within Block=5\nBBM location Pages=3\nBBM location in Main Area=100\n"
                     "BBM bytes in Main Area=4\n",
                     5, 3, 100, 4, {100, 101, 102, 103}, {0xFF00, 0xFF00, 0xFF00, 0xFF00}},
        // The default two pages would run past the last page.
        SettingsCase{"last page: one page checked", 8, "BBM location Page within Block=63\n", 63, 1, 0, 1, {0}, {0xFF00}},
        SettingsCase{"page past the block ignored", 8, "BBM location Page within Block=64\n", 0, 2, 0, 1, {0}, {0xFF00}},
        SettingsCase{"pages up to the block's end", 8, "BBM location Page within Block=4\nBBM location Pages=60\n", 4,
                     60, 0, 1, {0}, {0xFF00}},
        SettingsCase{"pages past the block's end ignored", 8, "BBM location Page within Block=4\nBBM location Pages=61\n",
                     4, 2, 0, 1, {0}, {0xFF00}},
        SettingsCase{"no pages ignored", 8, "BBM location Pages=0\n", 0, 2, 0, 1, {0}, {0xFF00}},
        SettingsCase{"position on the page's end ignored", 8, "BBM location in Main Area=2048\n", 0, 2, 0, 1, {0},
                     {0xFF00}},
        SettingsCase{"16-bit position on the page's end ignored", 16, "BBM location in Main Area=1024\n", 0, 2, 0, 2,
                     {0}, {0x0000}},
        SettingsCase{"last byte of the main area", 8, "BBM location in Main Area=2047\nBBM bytes in Main Area=1\n", 0,
                     2, 2047, 1, {2047}, {0xFF00}},
        SettingsCase{"bytes past the main area ignored", 8, "BBM location in Main Area=2047\nBBM bytes in Main Area=2\n",
                     0, 2, 2047, 1, {2047}, {0xFF00}},
        SettingsCase{"no bytes ignored", 8, "BBM bytes in Main Area=0\n", 0, 2, 0, 1, {0}, {0xFF00}}),
    [](const ::testing::TestParamInfo<SettingsCase>& i) { return RowName(i.index, i.param.what); });

TEST(SpBbm, InitializePostsWhatTheScanChecks) {
    SchemeHarness h(Small(64), Select(219) + Table(TwoParts()));
    h.Build();
    // No BBM setting is given, so the numbers are the defaults: position 0, one byte, and pages 0
    // to 0 + 2 - 1 = 1.
    const std::vector<std::string> want = {
        "If use the BBM specified BBM detection, then:\n",
        "BB location in Main Area: #0(byte or word, depends on device, 0 based), takes #1 bytes\n",
        "In page #0 to #1, (0 based) of each block\n", "----------------------------------------------\n"};
    std::vector<std::string> got;
    // Other log lines are passed over, but the order and the number of the matching ones still
    // count.
    for (const auto& l : h.Log()) {
        if (l.rfind("If use", 0) == 0 || l.rfind("BB location", 0) == 0 || l.rfind("In page", 0) == 0 ||
            l.rfind("-----", 0) == 0)
            got.push_back(l);
    }
    EXPECT_EQ(got, want);
}

// Only the mark's words count; each page's DUTs add up per block, and a new
// scan starts from nothing.
TEST(SpBbm, CollectsTheDutsOfTheMarkWordsPerBlock) {
    Geometry g = Small(64);
    g.data_width = 16;
    g.page_size = 1024;
    g.spare_size = 32;
    SchemeHarness h(g, Select(219) + Table(TwoParts()) + "BBM location in Main Area=10\nBBM bytes in Main Area=3\n");
    auto& m = dynamic_cast<BBMgr_QMP_spBBM&>(h.Build());
    ASSERT_EQ(m.BB_InitialHandleBBMark(), 1);
    std::vector<uint16_t> results(1056, 0);
    results[9] = 0x1;   // outside the mark
    results[12] = 0x2;  // outside the mark
    // Three bytes from word 10 on end in word 11, so words 9 and 12 are the nearest neighbours and
    // must not reach the result.
    results[11] = 0x8;
    EXPECT_EQ(m.BB_MarkAnalyzePageResult(0, 5, results.data()), 0x8);
    results.assign(1056, 0);
    results[10] = 0x4 | 0x30;  // bits above the four DUTs are dropped
    EXPECT_EQ(m.BB_MarkAnalyzePageResult(1, 5, results.data()), 0x4);
    // The filler shows that blocks without a failure are written too, as 0.
    std::vector<uint8_t> info(128, 0xEE);
    ASSERT_EQ(m.BB_GetBadBlockInfo(info.data()), 1);
    std::vector<uint8_t> want(128, 0);
    // Page 0 gave 0x8 and page 1 gave 0x4, which are ORed into 0xC for block 5.
    want[5] = 0xC;
    EXPECT_EQ(info, want);
    m.BB_InitialHandleBBMark();
    ASSERT_EQ(m.BB_GetBadBlockInfo(info.data()), 1);
    EXPECT_EQ(info, std::vector<uint8_t>(128, 0));
}

}  // namespace
