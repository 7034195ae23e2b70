// The i.MX25 member in the scheme-level harness: the top four logical blocks
// of the table partition on the four highest good blocks (never below its
// Start), its selection, its pages (blank after page 0, the second sector's
// parity only where the map reaches it), its read-back and its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>

#include "bbm/tables/ImxNfcTablePage.h"
#include "platform/ose/shell.h"
#include "tests/bbm/schemes/partition/PartitionTestUtil.h"

namespace {

using namespace parttest;
using bbm::ImxNfcTablePage;
using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;

// Each Part reads start, end, length. Blocks 0..9 carry 8 data blocks; 120..127 is the last used
// partition and so the table partition. On this 128-block geometry it has to end at 127, and its
// top four logical blocks are 124..127.
const std::vector<Part> kTwo = {{0, 9, 8}, {120, 127, 4}};
// Marks a logical block that has no physical block; the one-letter name keeps the expected maps in
// columns.
constexpr uint32_t N = kNone;

// Flushes first so that lines still queued are counted, then compares whole lines. A blank at the
// end of a message therefore has to be in the expected text too.
int DebugCount(const std::string& text) {
    ose::debug_flush();
    const auto lines = ose::debug_lines();
    return static_cast<int>(
        std::count_if(lines.begin(), lines.end(), [&text](const ose::DebugLine& l) { return l.text == text; }));
}

struct TopCase {
    const char* what;
    // Pairs of block and socket mask: {126, 1} makes block 126 bad on DUT 0 only.
    BadList bad;
    std::vector<uint32_t> map;  // DUT 0, logical 120..127
    // Each line must appear exactly once; an empty list checks nothing about the debug output.
    std::vector<std::string> debug;
    // Address and data of each report, in the order posted; an empty list requires that none is
    // posted.
    std::vector<std::array<uint32_t, 2>> reports;
};

class Imx25Placement : public ::testing::TestWithParam<TopCase> {};

TEST_P(Imx25Placement, TopFourOnTheHighestGoodBlocks) {
    const TopCase& c = GetParam();
    SchemeHarness h(Small(), Select(252) + Table(kTwo));
    h.Build();
    // Drops what Build wrote, so the counts below cover the power-up alone.
    ose::debug_clear();
    // Zero is expected even with five bad blocks: the shortage is reported but does not stop this
    // power-up.
    EXPECT_EQ(h.PowerUp(c.bad), 0);
    EXPECT_EQ(Maps(h, 120, 127)[0], c.map);
    for (const auto& l : c.debug) EXPECT_EQ(DebugCount(l), 1) << l;
    std::vector<std::array<uint32_t, 2>> got;
    for (const auto& r : h.Reports()) got.push_back({r.address, r.data});
    EXPECT_EQ(got, c.reports);
    // Nothing maps below the table partition's Start.
    for (uint32_t l = 120; l < 128; ++l) EXPECT_TRUE(h.Translate(l)[0] >= 120) << l;
}

// Good blocks are handed out from the top, first to logical 127, then 126, 125 and 124. With 126
// and 127 bad these get 125, 124, 123 and 122; data blocks 120 and 121 stay, while 122 and 123
// lose theirs. With 123..127 bad only 120..122 are left, so 127, 126 and 125 get 122, 121 and 120
// and nothing remains for 124 or the data. The 5 in the second report equals the number of bad
// blocks.
INSTANTIATE_TEST_SUITE_P(
    Cases, Imx25Placement,
    ::testing::Values(
        TopCase{"no_bad", {}, {120, 121, 122, 123, 124, 125, 126, 127}, {}, {}},
        TopCase{"two_top_bad",
                {{126, 1}, {127, 1}},
                {120, 121, N, N, 122, 123, 124, 125},
                {"Mapped socket: 4  BB/PP-table 127 blocks to: 125 ", "Mapped socket: 4  BB/PP-table 126 blocks to: 124 ",
                 "Mapped socket: 4  BB/PP-table 125 blocks to: 123 ", "Mapped socket: 4  BB/PP-table 124 blocks to: 122 "},
                {}},
        TopCase{"five_top_bad",
                {{123, 1}, {124, 1}, {125, 1}, {126, 1}, {127, 1}},
                {N, N, N, N, N, 120, 121, 122},
                {},
                {{0, 1}, {5, 0x4444}}}),
    [](const ::testing::TestParamInfo<TopCase>& i) { return std::string(i.param.what); });

// Same bad blocks as the five_top_bad case, but checked in the harness log instead of the debug
// lines. The text counts partitions from 0, so part 1 is 120..127, and it prints DUT 0 as DUT4.
TEST(Imx25Placement, FiveTopBadReportsOnce) {
    SchemeHarness h(Small(), Select(252) + Table(kTwo));
    h.Build();
    h.ClearLog();
    EXPECT_EQ(h.PowerUp({{123, 1}, {124, 1}, {125, 1}, {126, 1}, {127, 1}}), 0);
    const auto& log = h.Log();
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string("Too many bad (5) blocks in part 1 on DUT4")), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string("Not enough blocks in part 1 on DUT4 \n")), 1);
}

