// The v2.1 QMP schemes (115, 266) and the NComputing L300 (182) in the
// scheme-level harness: selection with a data offset, maps per socket,
// refusals and mark descriptions.
#include <gtest/gtest.h>

#include <map>

#include "bbm/schemes/partition/QmpV21Scheme.h"
#include "tests/bbm/BbmTestUtil.h"
#include "tests/bbm/schemes/partition/PartitionTestUtil.h"

namespace {

using namespace parttest;
using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;

// "QMP Max Partitions" = parts, numbered from 0, the offset in blocks of
// the geometry (or in bytes when `bytes` is set).
std::string V21(const std::vector<Part>& parts, uint64_t offset, const Geometry& g = Small(), bool bytes = false) {
    std::string s = "QMP Max Partitions=" + std::to_string(parts.size()) + "\n";
    // g has to be the geometry the harness is built with, or the offset does not come out at the
    // intended number of blocks. Setting bytes passes the number through unmultiplied, which is
    // how a row reaches an offset of half a block.
    s += "QMP Data Offset=" + std::to_string(bytes ? offset : offset * g.BlockBytes()) + "\n";
    for (size_t j = 0; j < parts.size(); ++j) {
        // An unused partition is written out like the others, with kNone as its Start and End, so
        // each number below the count has all three settings.
        const std::string b = "QMP Partition " + std::to_string(j) + " ";
        s += b + "Start=" + std::to_string(parts[j].start) + "\n" + b + "End=" + std::to_string(parts[j].end) + "\n" +
             b + "Length=" + std::to_string(parts[j].length) + "\n";
    }
    return s;
}

// With stop set, the host answers a reported miscompare by stopping; otherwise the harness's
// default answer stays in place.
host::HostConfig Answering(bool stop) {
    host::HostConfig cfg;
    if (stop) cfg.miscompare.kind = host::MisCompareConfig::kStop;
    return cfg;
}

// ---- selection ----

struct SelCase {
    const char* what;
    std::vector<Part> parts;
    uint32_t off;
    std::vector<std::pair<uint32_t, uint32_t>> out;  // ascending runs taken out after the offset's blocks
};

class V21Selection : public ::testing::TestWithParam<SelCase> {};

TEST_P(V21Selection, OffsetBlocksThenEveryBlockWithoutDataAscendingOneCommit) {
    const SelCase& c = GetParam();
    // The three schemes share one selection rule, so each row runs against all of them.
    for (uint32_t id : {115u, 266u, 182u}) {
        SchemeHarness h(Small(), Select(id) + V21(c.parts, c.off));
        h.Build();
        std::vector<std::string> want;
        // Without this guard an offset of 0 would wrap c.off - 1 round to the largest uint32_t.
        if (c.off > 0) Append(want, Span(0, c.off - 1, false));
        // These runs cover image blocks from 0 on, so with an offset the first blocks are taken
        // out a second time.
        for (const auto& r : c.out) Append(want, Span(r.first, r.second, false));
        want.push_back("C");
        EXPECT_EQ(Calls(h), want) << id;
    }
}

// Numbers are image blocks, which is the device block plus the offset. TwoParts holds data on
// device blocks 0 to 7 and 10 to 89. With an offset of 2 that is image blocks 2 to 9 and 12 to 91,
// which leaves 0 and 1, 10 and 11, and 92 to 127 without data.
INSTANTIATE_TEST_SUITE_P(
    Cases, V21Selection,
    ::testing::Values(SelCase{"no offset", TwoParts(), 0, {{8, 9}, {90, 127}}},
                      SelCase{"two blocks of offset", TwoParts(), 2, {{0, 1}, {10, 11}, {92, 127}}},
                      // A partition not in use keeps nothing, whatever its Length.
                      SelCase{"unused partition with a length", {{0, 9, 8}, {kNone, kNone, 50}, {20, 29, 5}}, 0,
                              {{8, 19}, {25, 127}}}),
    [](const ::testing::TestParamInfo<SelCase>& i) { return RowName(i.index, i.param.what); });

// ---- maps and reports ----

struct MapCase {
    const char* what;
    uint32_t id;
    std::vector<Part> parts;
    uint32_t off;
    BadList bad;
    bool host_stops;
    // Logical blocks that are not listed here are not compared, so a row names the ones around its
    // bad blocks and partition borders.
    std::map<uint32_t, std::array<uint32_t, 4>> entries;  // logical -> DUT 0..3
    std::vector<std::string> lines;                       // partition and block-7 lines
    std::vector<uint8_t> masks;                           // failure reports, operation 6
    // What PowerUp returns: 1 in the rows where the host ends the run, 0 where it goes on.
    int result;
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.id << " " << c.what; }

class V21Maps : public ::testing::TestWithParam<MapCase> {};

TEST_P(V21Maps, EntriesReportsAndResult) {
    const MapCase& c = GetParam();
    SchemeHarness h(Small(), Answering(c.host_stops), Select(c.id) + V21(c.parts, c.off));
    h.Build();
    // Drops what Build logged, so the lines compared below come from power-up alone.
    h.ClearLog();
    // The bad blocks enter here, and the translations below depend on them, so this call has to
    // come first.
    EXPECT_EQ(h.PowerUp(c.bad), c.result);
    for (const auto& e : c.entries) EXPECT_EQ(h.Translate(e.first), e.second) << "logical " << e.first;
    std::vector<std::string> lines;
    // Keeps just the two kinds of line that the rows list, in the order in which they were logged.
    for (const auto& l : h.Log()) {
        if (l.rfind("Not enough blocks", 0) == 0 || l.rfind("Block#7", 0) == 0) lines.push_back(l);
    }
    EXPECT_EQ(lines, c.lines);
    std::vector<uint8_t> masks;
    // The masks are compared in report order, so a socket reported twice has to appear twice in
    // the row.
    for (const auto& r : h.Reports()) {
        EXPECT_EQ(r.op, 6u);
        masks.push_back(r.mask);
    }
    EXPECT_EQ(masks, c.masks);
}

std::array<uint32_t, 4> All(uint32_t b) { return {b, b, b, b}; }
constexpr std::array<uint32_t, 4> kNoBlock = {NO_BLOCK, NO_BLOCK, NO_BLOCK, NO_BLOCK};

// Partition 0 is all data, so block 7 is its last data block and has no reserve behind it. The two
// used partitions after it are why the block 7 line comes twice.
std::vector<Part> ThreeUsed() { return {{0, 7, 8}, {8, 19, 10}, {20, 39, 10}}; }

// An image block is looked up as image block less offset, then moved past the bad blocks from its
// partition's Start on. With offset 2, image block 13 is data block 11; that block is bad on DUT
// 1, which gets 12. Block 5 bad on DUT 2 moves image blocks 7 to 9 there, but not block 12, since
// partition 1 counts afresh. The log numbers sockets from the other end: mask 0x1 is DUT4 and 0x8
// is DUT1.
INSTANTIATE_TEST_SUITE_P(
    Cases, V21Maps,
    ::testing::Values(
        MapCase{"no offset: identity", 115, TwoParts(), 0, {}, false,
                {{0, All(0)}, {7, All(7)}, {10, All(10)}, {99, All(99)}, {100, kNoBlock}}, {}, {}, 0},
        MapCase{"offset 2: image 2 on 0, 9 on 7, 12 on 10", 115, TwoParts(), 2, {}, false,
                {{0, kNoBlock}, {1, kNoBlock}, {2, All(0)}, {9, All(7)}, {10, kNoBlock}, {11, kNoBlock},
                 {12, All(10)}, {91, All(89)}},
                {}, {}, 0},
        MapCase{"offset 2, bad block 11 on DUT 1 shifts only from Start on", 266, TwoParts(), 2, {{11, 0x2}, {5, 0x4}},
                false,
                {{6, {4, 4, 4, 4}}, {7, {5, 5, 6, 5}}, {9, {7, 7, 8, 7}}, {12, {10, 10, 10, 10}},
                 {13, {11, 12, 11, 11}}, {91, {89, 90, 89, 89}}},
                {}, {}, 0},
        // With every socket failed the host has no socket left and stops.
        MapCase{"a Length over its Size fails every socket", 115, {{0, 9, 12}}, 0, {}, false,
                {{9, All(9)}, {10, kNoBlock}},
                {"Not enough blocks in partition 0 on DUT4 \n", "Not enough blocks in partition 0 on DUT3 \n",
                 "Not enough blocks in partition 0 on DUT2 \n", "Not enough blocks in partition 0 on DUT1 \n"},
                {0x1, 0x2, 0x4, 0x8}, 1},
        MapCase{"reserve exceeded, host stops after every socket", 115, TwoParts(), 0,
                {{2, 0x5}, {3, 0x5}, {4, 0x5}}, true, {{7, {NO_BLOCK, 7, NO_BLOCK, 7}}},
                {"Not enough blocks in partition 0 on DUT4 \n", "Not enough blocks in partition 0 on DUT2 \n"},
                {0x1, 0x4}, 1},
        MapCase{"182: partition 0 block for block, a bad one has no block", 182, {{0, 7, 8}, {8, 99, 80}}, 0,
                {{3, 0x4}}, false,
                {{2, All(2)}, {3, {3, 3, NO_BLOCK, 3}}, {4, All(4)}, {7, All(7)}, {8, All(8)}}, {}, {}, 0},
        MapCase{"182: block 7 bad, once per used partition after 0", 182, ThreeUsed(), 0, {{7, 0x1}}, false,
                {{7, {NO_BLOCK, 7, 7, 7}}, {8, All(8)}},
                {"Block#7 is bad on DUT4 \n", "Block#7 is bad on DUT4 \n"}, {0x1, 0x1}, 0},
        MapCase{"182: block 7 bad, host stops", 182, ThreeUsed(), 0, {{7, 0x8}}, true, {{8, All(8)}},
                {"Block#7 is bad on DUT1 \n", "Block#7 is bad on DUT1 \n"}, {0x8, 0x8}, 1},
        // The other sockets are mapped one to one; only the bad block's DUT
        // misses it, and only partition 0's offset blocks have none.
        MapCase{"182: offset 1 in partition 0 and after", 182, {{0, 7, 6}, {8, 99, 80}}, 1, {{9, 0x2}}, false,
                {{0, kNoBlock}, {1, All(0)}, {7, All(6)}, {8, kNoBlock}, {9, {8, 8, 8, 8}}, {10, {9, 10, 9, 9}}},
                {}, {}, 0},
        // A bad block below a partition's Start (here in partition 0's
        // tail) does not move that partition's data off its first block.
        MapCase{"182: a bad block below Start shifts nothing", 182, {{0, 7, 5}, {8, 99, 80}}, 2, {{6, 0x2}}, false,
                {{7, All(5)}, {8, kNoBlock}, {9, kNoBlock}, {10, All(8)}, {11, All(9)}}, {}, {}, 0},
        // The unsigned count check passes a Length over its Size; the data
        // without a block still fails every socket.
        MapCase{"182: a Length over its Size fails every socket", 182, {{0, 7, 8}, {8, 9, 12}}, 0, {}, false,
                {{9, All(9)}, {10, kNoBlock}},
                {"Not enough blocks in partition 1 on DUT4 \n", "Not enough blocks in partition 1 on DUT3 \n",
                 "Not enough blocks in partition 1 on DUT2 \n", "Not enough blocks in partition 1 on DUT1 \n"},
                {0x1, 0x2, 0x4, 0x8}, 1},
        // Data never lands on the next partition's blocks, and data left
        // without a block fails the socket though its count fits.
        MapCase{"walk limited by the next partition's Start", 115, {{0, 9, 8}, {8, 99, 80}}, 0, {{2, 0x1}}, false,
                {{6, {7, 6, 6, 6}}, {7, {NO_BLOCK, 7, 7, 7}}, {8, All(8)}},
                {"Not enough blocks in partition 0 on DUT4 \n"}, {0x1}, 0},
        MapCase{"more partitions than a fixed table holds", 115,
                [] {
                    std::vector<Part> p;
                    // Partition j covers three blocks and keeps one in reserve. The last one,
                    // {117, 119, 2}, has data on 117 and 118, so with 118 bad on DUT 1 its second
                    // data block moves to 119.
                    for (uint32_t j = 0; j < 40; ++j) p.push_back({3 * j, 3 * j + 2, 2});
                    return p;
                }(),
                0, {{118, 0x2}}, false, {{117, All(117)}, {118, {118, 119, 118, 118}}}, {}, {}, 0}),
    [](const ::testing::TestParamInfo<MapCase>& i) { return RowName(i.index, i.param.what); });

// ---- refusals ----

struct RefuseCase {
    const char* what;
    uint32_t id;
    // Taken as it stands and not built by the test, so a row can leave a setting out or give a
    // count that does not fit its partitions.
    std::string settings;  // the whole v2.1 settings
    const char* text;
};

class V21Refusals : public ::testing::TestWithParam<RefuseCase> {};

TEST_P(V21Refusals, Raise553WithTheText) {
    const RefuseCase& c = GetParam();
    SchemeHarness h(Small(), Select(c.id) + c.settings);
    // The refusal has to come out of Build; the optional is empty when nothing was raised, and the
    // assertion below then ends the test before it is read.
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, c.text);
    // Nothing was deselected before the refusal.
    EXPECT_TRUE(Calls(h).empty());
}

