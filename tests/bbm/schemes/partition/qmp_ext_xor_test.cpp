// The XOR-remapping QMP scheme (86): target block numbers through the
// address window, the skip walk over bad blocks converted to them, the
// window check and what it shares with the QMP master.
#include <gtest/gtest.h>

#include <map>

#include "bbm/schemes/partition/BBMgr_BH200_Broadcom.h"
#include "tests/bbm/BbmTestUtil.h"
#include "tests/bbm/schemes/partition/PartitionTestUtil.h"

namespace {

using namespace parttest;
using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;

// Device and image get the same number of blocks; everything else stays as on the real geometry.
Geometry Blocks(uint32_t n) {
    Geometry g = bbmtest::ThisDevice();
    g.dev_blocks = g.img_blocks = n;
    return g;
}

// One row: geometry, partitions and bad blocks go in. Partitions are given in target block numbers
// but bad blocks in device block numbers, so the two have to be converted before they can be
// compared by eye.
struct XorCase {
    const char* what;
    Geometry geo;
    std::vector<Part> parts;
    BadList bad;
    bool host_stops;
    uint32_t start_offset;
    std::map<uint32_t, std::array<uint32_t, 4>> entries;  // target block -> device block per DUT
    std::vector<uint8_t> masks;                           // reserve reports
    int result;
};

void PrintTo(const XorCase& c, std::ostream* os) { *os << c.what; }

class XorMaps : public ::testing::TestWithParam<XorCase> {};

TEST_P(XorMaps, TargetBlocksOnDeviceBlocks) {
    const XorCase& c = GetParam();
    host::HostConfig cfg;
    if (c.host_stops) cfg.miscompare.kind = host::MisCompareConfig::kStop;
    SchemeHarness h(c.geo, cfg, Select(86) + Table(c.parts));
    auto& m = dynamic_cast<BBMgr_BH200_Broadcom&>(h.Build());
    EXPECT_EQ(m.HasSpecialBBmark(), 0);
    h.ClearLog();
    EXPECT_EQ(h.PowerUp(c.bad), c.result);
    EXPECT_EQ(m.StartOffset(), c.start_offset);
    for (const auto& e : c.entries) EXPECT_EQ(h.Translate(e.first), e.second) << "target block " << e.first;
    std::vector<uint8_t> masks;
    for (const auto& r : h.Reports()) {
        EXPECT_EQ(r.op, 6u);
        masks.push_back(r.mask);
    }
    EXPECT_EQ(masks, c.masks);
    // Each mask has one bit set, and __builtin_ctz is undefined for 0, so a row must not list an
    // empty mask. 0x4 has index 2 and is passed on as socket 3. The text names partition 0, so a
    // row that expects a report has to exceed the reserve there.
    for (uint8_t mask : c.masks) {
        const std::string dut = std::to_string(BadBlockMgr::SocketNumChange(__builtin_ctz(mask) + 1));
        EXPECT_TRUE(bbmtest::Contains(h.Log(), "Not enough blocks in partition 0 on DUT" + dut + " \n"));
    }
}

std::array<uint32_t, 4> All(uint32_t b) { return {b, b, b, b}; }

// Blocks 993, 994 and 995 bad: three in a reserve of four.
BadList Run993(uint8_t mask) { return {{993, mask}, {994, mask}, {995, mask}}; }

// The entries follow one XOR: on 1024 blocks target t lies on device block t XOR 992, so 0 is on
// 992 and 32 on 960; on 2048 blocks the number is 2016. Skipping happens in target numbers before
// the conversion. With 993 bad, which is target 1, target 31 moves to 32 and thus from device
// block 1023 to 960, not to its neighbour.
INSTANTIATE_TEST_SUITE_P(
    Cases, XorMaps,
    ::testing::Values(
        XorCase{"this device: the 4 MiB groups in reverse order", bbmtest::ThisDevice(),
                {{0, 63, 60}, {960, 1023, 60}}, {}, false, 0x18000000u,
                {{0, All(992)}, {31, All(1023)}, {32, All(960)}, {63, All(991)}, {1023, All(31)}, {64, All(NO_BLOCK)}},
                {}, 0},
        XorCase{"device block 993 bad on DUT 1 is target block 1", bbmtest::ThisDevice(), {{0, 63, 60}}, {{993, 0x2}},
                false, 0x18000000u,
                {{0, All(992)}, {1, {993, 994, 993, 993}}, {30, {1022, 1023, 1022, 1022}}, {31, {1023, 960, 1023, 1023}}},
                {}, 0},
        XorCase{"a bad block outside every partition shifts nothing", bbmtest::ThisDevice(), {{0, 63, 60}},
                {{1, 0x8}, {31, 0x8}}, false, 0x18000000u, {{0, All(992)}, {63, All(991)}}, {}, 0},
        XorCase{"256 MiB", Blocks(2048), {{0, 1100, 1000}}, {}, false, 0x10000000u,
                {{0, All(2016)}, {1024, All(992)}}, {}, 0},
        // Target 59 moves to 62 (device block 990); the last data blocks
        // would lie past End.
        XorCase{"reserve exceeded, every socket mapped, host stops", bbmtest::ThisDevice(), {{0, 63, 62}},
                {{993, 0x5}, {994, 0x5}, {995, 0x5}}, true, 0x18000000u,
                {{1, {996, 993, 996, 993}}, {59, {990, 987, 990, 987}}, {61, {NO_BLOCK, 989, NO_BLOCK, 989}}},
                {0x1, 0x4}, 1},
        XorCase{"three bad blocks inside the reserve", bbmtest::ThisDevice(), {{0, 63, 60}}, Run993(0x8), false,
                0x18000000u, {{1, {993, 993, 993, 996}}, {60, {988, 988, 988, 991}}}, {}, 0}),
    [](const ::testing::TestParamInfo<XorCase>& i) { return RowName(i.index, i.param.what); });

// Bad blocks are counted in target numbers: device block 993 is target 1,
// device block 0 target 992 (in no partition).
TEST(XorScheme, CountsConvertedBadBlocksPerPartition) {
    SchemeHarness h(bbmtest::ThisDevice(), Select(86) + Table({{0, 63, 60}, {960, 1023, 60}}));
    auto& m = dynamic_cast<BBMgr_BH200_Broadcom&>(h.Build());
    ASSERT_EQ(h.PowerUp({{1, 0x4}, {31, 0x4}, {993, 0x2}}), 0);
    // The first argument is the DUT and the second the partition, counted from 0. Device block 993
    // is target 1 and falls into partition 0.
    EXPECT_EQ(m.BadCount(1, 0), 1u);
    EXPECT_EQ(m.BadCount(1, 1), 0u);
    EXPECT_EQ(m.BadCount(0, 0), 0u);
    // Device blocks 1 and 31 are targets 993 and 1023.
    EXPECT_EQ(m.BadCount(2, 0), 0u);
    EXPECT_EQ(m.BadCount(2, 1), 2u);
    EXPECT_EQ(m.LogicalOf(1), 993u);
    EXPECT_EQ(m.LogicalOf(31), 1023u);
}

TEST(XorScheme, ConversionsAreInverse) {
    for (uint32_t blocks : {1024u, 2048u, 8192u}) {
        SchemeHarness h(Blocks(blocks), Select(86) + Table({{0, 63, 60}}));
        auto& m = dynamic_cast<BBMgr_BH200_Broadcom&>(h.Build());
        // 7 shares no factor with the 32 blocks of a group, so the steps reach every position
        // inside a group without visiting every block.
        for (uint32_t v = 0; v < blocks; v += 7) EXPECT_EQ(m.LogicalOf(m.PhysicalOf(v)), v) << blocks << " " << v;
    }
}

// One refused table with the geometry that makes it invalid; the text is compared in full.
struct RefuseCase {
    const char* what;
    Geometry geo;
    std::vector<Part> parts;
    const char* text;
};

class XorRefusals : public ::testing::TestWithParam<RefuseCase> {};

TEST_P(XorRefusals, Raise553BeforeAnySelection) {
    const RefuseCase& c = GetParam();
    SchemeHarness h(c.geo, Select(86) + Table(c.parts));
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, c.text);
    // An empty call log shows that the table and the window are checked before the host's block
    // selection is touched.
    EXPECT_TRUE(Calls(h).empty());
}

