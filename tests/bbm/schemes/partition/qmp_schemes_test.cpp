// The QMP partition schemes and their variants in the scheme-level harness:
// maps and reports per socket, the selection call log, the mark
// descriptions, the refusals and the page rules of 153 and 221.
#include <gtest/gtest.h>

#include <map>

#include "bbm/schemes/partition/BBMgr_HarmanMPF_V2.h"
#include "bbm/schemes/partition/BBMgr_NFC_ECC_Multiple_Partition.h"
#include "bbm/schemes/partition/QmpPartitionScheme.h"
#include "tests/bbm/BbmTestUtil.h"
#include "tests/bbm/schemes/partition/PartitionTestUtil.h"

namespace {

using namespace parttest;
using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;

// The schemes whose reserve text is checked below. An id added here is expected to print "DUT"
// unless it is also entered in the table of that test.
const std::vector<uint32_t> kAll = {26, 190, 217, 105, 136, 231, 153, 221, 116, 114, 129};

host::HostConfig Answering(bool stop) {
    host::HostConfig cfg;
    if (stop) cfg.miscompare.kind = host::MisCompareConfig::kStop;
    return cfg;
}

// Both ends are included, and first above last gives an empty list. last has to stay below the
// largest uint32_t, or b <= last would hold for ever.
std::vector<uint32_t> Identity(uint32_t first, uint32_t last) {
    std::vector<uint32_t> v;
    for (uint32_t b = first; b <= last; ++b) v.push_back(b);
    return v;
}

// ---- maps, reports and results ----

struct MapCase {
    const char* what;
    uint32_t id;
    std::vector<Part> parts;
    BadList bad;
    bool host_stops;
    uint32_t first, last;                                    // logical blocks compared
    // A list has to cover first to last completely, since it is compared with the whole map of
    // that DUT.
    std::map<int, std::vector<uint32_t>> maps;               // DUT -> map of first..last; others identity
    std::vector<std::string> lines;                          // event-log lines of the reserve check
    std::vector<uint8_t> masks;                              // failure reports (operation 6, address 0, data 1)
    int result;
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.id << " " << c.what; }

class QmpMaps : public ::testing::TestWithParam<MapCase> {};

TEST_P(QmpMaps, MapsReportsAndResult) {
    const MapCase& c = GetParam();
    // SchemeOf picks the setting prefix that the scheme reads; 136 wants "IMP Partition" names and
    // refuses the QMP ones.
    SchemeHarness h(Small(), Answering(c.host_stops), Select(c.id) + Table(c.parts, SchemeOf(c.id)));
    h.Build();
    h.ClearLog();
    EXPECT_EQ(h.PowerUp(c.bad), c.result);
    const auto maps = Maps(h, c.first, c.last);
    for (int s = 0; s < 4; ++s) {
        const auto it = c.maps.find(s);
        // A DUT without an entry must map each block to itself, so a row also proves that a bad
        // block on one socket leaves the others alone.
        EXPECT_EQ(maps[s], it != c.maps.end() ? it->second : Identity(c.first, c.last)) << "DUT " << s;
    }
    std::vector<std::string> lines;
    for (const auto& l : h.Log()) {
        if (l.rfind("Not enough blocks", 0) == 0) lines.push_back(l);
    }
    EXPECT_EQ(lines, c.lines);
    std::vector<uint8_t> masks;
    for (const auto& r : h.Reports()) {
        EXPECT_EQ(r.op, 6u);
        EXPECT_EQ(r.address, 0u);
        EXPECT_EQ(r.data, 1u);
        masks.push_back(r.mask);
    }
    EXPECT_EQ(masks, c.masks);
}

// Works on its own copy of v and adds n blocks that have no place on the device.
std::vector<uint32_t> NoneFrom(std::vector<uint32_t> v, uint32_t n) {
    v.insert(v.end(), n, NO_BLOCK);
    return v;
}

// TwoParts is {0, 9, 8} and {10, 99, 80}, so partition 0 survives two bad blocks and three are too
// many. With 2, 3 and 4 bad, data blocks 2 to 6 move to 5 to 9 and data block 7 gets NO_BLOCK
// instead of block 10. Blocks 8 and 9 lie behind the Length and simply go on to 11 and 12.
// Partition 1 starts its count afresh at 10. In the last partition even a block behind the Length
// gets NO_BLOCK once it would pass block 127.
INSTANTIATE_TEST_SUITE_P(
    Cases, QmpMaps,
    ::testing::Values(
        MapCase{"no bad blocks: identity, nothing outside the partitions", 26, TwoParts(), {}, false, 0, 127,
                {{0, NoneFrom(Identity(0, 99), 28)}, {1, NoneFrom(Identity(0, 99), 28)},
                 {2, NoneFrom(Identity(0, 99), 28)}, {3, NoneFrom(Identity(0, 99), 28)}},
                {}, {}, 0},
        MapCase{"block 3 bad on DUT 1", 26, TwoParts(), {{3, 0x2}}, false, 0, 9,
                {{1, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10}}}, {}, {}, 0},
        // Data block 7 would land on block 10, partition 2's first data block.
        MapCase{"blocks 2, 3, 4 bad on DUT 0, host goes on", 26, TwoParts(), {{2, 1}, {3, 1}, {4, 1}}, false, 0, 10,
                {{0, {0, 1, 5, 6, 7, 8, 9, NO_BLOCK, 11, 12, 10}}},
                {"Not enough blocks in partition 0 on SKT 4 \n"}, {0x1}, 0},
        MapCase{"blocks 2, 3, 4 bad on DUT 0, host stops", 26, TwoParts(), {{2, 1}, {3, 1}, {4, 1}}, true, 0, 10,
                {{0, {0, 1, 5, 6, 7, 8, 9, NO_BLOCK, 11, 12, 10}}},
                {"Not enough blocks in partition 0 on SKT 4 \n"}, {0x1}, 1},
        MapCase{"host stops: every socket still mapped and reported", 26, TwoParts(),
                {{2, 0x5}, {3, 0x5}, {4, 0x5}, {12, 0x4}}, true, 0, 12,
                {{0, {0, 1, 5, 6, 7, 8, 9, NO_BLOCK, 11, 12, 10, 11, 12}},
                 {2, {0, 1, 5, 6, 7, 8, 9, NO_BLOCK, 11, 13, 10, 11, 13}}},
                {"Not enough blocks in partition 0 on SKT 4 \n", "Not enough blocks in partition 0 on SKT 2 \n"},
                {0x1, 0x4}, 1},
        MapCase{"two bad blocks at a Start", 26, TwoParts(), {{10, 0x8}, {11, 0x8}}, false, 8, 12,
                {{3, {8, 9, 12, 13, 14}}}, {}, {}, 0},
        MapCase{"a bad block below Start shifts nothing there", 26, TwoParts(), {{5, 0x4}}, false, 0, 12,
                {{2, {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 10, 11, 12}}}, {}, {}, 0},
        MapCase{"last partition short of reserve never leaves the device", 26, {{0, 9, 8}, {120, 127, 7}},
                {{121, 0x2}, {122, 0x2}}, false, 120, 127, {{1, {120, 123, 124, 125, 126, 127, NO_BLOCK, NO_BLOCK}}},
                {"Not enough blocks in partition 1 on SKT 3 \n"}, {0x2}, 0},
        MapCase{"IMP names, DUT text", 136, TwoParts(), {{2, 1}, {3, 1}, {4, 1}}, false, 0, 9,
                {{0, {0, 1, 5, 6, 7, 8, 9, NO_BLOCK, 11, 12}}},
                {"Not enough blocks in partition 0 on DUT4 \n"}, {0x1}, 0},
        MapCase{"generic: eight bad blocks inside the reserve", 116, TwoParts(),
                {{12, 8}, {13, 8}, {14, 8}, {15, 8}, {16, 8}, {17, 8}, {18, 8}, {19, 8}}, false, 10, 12,
                {{3, {10, 11, 20}}}, {}, {}, 0}),
    [](const ::testing::TestParamInfo<MapCase>& i) { return RowName(i.index, i.param.what); });