// Swaps the number between the key and the end of its line and leaves the partition entries alone,
// so the count no longer matches them. s has to contain the key and a line end after it, as the
// text from V21 does.
std::string WithMax(const std::string& s, uint32_t max) {
    const std::string key = "QMP Max Partitions=";
    const size_t at = s.find(key);
    const size_t end = s.find('\n', at);
    return s.substr(0, at) + key + std::to_string(max) + s.substr(end);
}

// The device has 128 blocks, so a count of 129 is the first one refused and 128 is the first End
// past the device. The count is printed as a signed number, which turns 0xFFFFFFFF into -1. An
// offset has to fit the reserve of each partition: {0, 9, 8} leaves 2 blocks, too few for an
// offset of 3. {0, 9, 5} leaves 5 and passes, but {10, 99, 88} behind it leaves 2 and is named
// instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, V21Refusals,
    ::testing::Values(
        RefuseCase{"no partitions", 115, WithMax(V21(TwoParts(), 0), 0),
                   "Image Error: Number of Partitions set to 0."},
        RefuseCase{"more partitions than blocks", 266, WithMax(V21(TwoParts(), 0), 129),
                   "QMP Max Partitions 129 out of range."},
        RefuseCase{"more partitions than blocks, 182", 182, WithMax(V21(TwoParts(), 0), 0xFFFFFFFFu),
                   "QMP Max Partitions -1 out of range."},
        RefuseCase{"half a block of offset", 115, V21(TwoParts(), Small().BlockBytes() / 2, Small(), true),
                   "This algorithm only supports data beginning at a block offset."},
        RefuseCase{"offset over partition 0's reserve", 115, V21(TwoParts(), 3),
                   "QMP Data Offset exceeds the reserve of partition 0."},
        RefuseCase{"offset over partition 1's reserve", 182, V21({{0, 9, 5}, {10, 99, 88}}, 3),
                   "QMP Data Offset exceeds the reserve of partition 1."},
        RefuseCase{"End past the device", 115, V21({{0, 128, 8}}, 0), "Partition End Address exceeds device size."},
        RefuseCase{"BB Mark position on the end code", 115, V21(TwoParts(), 0) + "BB Mark position=63\n",
                   "Invalid setting for \"BB Mark position\""},
        RefuseCase{"missing setting", 115, "QMP Max Partitions=1\nQMP Data Offset=0\nQMP Partition 0 Start=0\n"
                                            "QMP Partition 0 End=9\n",
                   "Missing parameter: QMP Partition 0 Length"}),
    [](const ::testing::TestParamInfo<RefuseCase>& i) { return RowName(i.index, i.param.what); });

