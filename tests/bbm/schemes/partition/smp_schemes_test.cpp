// The SMP partition schemes (page-addressed partitions) in the scheme-level
// harness: the page-to-block conversion and the selection call log, the
// maps with single and paired placement, the OMAP boot copies, the mark
// description and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "bbm/schemes/partition/SmpPartitionScheme.h"
#include "tests/bbm/schemes/partition/PartitionTestUtil.h"

namespace {

using namespace parttest;
using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;

constexpr uint32_t kPpb = 64;

// Partitions given in blocks, written as the page settings a user gives:
// Start on the block's first page, End on its last page, Length in pages.
struct PagePart {
    uint32_t start, end, length;  // pages
};
PagePart Blocks(uint32_t first, uint32_t last, uint32_t length_blocks) {
    return {first * kPpb, last * kPpb + kPpb - 1, length_blocks * kPpb};
}

std::string SmpTable(const std::vector<PagePart>& parts) {
    std::string s = "SMP Partition Number=" + std::to_string(parts.size()) + "\n";
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string p = "SMP Partition " + std::to_string(i + 1);
        s += p + " Start=" + std::to_string(parts[i].start) + "\n" + p + " End=" + std::to_string(parts[i].end) +
             "\n" + p + " Length=" + std::to_string(parts[i].length) + "\n";
    }
    return s;
}

// 1024 blocks of 64 pages: the geometry of the settings' examples.
Geometry Device() {
    Geometry g = bbmtest::ThisDevice();
    g.blk_bad_max = 20;
    return g;
}

host::HostConfig Answering(bool stop) {
    host::HostConfig cfg;
    if (stop) cfg.miscompare.kind = host::MisCompareConfig::kStop;
    return cfg;
}

// ---- conversion and selection ----

struct SelectCase {
    const char* what;
    uint32_t id;
    std::vector<PagePart> parts;
    std::vector<std::string> calls;
};

void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.id << " " << c.what; }

class SmpSelection : public ::testing::TestWithParam<SelectCase> {};

TEST_P(SmpSelection, CallLog) {
    const SelectCase& c = GetParam();
    SchemeHarness h(Device(), Select(c.id) + SmpTable(c.parts));
    h.Build();
    EXPECT_EQ(Calls(h), c.calls);
}

std::vector<std::string> Seq(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> v;
    for (const auto& p : parts) Append(v, p);
    return v;
}

const std::vector<PagePart> kExample = {{0, 639, 500}};  // blocks 0..9, 8 data blocks
const std::vector<PagePart> kTwo = {Blocks(0, 9, 10), Blocks(20, 29, 10)};
const std::vector<PagePart> kTwoReserves = {Blocks(0, 9, 8), Blocks(20, 29, 9)};

INSTANTIATE_TEST_SUITE_P(
    Rows, SmpSelection,
    ::testing::Values(
        SelectCase{"pages to blocks, reserve and gaps", 66, kExample, Seq({Off(9, 8), Span(10, 1023, false), {"C"}})},
        SelectCase{"pages to blocks, reserve and gaps", 215, kExample, Seq({Off(9, 8), Span(10, 1023, false), {"C"}})},
        SelectCase{"pages to blocks, reserve only", 149, kExample, Seq({Off(9, 8), {"C"}})},
        SelectCase{"boot partition: all but its last on", 120, kExample, Seq({Span(0, 8, true), {"-9"}, {"C"}})},
        SelectCase{"gaps between and above", 66, kTwo, Seq({Span(10, 19, false), Span(30, 1023, false), {"C"}})},
        SelectCase{"gaps between and above", 215, kTwo, Seq({Span(10, 19, false), Span(30, 1023, false), {"C"}})},
        SelectCase{"gaps stay selected", 149, kTwo, {"C"}},
        SelectCase{"gaps stay selected", 120, kTwo, Seq({Span(0, 8, true), {"-9"}, {"C"}})},
        SelectCase{"tails from the last partition down", 66, kTwoReserves,
                   Seq({{"-29"}, Off(9, 8), Span(10, 19, false), Span(30, 1023, false), {"C"}})},
        SelectCase{"tails of partitions 2 on", 120, kTwoReserves, Seq({Span(0, 8, true), {"-9"}, {"-29"}, {"C"}})},
        SelectCase{"gap below the first partition", 66, {Blocks(5, 9, 5)},
                   Seq({Span(0, 4, false), Span(10, 1023, false), {"C"}})}),
    [](const ::testing::TestParamInfo<SelectCase>& i) { return RowName(i.index, i.param.what) + "_" + std::to_string(i.param.id); });