// Each scheme's reserve text (partition from 0, socket number); eight bad
// blocks inside a reserve of ten report nothing.
TEST(QmpMaps, EachSchemesReserveText) {
    // Schemes that are missing here print "DUT" without a space before the number.
    const std::map<uint32_t, std::string> kind = {{26, "SKT "}, {217, "SKT "}, {231, "SKT "}};
    for (uint32_t id : kAll) {
        const std::string settings = Select(id) + Table(TwoParts(), SchemeOf(id));
        {
            SchemeHarness h(Small(), settings);
            h.Build();
            // Partition 1 has 90 blocks for 80 of data, so eight bad blocks still fit its reserve
            // of ten.
            h.PowerUp({{20, 0x4}, {21, 0x4}, {22, 0x4}, {23, 0x4}, {24, 0x4}, {25, 0x4}, {26, 0x4}, {27, 0x4}});
            EXPECT_EQ(h.Reports().size(), 0u) << id;
        }
        SchemeHarness k(Small(), settings);
        k.Build();
        k.ClearLog();
        // Three bad blocks against the two in reserve in partition 0. Mask 0x4 is DUT 2, which is
        // also socket number 2 in the text, since the numbering runs the other way: bit 0 is
        // printed as 4.
        k.PowerUp({{2, 0x4}, {3, 0x4}, {4, 0x4}});
        const auto it = kind.find(id);
        const std::string want = "Not enough blocks in partition 0 on " + (it != kind.end() ? it->second : "DUT") + "2 \n";
        EXPECT_TRUE(bbmtest::Contains(k.Log(), want)) << id;
        ASSERT_EQ(k.Reports().size(), 1u) << id;
        EXPECT_EQ(k.Reports()[0].mask, 0x4) << id;
    }
}

