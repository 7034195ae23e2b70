// Palm MultiPartition in the scheme-level harness: the reserve zones out of
// the selection, the per-partition walks, the reserve-zone blocks on the
// highest block good everywhere, the per-partition bad-block limits and the
// refusals.
#include <gtest/gtest.h>

#include "tests/bbm/schemes/partition/PartitionTestUtil.h"

namespace {

using namespace parttest;
using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;

struct Zones {
    uint32_t b, k, t, o;
};

std::string Settings(const Zones& z) {
    return Select(93) + "PMP: BootCode Parition MaxBB=" + std::to_string(z.b) +
           "\nPMP: Tokens Parition MaxBB=" + std::to_string(z.k) +
           "\nPMP: Tokens Parition Physical Block starts=" + std::to_string(z.t) +
           "\nPMP: OS Image Parition Physical Block starts=" + std::to_string(z.o) + "\n";
}

const Zones kExample{2, 4, 8, 64};

TEST(PalmSelection, ReserveZonesOut) {
    SchemeHarness h(bbmtest::ThisDevice(), Settings(kExample));
    h.Build();
    EXPECT_EQ(Calls(h), (std::vector<std::string>{"-6", "-7", "-60", "-61", "-62", "-63", "C"}));
}

struct WalkCase {
    const char* what;
    BadList bad;
    uint32_t logical;
    std::array<uint32_t, 4> physical;
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.what; }

class PalmWalks : public ::testing::TestWithParam<WalkCase> {};

TEST_P(PalmWalks, Translate) {
    const WalkCase& c = GetParam();
    SchemeHarness h(bbmtest::ThisDevice(), Settings(kExample));
    h.Build();
    ASSERT_EQ(h.PowerUp(c.bad), 0);
    EXPECT_EQ(h.Translate(c.logical), c.physical);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PalmWalks,
    ::testing::Values(WalkCase{"tokens walk passes bad 9", {{9, 0x1}}, 10, {11, 10, 10, 10}},
                      WalkCase{"first tokens block bad", {{8, 0x2}}, 8, {8, 9, 8, 8}},
                      WalkCase{"boot walk", {{1, 0x4}}, 3, {3, 3, 4, 3}},
                      // Bad blocks of the partitions before do not move the OS image.
                      WalkCase{"OS walk from its own start", {{3, 0x8}, {9, 0x8}, {63, 0x8}}, 64, {64, 64, 64, 64}},
                      WalkCase{"OS walk passes its own bad block", {{64, 0x8}}, 64, {64, 64, 64, 65}},
                      WalkCase{"reserve zone: last block", {}, 6, {1023, 1023, 1023, 1023}},
                      WalkCase{"reserve zone: last block bad on one socket", {{1023, 0x4}}, 62, {1022, 1022, 1022, 1022}}),
    [](const ::testing::TestParamInfo<WalkCase>& i) { return RowName(i.index, i.param.what); });

struct LimitCase {
    const char* what;
    Zones z;
    BadList bad;
    bool host_stops;
    std::vector<std::string> lines;
    std::vector<uint8_t> masks;
    int result;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.what; }

class PalmLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(PalmLimits, ReportsAndResult) {
    const LimitCase& c = GetParam();
    host::HostConfig cfg;
    if (c.host_stops) cfg.miscompare.kind = host::MisCompareConfig::kStop;
    SchemeHarness h(bbmtest::ThisDevice(), cfg, Settings(c.z));
    h.Build();
    h.ClearLog();
    EXPECT_EQ(h.PowerUp(c.bad), c.result);
    std::vector<std::string> lines;
    for (const auto& l : h.Log()) {
        if (l.rfind("There are too many", 0) == 0) lines.push_back(l);
    }
    EXPECT_EQ(lines, c.lines);
    std::vector<uint8_t> masks;
    for (const auto& r : h.Reports()) {
        EXPECT_EQ(r.op, 6u);
        masks.push_back(r.mask);
    }
    EXPECT_EQ(masks, c.masks);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PalmLimits,
    ::testing::Values(
        LimitCase{"bad 7 counts in the boot code", {0, 0, 8, 64}, {{7, 0x1}}, false,
                  {"There are too many bad blocks#1 in bootcode partition on DUT0 \n"}, {0x1}, 0},
        LimitCase{"bad 8 counts in the tokens", {0, 0, 8, 64}, {{8, 0x2}}, false,
                  {"There are too many bad blocks#1 in tokens partition on DUT1 \n"}, {0x2}, 0},
        LimitCase{"within both limits", kExample, {{6, 0x1}, {7, 0x1}, {60, 0x1}, {63, 0x1}, {100, 0x1}}, false, {},
                  {}, 0},
        LimitCase{"boot code checked before tokens", {1, 1, 8, 64}, {{2, 0x4}, {3, 0x4}, {8, 0x4}, {9, 0x4}}, false,
                  {"There are too many bad blocks#2 in bootcode partition on DUT2 \n"}, {0x4}, 0},
        LimitCase{"host stops: every socket still examined", {0, 0, 8, 64}, {{7, 0x1}, {8, 0x8}}, true,
                  {"There are too many bad blocks#1 in bootcode partition on DUT0 \n",
                   "There are too many bad blocks#1 in tokens partition on DUT3 \n"},
                  {0x1, 0x8}, 1}),
    [](const ::testing::TestParamInfo<LimitCase>& i) { return RowName(i.index, i.param.what); });

struct RefusalCase {
    const char* what;
    std::string settings;
    std::string text;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.what; }

class PalmRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(PalmRefusals, RefusedAtInitialize) {
    const RefusalCase& c = GetParam();
    SchemeHarness h(bbmtest::ThisDevice(), c.settings);
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, c.text);
    EXPECT_EQ(e->file, "..\\BBMgr_Palm_MultiPartition");
}