// The data partitions are selected by their Length: 8 blocks from 0 and 5 blocks from 20. The
// table partition has Length 0 here and still gets its top four, from 127 downwards, so its Length
// does not decide that selection. One commit closes the whole sequence.
TEST(Imx25Selection, DataOfTheFirstPartitionsAndTheTopFour) {
    SchemeHarness h(Small(), Select(252) + Table({{0, 9, 8}, {20, 29, 5}, {116, 127, 0}}));
    h.Build();
    std::vector<std::string> want = Span(0, 127, false);
    Append(want, Span(0, 7, true));
    Append(want, Span(20, 24, true));
    Append(want, {"+127", "+126", "+125", "+124", "C"});
    EXPECT_EQ(Calls(h), want);
    EXPECT_EQ(h.Scheme()->GetNumBlocksPreProg(), 0);
}

struct Served {
    BadBlockMgr::DATA_MODE_E mode;
    // One page pointer per socket; the gang checks below look at the first one only.
    std::array<uint8_t*, 4> ptr;
};

// The mode and pointers start as gang and null, so a pointer that PageDataGet does not set is seen
// as null. The window spans the whole device.
Served Get(SchemeHarness& h, uint32_t block, uint32_t page) {
    ImagePageInfo w = h.Window(0, h.Geo().dev_blocks);
    Served out{BadBlockMgr::DATA_MODE_GANG, {nullptr, nullptr, nullptr, nullptr}};
    h.Scheme()->PageDataGet(block, page, out.mode, out.ptr.data(), w);
    return out;
}

TEST(Imx25Pages, PagesAfterTheFirstOfTheTableBlocksAreBlank) {
    Geometry g = Small();
    SchemeHarness h(g, Select(252) + Table(kTwo));
    h.Build();
    h.LoadPatternImage();
    // A bad block gives the table a map entry, so the blank pages checked below are not blank
    // merely for want of bad blocks.
    EXPECT_EQ(h.PowerUp({{5, 0x1}}), 0);
    for (uint32_t b : {126u, 127u}) {
        for (uint32_t p : {1u, 3u}) {
            const Served s = Get(h, b, p);
            EXPECT_EQ(s.mode, BadBlockMgr::DATA_MODE_GANG);
            // Stops the test before 2112 bytes (2048 main and 64 spare) are read through a null
            // pointer.
            ASSERT_NE(s.ptr[0], nullptr);
            EXPECT_EQ(std::vector<uint8_t>(s.ptr[0], s.ptr[0] + 2112), std::vector<uint8_t>(2112, 0xFF)) << b << " " << p;
        }
    }
    // Below the table blocks the image's page goes out.
    const Served data = Get(h, 125, 1);
    // Block 125 is among the four blocks placed from the top, yet its page comes from the image:
    // placement and table content cover different blocks.
    ASSERT_NE(data.ptr[0], nullptr);
    EXPECT_NE(std::vector<uint8_t>(data.ptr[0], data.ptr[0] + 2112), std::vector<uint8_t>(2112, 0xFF));
}