// ---- selection ----

std::vector<std::string> Commits(uint32_t n) { return std::vector<std::string>(n, "C"); }

// Sixteen partitions of four blocks with three of data: a gap block below
// every partition, and partition 16 = {60, end16, 2} leaves a tail of 62, 63
// on 64 blocks.
std::vector<Part> Sixteen(uint32_t end16 = 63) {
    std::vector<Part> p;
    // Partition i has data on 4i to 4i + 2 and its gap block on 4i + 3. The last one has two data
    // blocks, 60 and 61, so end16 = 63 leaves 62 and 63 inside the partition and end16 = 61 leaves
    // them in none.
    for (uint32_t i = 0; i < 16; ++i) p.push_back({4 * i, i == 15 ? end16 : 4 * i + 3, i == 15 ? 2u : 3u});
    return p;
}
Geometry Blocks64() {
    // Sixteen fills these 64 blocks exactly; on a larger device there would be further blocks
    // behind the last partition.
    Geometry g = Small();
    g.dev_blocks = g.img_blocks = 64;
    return g;
}

TEST(QmpSelection, GapsAndTailFromTheTopWithACommitPerPartition) {
    for (uint32_t id : {26u, 190u, 217u, 136u, 231u, 153u, 221u}) {
        SchemeHarness h(Small(), Select(id) + Table(TwoParts(), SchemeOf(id)));
        h.Build();
        // There are sixteen commits in all, one for each partition number from 16 down to 1.
        // Thirteen come first for the unused numbers 16 to 4, then one after blocks 127 to 90, one
        // after blocks 9 and 8, and a last one for partition 1, which has nothing below it.
        std::vector<std::string> want = Commits(13);
        Append(want, Off(127, 90));
        Append(want, {"C", "-9", "-8", "C", "C"});
        EXPECT_EQ(Calls(h), want) << id;
    }
    SchemeHarness h(Blocks64(), Select(26) + Table(Sixteen()));
    h.Build();
    // Partition 16 takes out its own tail and the gap block below it before its single commit. The
    // others have just the gap block: 55 for i = 14, down to 3 for i = 1.
    std::vector<std::string> want = {"-63", "-62", "-59", "C"};
    for (uint32_t i = 14; i >= 1; --i) Append(want, {"-" + std::to_string(4 * i - 1), "C"});
    want.push_back("C");
    EXPECT_EQ(Calls(h), want);
}

TEST(QmpSelection, MarvellHasNoTailRuleForPartition16AndNoCommit) {
    SchemeHarness two(Small(), Select(105) + Table(TwoParts()));
    two.Build();
    // The blocks and their order are those of the other schemes, without a commit between or after
    // them.
    std::vector<std::string> want = Off(127, 90);
    Append(want, {"-9", "-8"});
    EXPECT_EQ(Calls(two), want);

    SchemeHarness h(Blocks64(), Select(105) + Table(Sixteen(61)));
    h.Build();
    want.clear();
    // Runs from 59 down to 3. Blocks 62 and 63 do not appear, since partition 16 ends at 61 here.
    for (uint32_t i = 15; i >= 1; --i) want.push_back("-" + std::to_string(4 * i - 1));
    EXPECT_EQ(Calls(h), want);
    // The blocks after a partition 16 that ends early stay selected and have
    // no block anywhere.
    ASSERT_EQ(h.PowerUp({}), 0);
    EXPECT_TRUE(h.Host().selection().selected(1, 62));
    EXPECT_TRUE(h.Host().selection().selected(1, 63));
    for (uint32_t l : {62u, 63u}) EXPECT_EQ(h.Translate(l), (std::array<uint32_t, 4>{NO_BLOCK, NO_BLOCK, NO_BLOCK, NO_BLOCK}));
}