// ---- mark descriptions ----

struct MarkCase {
    const char* what;
    uint32_t id;
    uint8_t width;
    // Counted in device words, so the same page has half the number in a 16-bit row.
    uint32_t main_words, spare_words;
    std::string settings;
    std::map<uint32_t, uint16_t> codes;  // non-zero entries of the 64, the end code included
    // In a row with a text here the codes stay empty, since there is no description to compare.
    const char* refused;                 // null: built
};

class V21Marks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(V21Marks, Description) {
    const MarkCase& c = GetParam();
    Geometry g = Small();
    g.data_width = c.width;
    g.page_size = c.main_words;
    g.spare_size = c.spare_words;
    // V21 gets the changed g, because its offset is computed from the block size of the geometry
    // in use.
    SchemeHarness h(g, Select(c.id) + V21(TwoParts(), 0, g) + c.settings);
    if (c.refused != nullptr) {
        const auto e = Raised([&] { h.Build(); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->text, c.refused);
        return;
    }
    BadBlockMgr& m = h.Build();
    EXPECT_EQ(m.HasSpecialBBmark(), 1);
    // Asserted, not just expected, because the loop below reads 64 entries through the bare
    // pointer.
    ASSERT_EQ(dynamic_cast<QmpPartitionScheme&>(m).Mark().Entries(), 64u);
    const uint16_t* d = m.GetSpecialBBmark();
    // Entries missing from the row must be 0, so a stray mark fails the test as well as a missing
    // one.
    for (uint32_t i = 0; i < 64; ++i) {
        const auto it = c.codes.find(i);
        EXPECT_EQ(d[i], it != c.codes.end() ? it->second : 0) << "entry " << i;
    }
}

// Entry 63 holds the end code, so a mark can go no further than entry 62. On 16-bit devices 115
// and 266 take the position in bytes and halve it: 6 gives entry 3, 125 gives entry 62, and 126
// gives 63 and is refused. 182 takes it in words, so 6 is entry 6 and 63 is already refused.
INSTANTIATE_TEST_SUITE_P(
    Rows, V21Marks,
    ::testing::Values(
        MarkCase{"8-bit 512 page: byte 5 only", 115, 8, 512, 16, "", {{5, 3}, {63, 15}}, nullptr},
        MarkCase{"8-bit 512 page, position 0: bytes 5 and 0", 266, 8, 512, 16, "BB Mark position=0\n",
                 {{0, 3}, {5, 3}, {63, 15}}, nullptr},
        MarkCase{"8-bit 2048 page: byte 0", 115, 8, 2048, 64, "", {{0, 3}, {63, 15}}, nullptr},
        MarkCase{"8-bit position 62", 182, 8, 2048, 64, "BB Mark position=62\n", {{0, 3}, {62, 3}, {63, 15}}, nullptr},
        MarkCase{"16-bit position 6, bytes: entry 3", 115, 16, 1024, 32, "BB Mark position=6\n",
                 {{0, 1}, {3, 1}, {63, 15}}, nullptr},
        MarkCase{"16-bit position 6, bytes: entry 3 (266)", 266, 16, 1024, 32, "BB Mark position=6\n",
                 {{0, 1}, {3, 1}, {63, 15}}, nullptr},
        MarkCase{"16-bit position 6, words: entry 6", 182, 16, 1024, 32, "BB Mark position=6\n",
                 {{0, 1}, {6, 1}, {63, 15}}, nullptr},
        MarkCase{"16-bit 256 words has no byte-5 default", 115, 16, 256, 8, "", {{0, 1}, {63, 15}}, nullptr},
        MarkCase{"16-bit bytes 126 reach the end code", 115, 16, 1024, 32, "BB Mark position=126\n", {},
                 "Invalid setting for \"BB Mark position\""},
        MarkCase{"16-bit bytes 125 fit", 115, 16, 1024, 32, "BB Mark position=125\n", {{0, 1}, {62, 1}, {63, 15}},
                 nullptr},
        MarkCase{"16-bit words 63 reach the end code", 182, 16, 1024, 32, "BB Mark position=63\n", {},
                 "Invalid setting for \"BB Mark position\""}),
    [](const ::testing::TestParamInfo<MarkCase>& i) { return RowName(i.index, i.param.what); });

// 266 builds the v2.1 class itself, and a second Initialize keeps its table.
TEST(V21Scheme, EnhanceBuildsTheV21ClassAndReinitializes) {
    SchemeHarness h(Small(), Select(266) + V21(TwoParts(), 2));
    BadBlockMgr& m = h.Build();
    // The pointer form gives null for another class, and the assertion below stops the test before
    // it is used.
    auto* v21 = dynamic_cast<QmpV21Scheme*>(&m);
    ASSERT_NE(v21, nullptr);
    EXPECT_STREQ(m.SchemeFile(), "..\\BBMgr_QualcommMPF_21");
    EXPECT_EQ(v21->OffsetBlocks(), 2u);
    ASSERT_EQ(v21->PartitionCount(), 2u);
    EXPECT_EQ(v21->Partition(1).start, 10u);
    // The checks after this would fail if a second run emptied the partition table or added the
    // partitions again.
    m.Initialize();
    EXPECT_EQ(v21->Partition(1).length, 80u);
    ASSERT_EQ(h.PowerUp({}), 0);
    // Image block 12 less the two offset blocks is device block 10, the Start of partition 1.
    EXPECT_EQ(h.Translate(12), All(10));
}

}  // namespace