// {4090, 4100, 5} starts inside the window and is refused for its End. The last two rows use
// partitions that fit the window, so their texts come from the checks of the table itself: block 5
// lies inside 0 to 9, and 12 blocks of data do not fit into 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, XorRefusals,
    ::testing::Values(
        // 1 MiB: the window puts block 0 at device block 992.
        RefuseCase{"small device maps outside", Small(), TwoParts(), "XOR window: partition 0 maps outside the device."},
        // 1 GiB: no offset, the window ends at block 4096.
        RefuseCase{"partition past the 512 MiB window", Blocks(8192), {{0, 9, 8}, {4090, 4100, 5}},
                   "XOR window: partition 1 maps outside the device."},
        RefuseCase{"overlap", bbmtest::ThisDevice(), {{0, 9, 8}, {5, 20, 5}}, "Partition overlap."},
        RefuseCase{"Length over Size", bbmtest::ThisDevice(), {{0, 9, 12}}, "Partition length exceeds partition size."}),
    [](const ::testing::TestParamInfo<RefuseCase>& i) { return RowName(i.index, i.param.what); });

// The selection is the master's, in target numbers.
TEST(XorScheme, SelectsAsTheQmpMaster) {
    // The log of scheme 26 on the same geometry and table serves as the expected value, so a
    // change to the master's selection is followed here without new numbers.
    SchemeHarness qmp(bbmtest::ThisDevice(), Select(26) + Table(TwoParts()));
    qmp.Build();
    SchemeHarness x(bbmtest::ThisDevice(), Select(86) + Table(TwoParts()));
    x.Build();
    EXPECT_EQ(Calls(x), Calls(qmp));
    // Two empty logs would be equal as well, so this makes sure that something was compared.
    EXPECT_FALSE(Calls(x).empty());
}

}  // namespace