TEST(QmpSelection, GenericSchemesDeselectAllThenSelectTheData) {
    for (uint32_t id : {116u, 114u, 129u}) {
        SchemeHarness h(Small(), Select(id) + Table(TwoParts()));
        h.Build();
        // Here the order is ascending and there is no commit. The data has to be selected after
        // the pass that clears all 128 blocks, or it would be lost again.
        std::vector<std::string> want = Span(0, 127, false);
        Append(want, Span(0, 7, true));
        Append(want, Span(10, 89, true));
        EXPECT_EQ(Calls(h), want) << id;
    }
    // The data of this table runs up to the last block of the device, so a selection that stops
    // one block early fails here.
    SchemeHarness last(Small(), Select(116) + Table({{0, 9, 8}, {120, 127, 8}}));
    last.Build();
    for (uint32_t b = 120; b < 128; ++b) EXPECT_TRUE(last.Host().selection().selected(1, b)) << b;
}

// ---- mark descriptions ----

struct MarkCase {
    const char* what;
    uint32_t id;
    uint8_t width;
    uint32_t main_words, spare_words;
    std::string settings;
    // Whether the scheme reports a mark description of its own; 0 means that the ordinary mark
    // stays in use.
    int has;
    uint32_t entries;  // 0: no description looked at
    // Entries behind the end code are compared too and have to be 0 unless they are listed.
    std::map<uint32_t, uint16_t> codes;  // non-zero entries, the end code included
};

void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.id << " " << c.what; }

class QmpMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(QmpMarks, Description) {
    const MarkCase& c = GetParam();
    Geometry g = Small();
    g.data_width = c.width;
    g.page_size = c.main_words;
    g.spare_size = c.spare_words;
    SchemeHarness h(g, Select(c.id) + Table(TwoParts(), SchemeOf(c.id)) + c.settings);
    BadBlockMgr& m = h.Build();
    EXPECT_EQ(m.HasSpecialBBmark(), c.has);
    if (c.entries == 0) return;
    uint32_t entries = 0;
    // 129 hands out its description through its own accessor, so the cast differs from that of the
    // other ids.
    if (c.id == 129) {
        entries = dynamic_cast<BBMgr_NFC_ECC_Multiple_Parition&>(m).NfcMark().Entries();
    } else {
        entries = dynamic_cast<QmpPartitionScheme&>(m).Mark().Entries();
    }
    // The loop below reads as many entries as the scheme reports, so a wrong size has to end the
    // test first.
    ASSERT_EQ(entries, c.entries);
    const uint16_t* d = m.GetSpecialBBmark();
    ASSERT_NE(d, nullptr);
    for (uint32_t i = 0; i < entries; ++i) {
        const auto it = c.codes.find(i);
        EXPECT_EQ(d[i], it != c.codes.end() ? it->second : 0) << "entry " << i;
    }
}