TEST(SmpConversion, PartitionsInBlocks) {
    SchemeHarness h(Device(), Select(66) + SmpTable({{0, 639, 500}, {640, 1000, 1}}));
    h.Build();
    const auto& t = dynamic_cast<const SmpPartitionScheme&>(*h.Scheme()).Partitions();
    ASSERT_EQ(t.count, 2u);
    EXPECT_EQ(t.part[0].start, 0u);
    EXPECT_EQ(t.part[0].end, 9u);
    EXPECT_EQ(t.part[0].length, 8u);  // 500 / 64 rounded up
    EXPECT_EQ(t.part[0].Reserve(), 2u);
    EXPECT_EQ(t.part[1].start, 10u);
    EXPECT_EQ(t.part[1].end, 15u);
    EXPECT_EQ(t.part[1].length, 1u);  // one page still takes a block
}

// ---- maps ----

struct MapCase {
    const char* what;
    uint32_t id;
    std::vector<PagePart> parts;
    std::string extra;
    BadList bad;
    bool host_stops;
    uint32_t first, last;
    std::map<int, std::vector<uint32_t>> maps;  // DUT -> map of first..last; others as DUT 3's expectation below
    std::vector<uint32_t> clean;                // the map of a socket without bad blocks
    std::vector<std::string> lines;
    std::vector<uint8_t> masks;
    int result;
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.id << " " << c.what; }

class SmpMaps : public ::testing::TestWithParam<MapCase> {};

TEST_P(SmpMaps, MapsReportsAndResult) {
    const MapCase& c = GetParam();
    SchemeHarness h(Device(), Answering(c.host_stops), Select(c.id) + SmpTable(c.parts) + c.extra);
    h.Build();
    h.ClearLog();
    EXPECT_EQ(h.PowerUp(c.bad), c.result);
    const auto maps = Maps(h, c.first, c.last);
    for (int s = 0; s < 4; ++s) {
        const auto it = c.maps.find(s);
        EXPECT_EQ(maps[s], it != c.maps.end() ? it->second : c.clean) << "DUT " << s;
    }
    std::vector<std::string> lines;
    for (const auto& l : h.Log()) {
        if (l.rfind("Not enough blocks", 0) == 0) lines.push_back(l);
    }
    EXPECT_EQ(lines, c.lines);
    std::vector<uint8_t> masks;
    for (const auto& r : h.Reports()) {
        EXPECT_EQ(r.op, 6u);
        masks.push_back(r.mask);
    }
    EXPECT_EQ(masks, c.masks);
}

