// The Qualcomm EFS schemes in the scheme-level harness: the code and
// file-system walks, the padding (left out, or placed as far as the file
// system's start allows), each member's checks with the host's answer, the
// file-system walk at the device end and the refusals.
#include <gtest/gtest.h>

#include <map>

#include "tests/bbm/schemes/partition/PartitionTestUtil.h"

namespace {

using namespace parttest;
using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;

// Each test writes the settings as text, lets the harness build a scheme from them and powers up
// with a list of bad blocks, then holds maps, selection calls, log lines and reports against
// values worked out by hand. Build has to come first: bad settings are refused there, and the
// first selection calls are made there. PowerUp then lays out code, padding and file system around
// the bad blocks, and Translate answers from that layout. Bad blocks carry a socket mask, bit 0
// for DUT 0, so 0x2 belongs to index 1 of a map.
constexpr uint32_t N = kNone;

std::string Efs(uint32_t id, uint32_t b, uint32_t i, uint32_t f) {
    return Select(id) + "EFS: Boot/Code Partition Size=" + std::to_string(b) +
           "\nEFS: Image Start block=" + std::to_string(i) + "\nEFS: Device Start block=" + std::to_string(f) + "\n";
}

// Both ends are included, so Run(7, 100) has 94 entries; a first above last gives an empty list.
// The loop needs a last below 0xFFFFFFFF, or x wraps and never passes it.
std::vector<uint32_t> Run(uint32_t first, uint32_t last) {
    std::vector<uint32_t> v;
    for (uint32_t x = first; x <= last; ++x) v.push_back(x);
    return v;
}
std::vector<uint32_t> Cat(std::initializer_list<std::vector<uint32_t>> parts) {
    std::vector<uint32_t> v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

// One expected map of DUT 1. The list needs one entry for each logical block from first to last, N
// where the block has no place: 4 to 122 takes 2 + 94 + 20 + 3 = 119 entries.
struct MapCase {
    const char* what;
    uint32_t id;
    uint32_t b, i, f;
    BadList bad;  // all on DUT 1
    uint32_t first, last;
    std::vector<uint32_t> dut1;
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.id << " " << c.what; }

class EfsMaps : public ::testing::TestWithParam<MapCase> {};

TEST_P(EfsMaps, Translate) {
    const MapCase& c = GetParam();
    SchemeHarness h(bbmtest::ThisDevice(), Efs(c.id, c.b, c.i, c.f));
    h.Build();
    ASSERT_EQ(h.PowerUp(c.bad), 0);
    EXPECT_EQ(Maps(h, c.first, c.last)[1], c.dut1);
}

// One bad block in the code and one in the file system, so each walk has a single skip: logical 4
// stays on 4, 5 moves to 6, and 99 ends on 100.
const BadList kBad5And131 = {{5, 0x2}, {131, 0x2}};
const std::vector<uint32_t> kFs = {130, 132, 133};  // logical 120..122

// In the last row five bad code blocks push logical 99 to 104. Padding 100 to 119 then starts at
// 105 and has to stop before the file system at 120, so 15 blocks are placed and logical 115 to
// 119 get N. Index and id in the test names keep rows with the same text apart.
INSTANTIATE_TEST_SUITE_P(
    Rows, EfsMaps,
    ::testing::Values(
        MapCase{"code and FS walks, padding out", 9, 100, 120, 130, kBad5And131, 4, 122,
                Cat({{4, 6}, Run(7, 100), std::vector<uint32_t>(20, N), kFs})},
        MapCase{"code and FS walks, padding out", 56, 100, 120, 130, kBad5And131, 4, 122,
                Cat({{4, 6}, Run(7, 100), std::vector<uint32_t>(20, N), kFs})},
        MapCase{"padding placed after the code", 43, 100, 120, 130, kBad5And131, 4, 122,
                Cat({{4, 6}, Run(7, 100), Run(101, 120), kFs})},
        MapCase{"padding up to the FS start only", 43, 100, 120, 120, {{50, 2}, {51, 2}, {52, 2}, {53, 2}, {54, 2}},
                98, 121, Cat({{103, 104}, Run(105, 119), std::vector<uint32_t>(5, N), {120, 121}})}),
    [](const ::testing::TestParamInfo<MapCase>& i) { return RowName(i.index, i.param.what) + "_" + std::to_string(i.param.id); });

TEST(EfsSelection, PaddingOutOfProgrammingAndUnplacedPaddingOutOfErase) {
    SchemeHarness h(bbmtest::ThisDevice(), Efs(43, 100, 120, 120));
    h.Build();
    EXPECT_EQ(Calls(h), Span(100, 119, false));  // no commit
    const size_t before = Calls(h).size();
    ASSERT_EQ(h.PowerUp({{50, 0x2}, {51, 0x2}, {52, 0x2}, {53, 0x2}, {54, 0x2}}), 0);
    // One copy is kept because Calls returns a new vector each time, and both iterators below must
    // come from the same one.
    const auto calls = Calls(h);
    // Fifteen of the twenty padding blocks fit below 120, so only the last five are switched off
    // in group 0.
    EXPECT_EQ(std::vector<std::string>(calls.begin() + before, calls.end()),
              (std::vector<std::string>{"g0 -115", "g0 -116", "g0 -117", "g0 -118", "g0 -119"}));
}

TEST(EfsDefaults, NoFileSystemBlockProgrammed) {
    for (uint32_t id : {9u, 56u, 43u}) {
        SchemeHarness h(bbmtest::ThisDevice(), Select(id));
        BadBlockMgr& m = h.Build();
        EXPECT_EQ(Calls(h), Span(900, 1022, false)) << id;
        ASSERT_EQ(h.PowerUp({{3, 0x1}}), 0) << id;
        ASSERT_EQ(m.NumBlocksProgGet(), 1004u) << id;
        EXPECT_EQ(h.Translate(899)[0], 900u) << id;
        // Everything from 900 up is padding; none of it reaches the file
        // system's start block.
        for (uint32_t l = 900; l < 1004; ++l) {
            for (uint32_t p : h.Translate(l)) EXPECT_TRUE(p == N || p < 1023) << id << " logical " << l;
        }
    }
}

struct CheckCase {
    const char* what;
    uint32_t id;
    uint32_t b, i, f;
    BadList bad;
    bool host_stops;
    // The texts number the sockets the other way round: mask 0x1 is DUT 4 and mask 0x8 is DUT 1.
    std::vector<std::string> lines;
    std::vector<uint8_t> masks;
    int result;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.id << " " << c.what; }

class EfsChecks : public ::testing::TestWithParam<CheckCase> {};

// The position 0 in rfind restricts the match to the start of the line. Other lines of the
// power-up are dropped, so the cases list just these four kinds.
bool Watched(const std::string& l) {
    for (const char* p : {"Device FS Start", "There are too many", "Reserved block", "Too many bad blocks in the FS"}) {
        if (l.rfind(p, 0) == 0) return true;
    }
    return false;
}

TEST_P(EfsChecks, ReportsAndResult) {
    const CheckCase& c = GetParam();
    host::HostConfig cfg;
    if (c.host_stops) cfg.miscompare.kind = host::MisCompareConfig::kStop;
    Geometry g = bbmtest::ThisDevice();
    // 39 image blocks leave 39 - 25 = 14 for the file system, which from device block 1010 exactly
    // reach 1023.
    g.img_blocks = 39;
    SchemeHarness h(g, cfg, Efs(c.id, c.b, c.i, c.f));
    h.Build();
    h.ClearLog();
    EXPECT_EQ(h.PowerUp(c.bad), c.result);
    std::vector<std::string> lines;
    for (const auto& l : h.Log()) {
        if (Watched(l)) lines.push_back(l);
    }
    EXPECT_EQ(lines, c.lines);
    std::vector<uint8_t> masks;
    for (const auto& r : h.Reports()) {
        EXPECT_EQ(r.op, 6u);
        masks.push_back(r.mask);
    }
    EXPECT_EQ(masks, c.masks);
}

BadList Many(uint32_t first, uint32_t n, uint8_t mask) {
    BadList v;
    for (uint32_t k = 0; k < n; ++k) v.push_back({first + k, mask});
    return v;
}

// Code of 20 blocks and a file system at 30 leave 10 blocks of room, so 11 bad blocks are one too
// many and 10 still pass. Id 9 counts those up to the start only, id 56 also counts those past it.
INSTANTIATE_TEST_SUITE_P(
    Rows, EfsChecks,
    ::testing::Values(
        CheckCase{"FS start bad: only its line", 9, 20, 25, 30, {{30, 0x1}}, false,
                  {"Device FS Start block is bad on DUT 4."}, {0x1}, 0},
        CheckCase{"FS start bad passes without that check", 43, 20, 25, 30, {{30, 0x1}}, false, {}, {}, 0},
        CheckCase{"bad blocks up to the FS start over the padding", 9, 20, 25, 30, Many(2, 11, 0x2), false,
                  {"There are too many bad blocks before the FS start on the device need:10 blocks of padding on "
                   "DUT3 \n"},
                  {0x2}, 0},
        CheckCase{"bad blocks past the FS start not counted", 9, 20, 25, 30, Many(31, 11, 0x2), false, {}, {}, 0},
        CheckCase{"6280 counts every bad block", 56, 20, 25, 30, Many(31, 11, 0x4), false,
                  {"Reserved block array too small, need:11 blocks on DUT2 \n"}, {0x4}, 0},
        CheckCase{"6280 within the padding", 56, 20, 25, 30, Many(31, 10, 0x4), false, {}, {}, 0},
        CheckCase{"host stops: every socket reported", 9, 20, 25, 30, {{30, 0x1}, {30, 0x8}}, true,
                  {"Device FS Start block is bad on DUT 4.", "Device FS Start block is bad on DUT 1."}, {0x1, 0x8}, 1},
        // 14 file-system blocks from 1010 with one bad: the last has none.
        CheckCase{"FS walk at the device end", 43, 20, 25, 1010, {{1012, 0x2}}, false,
                  {"Too many bad blocks in the FS partition on DUT3 \n"}, {0x2}, 0}),
    [](const ::testing::TestParamInfo<CheckCase>& i) { return RowName(i.index, i.param.what) + "_" + std::to_string(i.param.id); });

// On DUT 1 block 1012 is skipped, so logical 27 goes to 1013 and 37 to 1023, which leaves none for
// 38. DUT 0 has no bad block and still reaches 1023 with 38.
TEST(EfsFallback, OnlyPaddingFallsBackOnTheLastPaddingEntry) {
    Geometry g = bbmtest::ThisDevice();
    g.img_blocks = 39;
    SchemeHarness h(g, Efs(43, 20, 25, 1010));
    h.Build();
    ASSERT_EQ(h.PowerUp({{1012, 0x2}}), 0);
    EXPECT_EQ(h.Translate(24)[1], 24u);
    EXPECT_EQ(h.Translate(37)[1], 1023u);
    EXPECT_EQ(h.Translate(38)[1], N);  // not logical 24's block
    EXPECT_EQ(h.Translate(38)[0], 1023u);
}

TEST(EfsStop, MapsNotRebuiltWhenTheHostStops) {
    host::HostConfig cfg;
    cfg.miscompare.kind = host::MisCompareConfig::kStop;
    SchemeHarness h(bbmtest::ThisDevice(), cfg, Efs(9, 20, 25, 30));
    h.Build();
    ASSERT_EQ(h.PowerUp({}), 0);
    EXPECT_EQ(h.Translate(5)[0], 5u);
    // Block 30 is the file-system start, and with the host set to stop this ends the power-up with
    // 1. A rebuilt walk would skip block 3 and put logical 5 on 6.
    EXPECT_EQ(h.PowerUp({{3, 0x2}, {30, 0x2}}), 1);
    EXPECT_EQ(h.Translate(5)[1], 5u);  // the walk of the power-up before
}

struct RefusalCase {
    const char* what;
    uint32_t id;
    uint32_t b, i, f;
    std::string text;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.id << " " << c.what; }

class EfsRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(EfsRefusals, RefusedAtInitialize) {
    const RefusalCase& c = GetParam();
    SchemeHarness h(bbmtest::ThisDevice(), Efs(c.id, c.b, c.i, c.f));
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, c.text);
}

// Each row misses its limit by one: 119 against 120, or 121 against 120. Equal starts are accepted
// for id 43, as its map row with 120 and 120 shows.
INSTANTIATE_TEST_SUITE_P(
    Rows, EfsRefusals,
    ::testing::Values(RefusalCase{"FS device start below image start", 9, 100, 120, 119,
                                  "Device FS start is less than the Image FS start."},
                      RefusalCase{"code past the image start", 9, 121, 120, 130,
                                  "EFS: Boot/Code Partition Size exceeds the Image Start block."},
                      RefusalCase{"code past the image start", 56, 121, 120, 130,
                                  "EFS: Boot/Code Partition Size exceeds the Image Start block."},
                      RefusalCase{"code past the image start", 43, 121, 120, 130,
                                  "EFS: Boot/Code Partition Size exceeds the Image Start block."}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return RowName(i.index, i.param.what) + "_" + std::to_string(i.param.id); });

}  // namespace