// In the rows for 26 and 217 the end code sits in the last entry, and the table is 16, 64 or as
// many entries as the spare area: 224 spare bytes put it in entry 223. 190, 153 and 221 keep 64
// entries on any page shown. 105, 114, 116 and 136 put it right behind their last mark, so later
// entries are 0. 136 marks bytes 52 and 53, which on 16 bits become words 26 and 27. "Bad Block
// Mark Masks" changes the code of each mark in the table: 1 gives code 3 and 2 gives code 5.
INSTANTIATE_TEST_SUITE_P(
    Rows, QmpMarks,
    ::testing::Values(
        MarkCase{"8-bit 512-byte page", 26, 8, 512, 16, "", 1, 16, {{0, 3}, {5, 3}, {15, 15}}},
        MarkCase{"8-bit 2048-byte page", 26, 8, 2048, 64, "", 1, 64, {{0, 3}, {63, 15}}},
        MarkCase{"8-bit offset 1", 26, 8, 2048, 64, "Special BB Mark Valid=1\nBad Block Marker Offset=1\n", 1, 64,
                 {{0, 3}, {1, 3}, {63, 15}}},
        MarkCase{"offset without Valid is ignored", 231, 8, 2048, 64, "Bad Block Marker Offset=1\n", 1, 64,
                 {{0, 3}, {63, 15}}},
        MarkCase{"8-bit 4096-byte page sized from the spare", 26, 8, 4096, 224, "", 1, 224, {{0, 3}, {223, 15}}},
        MarkCase{"8-bit 1024-byte page sized from the spare", 26, 8, 1024, 32, "", 1, 32, {{0, 3}, {31, 15}}},
        MarkCase{"16-bit 256 words", 26, 16, 256, 8, "", 1, 16, {{0, 1}, {5, 1}, {15, 15}}},
        MarkCase{"16-bit offset 2 masks 1", 26, 16, 1024, 32,
                 "Special BB Mark Valid=1\nBad Block Marker Offset=2\nBad Block Mark Masks=1\n", 1, 64,
                 {{0, 3}, {2, 3}, {63, 15}}},
        MarkCase{"16-bit 256 words offset 4 masks 2", 26, 16, 256, 8,
                 "Special BB Mark Valid=1\nBad Block Marker Offset=4\nBad Block Mark Masks=2\n", 1, 16,
                 {{0, 5}, {4, 5}, {5, 5}, {15, 15}}},
        MarkCase{"190 fixed 64 on a small page", 190, 8, 512, 16, "", 1, 64, {{0, 3}, {5, 3}, {63, 15}}},
        MarkCase{"217 on 512", 217, 8, 512, 16, "", 1, 16, {{0, 3}, {5, 3}, {15, 15}}},
        MarkCase{"217 on 4096", 217, 8, 4096, 224, "", 1, 224, {{0, 3}, {223, 15}}},
        MarkCase{"153 fixed 64", 153, 8, 2048, 64, "Special BB Mark Valid=1\nBad Block Marker Offset=62\n", 1, 64,
                 {{0, 3}, {62, 3}, {63, 15}}},
        MarkCase{"221 fixed 64", 221, 8, 2048, 64, "", 1, 64, {{0, 3}, {63, 15}}},
        MarkCase{"105 fixed small page on a large page", 105, 8, 2048, 64, "", 1, 9, {{0, 3}, {5, 3}, {6, 15}}},
        MarkCase{"105 16-bit", 105, 16, 1024, 32, "", 1, 9, {{0, 1}, {5, 1}, {6, 15}}},
        MarkCase{"136 large page", 136, 8, 2048, 64, "", 1, 55, {{0, 3}, {52, 3}, {53, 3}, {54, 15}}},
        MarkCase{"136 16-bit large page", 136, 16, 1024, 32, "", 1, 55, {{0, 1}, {26, 1}, {27, 1}, {28, 15}}},
        MarkCase{"136 small page keeps the ordinary mark", 136, 8, 512, 16, "", 0, 0, {}},
        MarkCase{"116 small page", 116, 8, 512, 16, "", 1, 9, {{0, 3}, {5, 3}, {6, 15}}},
        MarkCase{"116 large page keeps the ordinary mark", 116, 8, 2048, 64, "", 0, 0, {}},
        MarkCase{"114 small page", 114, 16, 256, 8, "", 1, 9, {{0, 1}, {5, 1}, {6, 15}}},
        MarkCase{"129 8-bit", 129, 8, 2048, 64, "", 1, 64, {{0, 3}, {53, 3}, {54, 15}}},
        MarkCase{"129 8-bit small page", 129, 8, 512, 16, "", 1, 64, {{0, 3}, {53, 3}, {54, 15}}},
        MarkCase{"129 16-bit", 129, 16, 1024, 32, "", 1, 64, {{0, 1}, {5, 1}, {6, 15}}}),
    [](const ::testing::TestParamInfo<MarkCase>& i) { return RowName(i.index, i.param.what); });