std::string Without(const std::string& s, const std::string& name) {
    const size_t at = s.find(name);
    const size_t end = s.find('\n', at);
    return s.substr(0, at) + s.substr(end + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PalmRefusals,
    ::testing::Values(
        RefusalCase{"boot reserve above the tokens start", Settings({9, 4, 8, 64}),
                    "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock"},
        RefusalCase{"tokens reserve fills the tokens", Settings({2, 56, 8, 64}),
                    "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock"},
        RefusalCase{"OS before the tokens", Settings({2, 4, 64, 8}), "PMP: partition starts out of order."},
        RefusalCase{"OS on the tokens start", Settings({2, 0, 8, 8}), "PMP: partition starts out of order."},
        RefusalCase{"OS past the device", Settings({2, 4, 8, 1024}), "PMP: partition starts out of order."},
        RefusalCase{"boot reserve missing", Without(Settings(kExample), "PMP: BootCode"),
                    "Missed Special Feature 'PMP: BootCode Parition MaxBB'"},
        RefusalCase{"tokens reserve missing", Without(Settings(kExample), "PMP: Tokens Parition MaxBB"),
                    "Missed Special Feature 'PMP: Tokens Parition MaxBB'"},
        RefusalCase{"tokens start missing", Without(Settings(kExample), "PMP: Tokens Parition Physical"),
                    "Missed PMP: Tokens Parition Physical Block starts'"},
        RefusalCase{"OS start missing", Without(Settings(kExample), "PMP: OS Image"),
                    "Missed PMP: OS Image Parition Physical Block starts'"}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return RowName(i.index, i.param.what); });

TEST(PalmReserveZone, NoFreeBlockAboveTheProgrammedArea) {
    // 1024 - 20 + 42 blocks programmed reach the last device block.
    SchemeHarness h(bbmtest::ThisDevice(), Settings({2, 40, 8, 64}));
    h.Build();
    ASSERT_EQ(h.PowerUp({}), 0);
    const auto e = Raised([&] { h.Translate(30); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Too many BadBlocks ERROR: Please use another chip to load!");
}

}  // namespace
