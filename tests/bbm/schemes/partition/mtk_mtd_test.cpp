// MTK_MTD_MP in the scheme-level harness: partitions given in bytes, each
// partition's data from its own physical start, the image blocks outside
// every partition out of the selection, data pushed into the next
// partition's start, the walk at the device end and the overlap refusal.
#include <gtest/gtest.h>

#include "tests/bbm/schemes/partition/PartitionTestUtil.h"

namespace {

using namespace parttest;
using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;

constexpr uint32_t N = kNone;
constexpr uint32_t kBlockBytes = 2048 * 64;  // main bytes only

struct Mtd {
    uint32_t index;
    uint32_t start_bytes;  // kNone: no Physical Start setting
    uint32_t size_bytes;
};

std::string Settings(const std::vector<Mtd>& parts) {
    std::string s = Select(213);
    for (const Mtd& p : parts) {
        const std::string n = "Partition " + std::to_string(p.index);
        if (p.start_bytes != kNone) s += n + " Physical Start=" + std::to_string(p.start_bytes) + "\n";
        s += n + " Data Size=" + std::to_string(p.size_bytes) + "\n";
    }
    return s;
}

Geometry Twenty() {
    Geometry g = bbmtest::ThisDevice();
    g.img_blocks = 20;
    return g;
}

// Partition 0: physical 0, 10 blocks; partition 1: physical 20, 5 blocks.
const std::vector<Mtd> kExample = {{0, 0, 1310720}, {1, 2621440, 655360}};

TEST(MtkMtdLayout, ByteSettingsToBlocksAndSelection) {
    SchemeHarness h(Twenty(), Settings(kExample));
    h.Build();
    std::vector<std::string> want = Span(15, 19, false);
    want.push_back("C");
    EXPECT_EQ(Calls(h), want);
    bool listed = false;
    for (const auto& l : h.Log()) {
        listed = listed || l == "Partition #1: PhyStartBlock#20, DataStartBlock#10, DataBlocks#5\n";
    }
    EXPECT_TRUE(listed);
    ASSERT_EQ(h.PowerUp({}), 0);
    EXPECT_EQ(Maps(h, 8, 14)[0], (std::vector<uint32_t>{8, 9, 20, 21, 22, 23, 24}));
    const auto e = Raised([&] { h.Translate(15); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 40u);
}

struct MapCase {
    const char* what;
    std::vector<Mtd> parts;
    BadList bad;
    bool host_stops;
    uint32_t first, last;
    std::array<std::vector<uint32_t>, 4> maps;
    std::vector<std::string> lines;
    std::vector<uint8_t> masks;
    int result;
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.what; }

class MtkMtdMaps : public ::testing::TestWithParam<MapCase> {};

TEST_P(MtkMtdMaps, MapsReportsAndResult) {
    const MapCase& c = GetParam();
    host::HostConfig cfg;
    if (c.host_stops) cfg.miscompare.kind = host::MisCompareConfig::kStop;
    SchemeHarness h(Twenty(), cfg, Settings(c.parts));
    h.Build();
    h.ClearLog();
    EXPECT_EQ(h.PowerUp(c.bad), c.result);
    EXPECT_EQ(Maps(h, c.first, c.last), c.maps);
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

const std::vector<Mtd> kAdjacent = {{0, 0, 4 * kBlockBytes}, {1, 4 * kBlockBytes, 4 * kBlockBytes}};

INSTANTIATE_TEST_SUITE_P(
    Rows, MtkMtdMaps,
    ::testing::Values(
        MapCase{"a bad block of partition 0 does not move partition 1", kExample, {{3, 0x2}, {21, 0x4}}, false, 9, 12,
                {{{9, 20, 21, 22}, {10, 20, 21, 22}, {9, 20, 22, 23}, {9, 20, 21, 22}}}, {}, {}, 0},
        MapCase{"data pushed into the next partition's start", kAdjacent, {{2, 0x1}, {6, 0x1}}, false, 2, 7,
                {{{3, N, 4, 5, 7, 8}, {2, 3, 4, 5, 6, 7}, {2, 3, 4, 5, 6, 7}, {2, 3, 4, 5, 6, 7}}},
                {"Not enough blocks in partition 0 on DUT4 \n"}, {0x1}, 0},
        MapCase{"host stops: every socket still reported", kAdjacent, {{1, 0x1}, {0 + 3, 0x8}}, true, 3, 4,
                {{{N, 4}, {3, 4}, {3, 4}, {N, 4}}},
                {"Not enough blocks in partition 0 on DUT4 \n", "Not enough blocks in partition 0 on DUT1 \n"},
                {0x1, 0x8}, 1},
        // 131071 bytes are no whole block: partition 1 holds nothing.
        MapCase{"a size below one block", {{0, 0, 2 * kBlockBytes}, {1, 10 * kBlockBytes, 131071},
                                           {2, 12 * kBlockBytes, kBlockBytes}},
                {}, false, 0, 2, {{{0, 1, 12}, {0, 1, 12}, {0, 1, 12}, {0, 1, 12}}}, {}, {}, 0},
        // Partition 1 has no place but still takes its share of the image.
        MapCase{"a partition without a physical start", {{0, 0, kBlockBytes}, {1, kNone, 2 * kBlockBytes},
                                                         {2, 8 * kBlockBytes, kBlockBytes}},
                {}, false, 3, 3, {{{8}, {8}, {8}, {8}}}, {}, {}, 0}),
    [](const ::testing::TestParamInfo<MapCase>& i) { return RowName(i.index, i.param.what); });

TEST(MtkMtdDeviceEnd, ActiveSocketEndsTheOperationOthersHaveNoBlock) {
    // Image blocks 1..4 on physical 1020..1023; DUT 0 has 1021 bad.
    const std::vector<Mtd> top = {{0, 0, kBlockBytes}, {1, 1020 * kBlockBytes, 4 * kBlockBytes}};
    for (uint8_t sockets : {uint8_t{0xF}, uint8_t{0xE}}) {
        SchemeHarness h(Twenty(), Settings(top), sockets);
        h.Build();
        ASSERT_EQ(h.PowerUp({{1021, 0x1}}), 0);
        EXPECT_EQ(h.Translate(3)[0], 1023u);
        std::array<uint32_t, 4> got{};
        const auto e = Raised([&] { got = h.Translate(4); });
        if (sockets == 0xF) {
            ASSERT_TRUE(e);
            EXPECT_EQ(e->code, 40u);
        } else {
            EXPECT_FALSE(e);
            EXPECT_EQ(got, (std::array<uint32_t, 4>{N, 1023, 1023, 1023}));
        }
    }
}

TEST(MtkMtdRefusals, DataRangesThatOverlapWithoutBadBlocks) {
    SchemeHarness h(Twenty(), Settings({{0, 0, 10 * kBlockBytes}, {1, 9 * kBlockBytes, kBlockBytes}}));
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Partition 1 data overlaps partition 0.");
    // Touching ranges are fine.
    SchemeHarness ok(Twenty(), Settings({{0, 0, 10 * kBlockBytes}, {1, 10 * kBlockBytes, kBlockBytes}}));
    EXPECT_FALSE(Raised([&] { ok.Build(); }));
}

}  // namespace