struct SecondCase {
    uint32_t blocks;
    uint32_t bad;
    // True where bytes 1040..1055 must hold something other than 0xFF.
    bool coded;
};

class Imx25SecondSector : public ::testing::TestWithParam<SecondCase> {};

// The map takes two bits per block, so its first 512 bytes cover blocks 0..2047 and the second
// 512, from byte 528, cover 2048..4095. A 2048-block device never reaches the second part.
TEST_P(Imx25SecondSector, ParityOnlyWhereTheMapReachesIt) {
    const SecondCase& c = GetParam();
    Geometry g = Small();
    g.dev_blocks = g.img_blocks = c.blocks;
    // The table partition is always the last eight blocks, so its end follows the device size:
    // 2040..2047 or 4088..4095.
    SchemeHarness h(g, host::HostConfig{}, Select(252) + Table({{0, 9, 8}, {c.blocks - 8, c.blocks - 1, 4}}));
    h.Build();
    h.LoadPatternImage();
    EXPECT_EQ(h.PowerUp({{c.bad, 0x1}}), 0);
    const Served s = Get(h, c.blocks - 1, 0);
    // Set mode means a page per socket, needed because each device has its own bad blocks.
    ASSERT_EQ(s.mode, BadBlockMgr::DATA_MODE_SET);
    ASSERT_NE(s.ptr[0], nullptr);
    const uint8_t* p = s.ptr[0];
    std::vector<uint8_t> want(2112);
    const uint32_t bad[1] = {c.bad};
    ImxNfcTablePage::Build(want.data(), 2112, ImxNfcTablePage::Copy::kMain, bad, 1, false, c.coded);
    EXPECT_EQ(std::vector<uint8_t>(p, p + 2112), want);
    // The 16 bytes right behind the second map part (528 + 512 = 1040). Checking them against 0xFF
    // directly keeps the test from resting on Build alone.
    const std::vector<uint8_t> tail(p + 1040, p + 1056);
    EXPECT_EQ(tail == std::vector<uint8_t>(16, 0xFF), !c.coded);
}

// The bad blocks sit on both sides of the boundary: 2047 is the last pair of byte 511, 2048 the
// first pair of byte 528.
INSTANTIATE_TEST_SUITE_P(Devices, Imx25SecondSector,
                         ::testing::Values(SecondCase{2048, 2047, false}, SecondCase{4096, 2048, true}),
                         [](const ::testing::TestParamInfo<SecondCase>& i) {
                             return "Blocks" + std::to_string(i.param.blocks);
                         });

TEST(Imx25ReadBack, OwnBlockSelectsTheBlockReadWhateverTheLevel) {
    SchemeHarness h(Small(), host::HostConfig{}, Select(252) + Table(kTwo) + "Debug Messages in Eventlog=0\n");
    h.Build();
    // Build has already made its selection calls; this count lets the ones made by the scan be cut
    // out later.
    const size_t before = Calls(h).size();
    std::vector<uint8_t> page(2112);
    // The page is handed over as block 126 and its own map names 126 as bad, which is the
    // condition under test.
    const uint32_t bad[2] = {7, 126};
    ImxNfcTablePage::Build(page.data(), 2112, ImxNfcTablePage::Copy::kMain, bad, 2, false, false);
    std::vector<uint8_t> words, blank(2 * 2112, 0x00);
    for (uint8_t b : page) {
        words.push_back(0x00);
        words.push_back(b);
    }
    // Every byte travels as the low half of a 16-bit word, high byte first, so an erased page is
    // 0x00 0xFF repeated, not 0xFF throughout.
    for (size_t i = 1; i < blank.size(); i += 2) blank[i] = 0xFF;
    BadBlockMgr& s = *h.Scheme();
    // Comes before the first page is analysed, the same order in which the scan runs at power-up.
    s.BB_InitialHandleBBMark();
    for (int i = 0; i < 4; ++i) {
        uint8_t* pages[4] = {i == 2 ? words.data() : blank.data(), blank.data(), blank.data(), blank.data()};
        // Index 2 is block 124 + 2 = 126; all four sockets get the table page there and a blank
        // page at the other indexes.
        for (int d = 1; d < 4; ++d) pages[d] = i == 2 ? words.data() : blank.data();
        ASSERT_EQ(s.BB_TableAnalyzeResult(i, pages), 1);
    }
    std::vector<uint8_t> info(128, 0);
    EXPECT_EQ(s.BB_GetBadBlockInfo(info.data()), 1);
    // One bit per socket: all four maps name block 7, giving 0xF.
    EXPECT_EQ(info[7], 0xFu);
    // The block the table was read from is not reported as bad, though its map names it.
    EXPECT_EQ(info[126], 0u);
    const auto calls = Calls(h);
    const std::vector<std::string> tail(calls.begin() + static_cast<long>(before), calls.end());
    EXPECT_EQ(tail.size(), 12u);  // erase, program, commit for each of the four sockets
    // The calls name 126, the block the table was found in, and not 127, the top of the partition.
    // They come even with the debug level at 0.
    EXPECT_EQ(std::vector<std::string>(tail.begin(), tail.begin() + 3), (std::vector<std::string>{"g0 +126", "+126", "C"}));
}