TEST(QmpMarks, NfcFillsBadBlocksWithZerosAndKeepsTheDescriptionOverInitialize) {
    SchemeHarness h(Small(), Select(129) + Table(TwoParts()));
    BadBlockMgr& m = h.Build();
    EXPECT_EQ(m.FillBadBlocksWithZeros(), 1);
    // Scheme 26 is the counterpart: it leaves bad blocks alone and shows that the answer above
    // belongs to 129.
    SchemeHarness q(Small(), Select(26) + Table(TwoParts()));
    BadBlockMgr& s = q.Build();
    EXPECT_EQ(s.FillBadBlocksWithZeros(), 0);
    uint16_t* first = s.GetSpecialBBmark();
    s.Initialize();
    // The same address after a second Initialize means that a caller who fetched the description
    // earlier can go on using it.
    EXPECT_EQ(s.GetSpecialBBmark(), first);
}

// ---- refusals ----

struct RefusalCase {
    const char* what;
    uint32_t id;
    std::string settings;
    std::string text;
    const char* file;  // nullptr: not compared
    // Number of the allocation that fails, with 0 in the rows that need no failure. It counts the
    // allocations up to the one in question, so a new allocation made before that point moves the
    // failure to another place and the row has to follow.
    uint32_t fail_alloc = 0;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.id << " " << c.what; }

class QmpRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(QmpRefusals, RefusedAtInitialize) {
    // Each row carries the complete settings behind the selection, because several of them need a
    // name missing or the wrong prefix.
    const RefusalCase& c = GetParam();
    host::HostConfig cfg;
    // Set in the configuration before the harness exists, so the count covers what is allocated
    // from the start.
    cfg.memory.fail_kth = c.fail_alloc;
    SchemeHarness h(Small(), cfg, Select(c.id) + c.settings);
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, c.text);
    if (c.file != nullptr) {
        EXPECT_EQ(e->file, c.file);
    }
    // The scheme is torn down after a refused Initialize, and no byte may stay allocated. This
    // covers the rows where an allocation fails halfway, with some memory already taken.
    h.Destroy();
    EXPECT_EQ(h.Host().memory().live_bytes(), 0u);
}

// The offset is read just when Valid is 1, so the two settings have to go together for a row to
// reach the offset check.
std::string Valid(uint32_t offset) {
    return "Special BB Mark Valid=1\nBad Block Marker Offset=" + std::to_string(offset) + "\n";
}
std::string V2(uint32_t n) {
    std::vector<Part> p;
    // Ten blocks each with eight of data, numbered from block 0 without gaps, so n may go up to 12
    // on a device of 128 blocks.
    for (uint32_t i = 0; i < n; ++i) p.push_back({10 * i, 10 * i + 9, 8});
    return Table(p);
}