constexpr uint32_t N = kNone;
const std::string kRange10 = "SWP: Special Range Start Block=10\nSWP: Special Range End Block=13\n";
std::vector<uint32_t> Ident(uint32_t a, uint32_t b) {
    std::vector<uint32_t> v;
    for (uint32_t x = a; x <= b; ++x) v.push_back(x);
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SmpMaps,
    ::testing::Values(
        // Reserve entries keep the walk's value: logical 8 and 9 on 10 and 11.
        MapCase{"bad 3 and 4 absorbed by the reserve", 66, {Blocks(0, 9, 8)}, "", {{3, 0x1}, {4, 0x1}}, false, 0, 9,
                {{0, {0, 1, 2, 5, 6, 7, 8, 9, 10, 11}}}, Ident(0, 9), {}, {}, 0},
        MapCase{"outside every partition: no block", 149, {Blocks(0, 9, 8), Blocks(20, 29, 8)}, "", {}, false, 10, 19,
                {}, std::vector<uint32_t>(10, N), {}, {}, 0},
        MapCase{"above the last partition: no block", 120, {Blocks(0, 9, 8)}, "", {}, false, 10, 12, {},
                {N, N, N}, {}, {}, 0},
        // Data never lands in the next partition: the last data block has none.
        MapCase{"no reserve: socket reported, walk stops at End", 66, {Blocks(0, 9, 10), Blocks(10, 19, 10)}, "",
                {{3, 0x1}}, false, 0, 11, {{0, {0, 1, 2, 4, 5, 6, 7, 8, 9, N, 10, 11}}}, Ident(0, 11),
                {"Not enough blocks in partition 0 on DUT4 \n"}, {0x1}, 0},
        MapCase{"host answers stop: every socket still reported", 66, {Blocks(0, 9, 10)}, "",
                {{3, 0x1}, {4, 0x4}}, true, 0, 9,
                {{0, {0, 1, 2, 4, 5, 6, 7, 8, 9, N}}, {2, {0, 1, 2, 3, 5, 6, 7, 8, 9, N}}}, Ident(0, 9),
                {"Not enough blocks in partition 0 on DUT4 \n", "Not enough blocks in partition 0 on DUT2 \n"},
                {0x1, 0x4}, 1},
        MapCase{"pair with a bad block moves on", 215, {Blocks(0, 19, 15)}, kRange10, {{11, 0x2}}, false, 10, 14,
                {{1, {12, 13, 14, 15, 16}}}, Ident(10, 14), {}, {}, 0},
        MapCase{"bad pair, then a bad block in the next pair", 215, {Blocks(0, 19, 15)}, kRange10,
                {{10, 0x2}, {11, 0x2}, {15, 0x2}}, false, 10, 13, {{1, {12, 13, 16, 17}}}, Ident(10, 13), {}, {}, 0},
        MapCase{"single walk below and above the range", 215, {Blocks(0, 19, 15)}, kRange10,
                {{5, 0x8}, {12, 0x8}}, false, 4, 15, {{3, {4, 6, 7, 8, 9, 10, 13, 14, 15, 16, 17, 18}}}, Ident(4, 15),
                {}, {}, 0},
        // One bad block fits the reserve of 1 but costs a pair: the data
        // would run past End.
        MapCase{"pairs pushed past End fail the socket", 215, {Blocks(0, 19, 19)}, kRange10, {{11, 0x2}}, false, 14,
                19, {{1, {16, 17, 18, 19, N, 21}}}, Ident(14, 19), {"Not enough blocks in partition 0 on DUT3 \n"},
                {0x2}, 0},
        MapCase{"range outside the partition: single walk", 215, {Blocks(0, 11, 11)}, kRange10, {{11, 0x2}}, false,
                10, 11, {{1, {10, 12}}}, Ident(10, 11), {}, {}, 0},
        MapCase{"master ignores a special range", 66, {Blocks(0, 19, 15)}, kRange10, {{11, 0x2}}, false, 10, 14,
                {{1, {10, 12, 13, 14, 15}}}, Ident(10, 14), {}, {}, 0}),
    [](const ::testing::TestParamInfo<MapCase>& i) { return RowName(i.index, i.param.what); });

// ---- the OMAP boot copies ----