struct Refusal {
    const char* what;
    std::vector<Part> parts;
    std::string text;
};

class Imx25Refusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(Imx25Refusals, RefusedAtInitialize) {
    // The harness is built inside the lambda, so an error raised by its constructor or by Build is
    // caught alike.
    auto e = Raised([&] {
        SchemeHarness h(Small(), Select(252) + Table(GetParam().parts));
        h.Build();
    });
    // Ends the test if nothing was raised, before e is dereferenced.
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, GetParam().text);
}

// three_blocks ends at 127 but has no room for four table blocks, and it draws the same text as
// not_at_top. In the length case 0..9 holds ten blocks and 11 are asked for.
INSTANTIATE_TEST_SUITE_P(
    Cases, Imx25Refusals,
    ::testing::Values(Refusal{"three_blocks", {{0, 9, 8}, {125, 127, 2}}, "Table partition must end at block 127."},
                      Refusal{"not_at_top", {{0, 9, 8}, {100, 126, 2}}, "Table partition must end at block 127."},
                      Refusal{"length", {{0, 9, 11}, {120, 127, 2}}, "Partition length exceeds part size."},
                      Refusal{"none", {}, "No partition in use."}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.what); });

TEST(Imx25Marks, DefaultAndOperatorPositions) {
    struct M {
        uint32_t main;
        uint8_t width;
        std::string extra;
        // Expected entries by index; an index not listed must read 0.
        std::map<uint32_t, uint16_t> set;
    };
    // An operator offset adds an entry and leaves the default one in place. It counts bytes: on
    // the 16-bit device offset 10 lands in entry 10 / 2 = 5. The entries hold 3 on the 8-bit
    // devices and 1 on the 16-bit one.
    for (const M& m : {M{2048, 8, "", {{0, 3}}}, M{512, 8, "", {{5, 3}}}, M{512, 8, "Bad Block Marker Offset=7\n", {{5, 3}, {7, 3}}},
                       M{1024, 16, "Bad Block Marker Offset=10\n", {{0, 1}, {5, 1}}}}) {
        Geometry g = Small();
        g.page_size = m.main;
        // Keeps the 2048 to 64 ratio: 16 for a 512 page, and 32 words for a 1024-word page.
        g.spare_size = m.main / 32;
        g.data_width = m.width;
        SchemeHarness h(g, Select(252) + Table(kTwo) + m.extra);
        h.Build();
        const uint16_t* c = h.Scheme()->GetSpecialBBmark();
        for (uint32_t i = 0; i < 63; ++i) {
            const auto it = m.set.find(i);
            EXPECT_EQ(c[i], it == m.set.end() ? 0 : it->second) << m.main << " " << i;
        }
        // The last of the 64 entries is no position; it holds 15 in each of these cases.
        EXPECT_EQ(c[63], 15u);
    }
}

}  // namespace