// End 128 is refused since block 127 is the last, and the ninth partition shows that an End is
// checked even when its Start marks the partition as unused. {120, 127, 10} is too long for its
// size as well, but it would reach block 130 and gets the text for data past the device. Valid(63)
// hits the entry of the end code. In the hole row partition 2 is unused and 3 is not. The six
// partitions from V2 need a page count for partition 5 as well as for 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, QmpRefusals,
    ::testing::Values(
        RefusalCase{"End equal to the device blocks", 26, Table({{0, 9, 8}, {10, 99, 80}, {100, 128, 2}}),
                    "Partition End Address exceeds device size.", "..\\BBMgr_QualcommMPF"},
        RefusalCase{"unused End past the device", 190,
                    Table({{0, 9, 8}, {10, 99, 80}, {kNone, kNone, 0}, {kNone, kNone, 0}, {kNone, kNone, 0},
                           {kNone, kNone, 0}, {kNone, kNone, 0}, {kNone, kNone, 0}, {kNone, 500, 0}}),
                    "Partition End Address exceeds device size.", nullptr},
        RefusalCase{"no partition", 26, Table({}), "No partition in use.", nullptr},
        RefusalCase{"hole", 217, Table({{0, 9, 8}, {kNone, kNone, 0}, {20, 29, 8}}),
                    "Partition 3 used after an unused partition.", "..\\BBMgr_Skip_MPF_OMAP"},
        RefusalCase{"start past end", 105, Table({{0, 9, 8}, {30, 20, 0}}),
                    "Partition Start address exceeds end address.", nullptr},
        RefusalCase{"length over size", 136, Table({{0, 9, 11}}, "IMP Partition"),
                    "Partition length exceeds partition size.", "..\\BBMgr_InfinionMPF"},
        RefusalCase{"overlap", 153, Table({{0, 9, 8}, {7, 20, 4}}), "Partition overlap.", nullptr},
        RefusalCase{"data past the device", 231, Table({{0, 9, 8}, {120, 127, 10}}),
                    "Partition Length is invalid value.", "..\\BBMgr_QMPBRCMECC"},
        RefusalCase{"generic: data past the device", 116, Table({{120, 127, 10}}),
                    "Partition Length is invalid value.", "..\\BBMgr_GenericMPF"},
        RefusalCase{"offset on the end code", 26, Table(TwoParts()) + Valid(63),
                    "Invalid setting for \"BB Marker Offset\"", nullptr},
        RefusalCase{"offset past a fixed 64", 190, Table(TwoParts()) + Valid(64),
                    "Invalid setting for \"BB Marker Offset\"", nullptr},
        RefusalCase{"missing QMP Partition 7 Length", 26, Table(TwoParts(), "QMP Partition", "QMP Partition 7 Length"),
                    "Missing parameter: QMP Partition 7 Length", "..\\BBMgr_QualcommMPF"},
        RefusalCase{"missing IMP Partition 7 Length", 136, Table(TwoParts(), "IMP Partition", "IMP Partition 7 Length"),
                    "Missing parameter: IMP Partition 7 Length", "..\\BBMgr_InfinionMPF"},
        RefusalCase{"QMP names for 136", 136, Table(TwoParts()), "Missing parameter: IMP Partition 1 Start", nullptr},
        RefusalCase{"missing validpagecnt 5", 221, V2(6) + "QMP Partition 6 validpagecnt=1\n",
                    "Missing parameter: QMP Partition 5 validpagecnt", "..\\BBMgr_HarmanMPF_V2"},
        RefusalCase{"map refused", 26, Table(TwoParts()), "Malloc is not successful.", nullptr, 2},
        RefusalCase{"generic description refused", 116, Table(TwoParts()), "Malloc is not successful.", nullptr, 5},
        RefusalCase{"QMP description refused", 26, Table(TwoParts()), "Malloc is not successful.", nullptr, 5}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return RowName(i.index, i.param.what); });