TEST(SmpOmapBoot, GoodBlocksOfTheBootPartitionCarryImageBlockZero) {
    Geometry g = Device();
    g.img_blocks = 16;
    SchemeHarness h(g, host::HostConfig{}, Select(120) + SmpTable({Blocks(0, 3, 1), Blocks(4, 9, 4)}));
    h.LoadPatternImage();
    h.Build();
    EXPECT_EQ(Calls(h), Seq({Span(0, 2, true), {"-3"}, {"-9", "-8", "C"}}));
    ASSERT_EQ(h.PowerUp({{1, 0x1}}), 0);
    // Logical 3 is the boot partition's reserve: deselected above.
    EXPECT_EQ(Maps(h, 0, 3)[0], (std::vector<uint32_t>{0, 2, 3, 4}));
    ImagePageInfo window = h.Window(0, 10);
    for (uint32_t logical = 0; logical <= 5; ++logical) {
        for (uint32_t page : {0u, 63u}) {
            BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
            uint8_t* ptr[4] = {};
            h.Scheme()->PageDataGet(logical, page, mode, ptr, window);
            const uint32_t src_block = logical <= 3 ? 0 : logical;
            const uint8_t* want = window.beg_data_p + (uint64_t{src_block} * kPpb + page) * g.PageBytes();
            const std::string at = "logical " + std::to_string(logical) + " page " + std::to_string(page);
            for (int s = 0; s < 4; ++s) {
                ASSERT_NE(ptr[s], nullptr) << at << " DUT " << s;
                EXPECT_EQ(std::memcmp(ptr[s], want, g.PageBytes()), 0) << at << " DUT " << s;
            }
            if (logical <= 3) {
                EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET) << at;
            }
        }
    }
}

struct BootRefusal {
    const char* what;
    uint32_t work_space;
    uint32_t img_blocks;
    uint32_t code;
    const char* text;
};

void PrintTo(const BootRefusal& c, std::ostream* os) { *os << c.what; }

class SmpOmapRefusals : public ::testing::TestWithParam<BootRefusal> {};

TEST_P(SmpOmapRefusals, RefusedAtInitialize) {
    const BootRefusal& c = GetParam();
    host::HostConfig cfg;
    cfg.work_space_bytes = c.work_space;
    Geometry g = Device();
    g.img_blocks = c.img_blocks;
    SchemeHarness h(g, cfg, Select(120) + SmpTable({Blocks(0, 3, 1)}));
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, c.code);
    EXPECT_EQ(e->text, c.text);
    EXPECT_EQ(e->file, "..\\BBMgr_Skip_Partition_OMAP_boot");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SmpOmapRefusals,
    ::testing::Values(BootRefusal{"work space one byte short", 64 * 2112 - 1, 4, 545,
                                  "Work Space not large enough, check Database !!!"},
                      BootRefusal{"no image block to copy", 1u << 20, 0, 552, "ImageBufGet Failed"}),
    [](const ::testing::TestParamInfo<BootRefusal>& i) { return RowName(i.index, i.param.what); });

// ---- mark description ----

TEST(SmpMark, EightBitSmallPageWithOffset) {
    Geometry g = Device();
    g.page_size = 512;
    g.spare_size = 16;
    g.pages_per_blk = 32;
    for (uint32_t id : {66u, 215u}) {
        SchemeHarness h(g, Select(id) + "SMP Partition Number=1\nSMP Partition 1 Start=0\nSMP Partition 1 End=319\n"
                                        "SMP Partition 1 Length=256\nSpecial BB Mark Valid=1\n"
                                        "Bad Block Marker Offset=9\nSWP: Special Range End Block=3710\n");
        BadBlockMgr& m = h.Build();
        ASSERT_EQ(m.HasSpecialBBmark(), 1) << id;
        const uint16_t* codes = m.GetSpecialBBmark();
        for (uint32_t i = 0; i < 64; ++i) {
            const uint16_t want = (i == 0 || i == 5 || i == 9) ? 3 : i == 63 ? 15 : 0;
            EXPECT_EQ(codes[i], want) << id << " entry " << i;
        }
    }
    for (uint32_t id : {120u, 149u}) {
        SchemeHarness h(Device(), Select(id) + SmpTable({Blocks(0, 3, 1)}));
        BadBlockMgr& m = h.Build();
        EXPECT_EQ(m.HasSpecialBBmark(), 0) << id;
        EXPECT_EQ(m.GetSpecialBBmark(), nullptr) << id;
    }
}