TEST(QmpRefusals, WordSizeOtherThan8Or16Bits) {
    Geometry g = Small();
    // 32 is neither of the two widths for which a mark description exists.
    g.data_width = 32;
    for (uint32_t id : {26u, 105u, 136u, 116u}) {
        SchemeHarness h(g, Select(id) + Table(TwoParts(), SchemeOf(id)));
        const auto e = Raised([&] { h.Build(); });
        ASSERT_TRUE(e) << id;
        EXPECT_EQ(e->text, "device data width specified niether 16 nor 8!?") << id;
    }
    SchemeHarness n(g, Select(129) + Table(TwoParts()));
    // 129 refuses the width in its constructor, before Initialize is reached, so constructing the
    // scheme has to be enough to raise.
    const auto e = Raised([&] { n.ConstructOnly(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->text, "device data width specified niether 16 nor 8!?");
}

// ---- page rules ----

struct Page {
    uint32_t block, page;
};

// Whether the scheme hands out the page while programming.
bool Served(SchemeHarness& h, uint32_t block, uint32_t page) {
    // A window of one block starting at the wanted block, which is all that a single page needs.
    ImagePageInfo w = h.Window(block, 1);
    // Starts on another mode than the one expected below, so the check proves that the call has
    // set it.
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SET;
    // The null pointers stand for a page that was skipped: if the call leaves the first one null,
    // there is nothing to program.
    uint8_t* ptr[4] = {nullptr, nullptr, nullptr, nullptr};
    h.Scheme()->PageDataGet(block, page, mode, ptr, w);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    for (int s = 1; s < 4; ++s) {
        // A page is left out for all sockets together, so without data for the first one the
        // others may not have any either.
        if (ptr[0] == nullptr) {
            EXPECT_EQ(ptr[s], nullptr);
        }
    }
    return ptr[0] != nullptr;
}

TEST(HarmanV2Pages, LastDataBlockOfPartition5OnKeepsItsValidPagesOnly) {
    Geometry g = Small(64);
    // The last data blocks are Start + Length - 1: 17 in partition 2, 47 in partition 5 and 101 in
    // partition 6. These are the blocks in which pages can be left out.
    std::vector<Part> p = {{0, 9, 8}, {10, 19, 8}, {20, 29, 8}, {30, 39, 8}, {40, 49, 8}, {100, 103, 2}};
    SchemeHarness h(g, Select(221) + Table(p) + "QMP Partition 5 validpagecnt=1000\nQMP Partition 6 validpagecnt=70\n");
    h.Build();
    h.LoadPatternImage();
    h.Host().begin_operation("program");
    // All six partitions have to count as used, because the page counts apply from partition 5 on.
    ASSERT_EQ(dynamic_cast<BBMgr_HarmanMPF_V2*>(h.Scheme())->LeadingUsed(), 6u);
    for (uint32_t page = 0; page < 64; ++page) {
        // 70 pages fill the 64 of block 100 and reach into block 101 by 6. Page 6 is still handed
        // out, and page 7 is the first one left out.
        EXPECT_EQ(Served(h, 101, page), page <= 6) << page;
        EXPECT_TRUE(Served(h, 100, page)) << page;
        EXPECT_TRUE(Served(h, 17, page)) << page;  // partition 2 never skips
        // Eight data blocks hold 512 pages, so a count of 1000 ends behind the partition and its
        // last block stays complete.
        EXPECT_TRUE(Served(h, 47, page)) << page;  // 1000 pages: more than partition 5 holds
    }

    // Four partitions used: no validpagecnt is read, nothing skipped.
    SchemeHarness four(g, Select(221) + Table({{0, 9, 8}, {10, 19, 8}, {20, 29, 8}, {30, 39, 8}}));
    // The settings hold no validpagecnt at all, so Build succeeding shows that the missing names
    // are not asked for.
    four.Build();
    four.LoadPatternImage();
    four.Host().begin_operation("program");
    // Block 37 is the last data block of partition 4, where a skip would show first.
    for (uint32_t page = 0; page < 64; ++page) EXPECT_TRUE(Served(four, 37, page)) << page;
}

TEST(SkipMlcPages, AnAllOnesPageIsLeftOutOfProgrammingOnly) {
    SchemeHarness h(Small(), Select(153) + Table(TwoParts()));
    h.Build();
    // Four blocks of erased data, spare areas included; the two bytes changed below make single
    // pages worth programming.
    std::vector<uint8_t> img(size_t{h.Geo().BlockBytes()} * 4, 0xFF);
    img[size_t{h.Geo().BlockBytes()} + 5] = 0x00;       // block 1 page 0: main byte 5
    // The page has 2048 + 64 bytes, so index 2111 is its very last one. A test for all ones that
    // stopped at the main area or one byte short would miss it.
    img[size_t{h.Geo().BlockBytes()} * 2 + 2111] = 0x7F;  // block 2 page 0: last spare byte
    h.LoadImage(img);
    h.Host().begin_operation("program");
    const std::string dbg = bbmtest::DebugTextOf([&] {
        EXPECT_FALSE(Served(h, 0, 0));
        EXPECT_TRUE(Served(h, 1, 0));
        EXPECT_TRUE(Served(h, 2, 0));
        // Block 2 has data on page 0 alone, so the decision is made for each page and not for the
        // whole block.
        EXPECT_FALSE(Served(h, 2, 1));
    });
    EXPECT_NE(dbg.find("Page Skip on Blk = 2, Page = 1\n"), std::string::npos);
    // The same empty page as above is handed out now, so verify still compares it with the device.
    h.Host().begin_operation("verify");
    EXPECT_TRUE(Served(h, 0, 0));
}

TEST(QmpLifetime, DebugLinesAndNothingLeft) {
    SchemeHarness h(Small(), Select(231) + Table(TwoParts()));
    // Destroy belongs inside the lambda, since the destructor lines are printed there and would
    // otherwise not be captured.
    const auto lines = bbmtest::DebugLinesOf([&] {
        h.Build();
        h.PowerUp({{5, 1}});
        h.Destroy();
    });
    // Both the class's own destructor line and the one of BBMgr_QualcommMPF must appear, which
    // shows that the whole chain of destructors has run.
    for (const char* l : {"BBMgr_QMP_BRCM_ECC construct", "BBMgr_QMP_BRCM_ECC Initialize()",
                          "BBMgr_QMP_BRCM_ECC Destruct()", "BBMgr_QualcommMPF: dtor"}) {
        EXPECT_TRUE(bbmtest::Contains(lines, l)) << l;
    }
    EXPECT_EQ(h.Host().memory().live_bytes(), 0u);
}

}  // namespace