// ---- refusals ----

struct RefusalCase {
    const char* what;
    uint32_t id;
    std::string settings;
    std::string text;
    uint32_t fail_alloc = 0;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.id << " " << c.what; }

class SmpRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SmpRefusals, RefusedAtInitialize) {
    const RefusalCase& c = GetParam();
    host::HostConfig cfg;
    cfg.memory.fail_kth = c.fail_alloc;
    SchemeHarness h(Device(), cfg, Select(c.id) + c.settings);
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, c.text);
    h.Destroy();
    EXPECT_EQ(h.Host().memory().live_bytes(), 0u);
}

std::string Many(uint32_t n) {
    std::vector<PagePart> p;
    for (uint32_t i = 0; i < n; ++i) p.push_back(Blocks(10 * i, 10 * i + 9, 8));
    return SmpTable(p);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SmpRefusals,
    ::testing::Values(
        RefusalCase{"end page one block past the device", 66, SmpTable({{0, 1024 * 64, 64}}),
                    "Partition End Address exceeds device size."},
        RefusalCase{"partitions over the limit", 66, Many(29), "SMP Partition Number 29 exceeds 28."},
        RefusalCase{"partitions over the limit", 215, Many(29), "SMP Partition Number 29 exceeds 28."},
        RefusalCase{"partitions over the limit", 120, Many(17), "SMP Partition Number 17 exceeds 16."},
        RefusalCase{"partitions over the limit", 149, Many(17), "SMP Partition Number 17 exceeds 16."},
        RefusalCase{"no partition", 66, "SMP Partition Number=0\n", "No partition in use."},
        RefusalCase{"length over size", 149, SmpTable({{0, 639, 641}}), "Partition length exceeds partition size."},
        RefusalCase{"start past end", 66, SmpTable({{640, 639, 1}}), "Partition Start address exceeds end address."},
        RefusalCase{"overlap", 66, SmpTable({Blocks(0, 9, 8), Blocks(5, 19, 8)}), "Partition overlap."},
        // Block 9 would be the first partition's reserve and the second's data.
        RefusalCase{"start inside the reserve before", 149, SmpTable({Blocks(0, 9, 8), Blocks(9, 19, 8)}),
                    "Partition overlap."},
        RefusalCase{"missing length", 66, "SMP Partition Number=1\nSMP Partition 1 Start=0\nSMP Partition 1 End=63\n",
                    "Missing parameter: SMP Partition 1 Length"},
        RefusalCase{"marker offset on the end code", 66,
                    SmpTable({Blocks(0, 9, 8)}) + "Special BB Mark Valid=1\nBad Block Marker Offset=63\n",
                    "Invalid setting for \"BB Marker Offset\""},
        RefusalCase{"odd special range", 215,
                    SmpTable({Blocks(0, 9, 8)}) + "SWP: Special Range Start Block=509\nSWP: Special Range End Block=3709\n",
                    "The special Range must have even number of blocks!"},
        RefusalCase{"special range upside down", 215,
                    SmpTable({Blocks(0, 9, 8)}) + "SWP: Special Range Start Block=20\nSWP: Special Range End Block=11\n",
                    "SWP: Special Range End Block lies below its Start Block."},
        RefusalCase{"host memory refused", 66, SmpTable({Blocks(0, 9, 8)}), "Malloc is not successful.", 1}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return RowName(i.index, i.param.what) + "_" + std::to_string(i.param.id); });

TEST(SmpSettings, EndInTheLastBlockAndTheDefaultRangePass) {
    for (uint32_t id : {66u, 215u, 120u, 149u}) {
        SchemeHarness h(Device(), Select(id) + SmpTable({{0, 1023 * 64 + 63, 64 * 1000}}));
        EXPECT_FALSE(Raised([&] { h.Build(); })) << id;
    }
}

}  // namespace
