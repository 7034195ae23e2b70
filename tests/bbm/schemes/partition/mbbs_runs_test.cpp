// The three-run MBBS scheme in the scheme-level harness: each run's maps on
// sockets with different bad blocks, the leaving out of sockets without a
// block, the reports, the selection, the mark and the refusals.
#include <gtest/gtest.h>

#include <map>

#include "bbm/schemes/partition/BBMgr_MBBS_MPF.h"
#include "tests/bbm/BbmTestUtil.h"
#include "tests/bbm/schemes/partition/MbbsTestUtil.h"

namespace {

using namespace parttest;
using namespace mbbstest;
using bbmtest::Raised;
using bbmtest::SchemeHarness;

// Run 1 = partition 0 (0..3), run 2 = partition 1 (4..7), run 3 = partition 2 (8..17).
const std::vector<MPart> kRuns = {{0, 2, 4}, {4, 4, 4}, {8, 8, 10}};

host::HostConfig Answering(bool stop) {
    host::HostConfig cfg;
    if (stop) cfg.miscompare.kind = host::MisCompareConfig::kStop;
    return cfg;
}

// The socket failures the power-up posted (the framework's block 0 check and the runs').
std::vector<std::string> Reported(SchemeHarness& h) {
    std::vector<std::string> out;
    for (const auto& l : h.Log())
        if (l.rfind("Not enough", 0) == 0 || l.rfind("Block 0", 0) == 0) out.push_back(l);
    return out;
}

struct RunCase {
    const char* what;
    std::string settings;
    BadList bad;
    bool host_stops;
    std::map<int, std::vector<uint32_t>> maps;  // DUT -> map of 0..17; others in place
    std::vector<std::string> lines;
    std::vector<uint8_t> masks;
    int result;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.what; }

class MbbsRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(MbbsRuns, MapsReportsAndResult) {
    const RunCase& c = GetParam();
    SchemeHarness h(Small(), Answering(c.host_stops), Select(243) + c.settings);
    h.Build();
    h.ClearLog();
    EXPECT_EQ(h.PowerUp(c.bad), c.result);
    const auto maps = Maps(h, 0, 17);
    for (int s = 0; s < 4; ++s) {
        const auto it = c.maps.find(s);
        EXPECT_EQ(maps[s], it != c.maps.end() ? it->second : Ident(0, 17)) << "DUT " << s;
    }
    EXPECT_EQ(Reported(h), c.lines);
    std::vector<uint8_t> masks;
    for (const auto& r : h.Reports()) {
        EXPECT_EQ(r.op, 6u);
        EXPECT_EQ(r.address, 0u);
        EXPECT_EQ(r.data, 1u);
        masks.push_back(r.mask);
    }
    EXPECT_EQ(masks, c.masks);
}

constexpr uint32_t N = NO_BLOCK;


INSTANTIATE_TEST_SUITE_P(
    Cases, MbbsRuns,
    ::testing::Values(
        RunCase{"run 1 single block left out on its socket only", Mbbs(kRuns), {{1, 0x1}}, false,
                {{0, {0, N, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}}}, {}, {}, 0},
        RunCase{"run 2 pair left out whole", Mbbs(kRuns), {{5, 0x2}}, false,
                {{1, {0, 1, 2, 3, N, N, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}}}, {}, {}, 0},
        RunCase{"run 3 skips", Mbbs(kRuns), {{9, 0x8}}, false,
                {{3, {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18}}}, {}, {}, 0},
        RunCase{"all of partition 0 bad on DUT 2: later runs still mapped", Mbbs(kRuns),
                {{0, 0x4}, {1, 0x4}, {2, 0x4}, {3, 0x4}}, false,
                {{2, {N, N, N, N, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}}},
                {"Block 0 is bad on Skt2", "Not enough blocks in partition 0 on SKT 2 \n"}, {0x4, 0x4}, 0},
        RunCase{"a failed run 1 partition leaves its run's later partitions without blocks",
                Mbbs({{0, 1, 2}, {2, 2, 2}, {4, 4, 4}, {8, 8, 10}}) + "ALG_MBBS: BBS 0 partition=1\n"
                                                                   "ALG_MBBS: BBS 1 partition=2\n",
                {{0, 0x1}, {1, 0x1}}, false, {{0, {N, N, N, N, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}}},
                {"Block 0 is bad on Skt4", "Not enough blocks in partition 0 on SKT 4 \n"}, {0x1, 0x1}, 0},
        RunCase{"no good pair in run 2", Mbbs(kRuns), {{4, 0x8}, {7, 0x8}}, false,
                {{3, {0, 1, 2, 3, N, N, N, N, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}}},
                {"Not enough blocks in partition 1 on SKT 1 \n"}, {0x8}, 0},
        RunCase{"run 3 beyond its reserve: data stays inside the partition", Mbbs(kRuns),
                {{8, 0x2}, {9, 0x2}, {10, 0x2}}, false,
                {{1, {0, 1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14, 15, 16, 17, N, 19, 20}}},
                {"Not enough blocks in partition 2 on SKT 3 \n"}, {0x2}, 0},
        RunCase{"host stops: every socket mapped and reported, then 1", Mbbs(kRuns), {{4, 0x5}, {6, 0x5}}, true,
                {{0, {0, 1, 2, 3, N, N, N, N, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
                 {2, {0, 1, 2, 3, N, N, N, N, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}}},
                {"Not enough blocks in partition 1 on SKT 4 \n", "Not enough blocks in partition 1 on SKT 2 \n"},
                {0x1, 0x4}, 1}),
    [](const ::testing::TestParamInfo<RunCase>& i) { return RowName(i.index, i.param.what); });

TEST(MbbsRuns, SocketWithoutABlockIsLeftOutOfThePage) {
    SchemeHarness h(Small(), Select(243) + Mbbs(kRuns));
    h.Build();
    h.LoadPatternImage();
    ASSERT_EQ(h.PowerUp({{1, 0x1}}), 0);
    for (uint32_t block : {1u, 2u}) {
        ImagePageInfo w = h.Window(block, 1);
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
        uint8_t* ptr[4] = {nullptr, nullptr, nullptr, nullptr};
        h.Scheme()->PageDataGet(block, 0, mode, ptr, w);
        ASSERT_NE(ptr[1], nullptr);
        EXPECT_EQ(ptr[0], block == 1 ? nullptr : ptr[1]) << block;
        EXPECT_EQ(mode, block == 1 ? BadBlockMgr::DATA_MODE_SET : BadBlockMgr::DATA_MODE_GANG) << block;
        EXPECT_EQ(ptr[2], ptr[1]);
        EXPECT_EQ(ptr[3], ptr[1]);
    }
}

TEST(MbbsSelection, DeselectsGapsReservesAndTailWithACommitPerIndex) {
    bbmtest::Geometry g = Small();
    g.dev_blocks = g.img_blocks = 64;
    SchemeHarness h(g, Select(243) + Mbbs({{2, 6, 8}, {10, 8, 10}}));
    BadBlockMgr& m = h.Build();
    // Two commits for the run bounds, then indices 15 down to 0.
    std::vector<std::string> want(15, "C");
    Append(want, Off(63, 18));
    Append(want, {"C", "-9", "-8", "C", "-1", "-0", "C"});
    EXPECT_EQ(Calls(h), want);
    auto& s = dynamic_cast<BBMgr_MBBS_MPF&>(m);
    EXPECT_TRUE(s.IsPartitionUsed(1));
    EXPECT_FALSE(s.IsPartitionUsed(2));
    EXPECT_EQ(s.Partitions().part[1].end, 19u);
}

TEST(MbbsSelection, PartitionWithoutSizeIsNotInUse) {
    SchemeHarness h(Small(), Select(243) + Mbbs(kRuns) + "ALG_MBBS: Partition 3 Start=20\n"
                                                         "ALG_MBBS: Partition 3 Length=2\n");
    auto& s = dynamic_cast<BBMgr_MBBS_MPF&>(h.Build());
    EXPECT_FALSE(s.IsPartitionUsed(3));
    EXPECT_EQ(s.Partitions().part[3].start, NO_BLOCK);
}

struct MarkCase {
    const char* what;
    uint32_t width, main_words, spare_words;
    std::string settings;
    uint32_t entries;
    std::map<uint32_t, uint16_t> codes;
};

void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.what; }

class MbbsMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(MbbsMarks, QmpDescription) {
    const MarkCase& c = GetParam();
    bbmtest::Geometry g = Small();
    g.data_width = c.width;
    g.page_size = c.main_words;
    g.spare_size = c.spare_words;
    SchemeHarness h(g, Select(243) + Mbbs(kRuns) + c.settings);
    BadBlockMgr& m = h.Build();
    EXPECT_EQ(m.HasSpecialBBmark(), 1);
    EXPECT_EQ(m.BBMDisturbBlankCheck(), 1);
    ASSERT_EQ(dynamic_cast<BBMgr_MBBS_MPF&>(m).Mark().Entries(), c.entries);
    const uint16_t* d = m.GetSpecialBBmark();
    for (uint32_t i = 0; i < c.entries; ++i) {
        const auto it = c.codes.find(i);
        EXPECT_EQ(d[i], it != c.codes.end() ? it->second : 0) << "entry " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MbbsMarks,
    ::testing::Values(MarkCase{"8-bit 512-byte page", 8, 512, 16, "", 16, {{0, 3}, {5, 3}, {15, 15}}},
                      MarkCase{"8-bit 2048-byte page", 8, 2048, 64, "", 64, {{0, 3}, {63, 15}}},
                      MarkCase{"8-bit offset 1", 8, 2048, 64, "Special BB Mark Valid=1\nBad Block Marker Offset=1\n",
                               64, {{0, 3}, {1, 3}, {63, 15}}},
                      MarkCase{"16-bit offset 2 masks 2", 16, 1024, 32,
                               "Special BB Mark Valid=1\nBad Block Marker Offset=2\nBad Block Mark Masks=2\n", 64,
                               {{0, 5}, {2, 5}, {63, 15}}}),
    [](const ::testing::TestParamInfo<MarkCase>& i) { return RowName(i.index, i.param.what); });

struct RefusalCase {
    const char* what;
    std::string settings;
    std::string text;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.what; }

class MbbsRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(MbbsRefusals, RefusedAtInitialize) {
    const RefusalCase& c = GetParam();
    SchemeHarness h(Small(), Select(243) + c.settings);
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, c.text);
    EXPECT_EQ(e->file, "..\\BBMgr_MBBS_MPF");
    h.Destroy();
    EXPECT_EQ(h.Host().memory().live_bytes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MbbsRefusals,
    ::testing::Values(
        RefusalCase{"Length over Size", Mbbs({{0, 5, 4}, {4, 2, 2}}), "Partition size too small for data."},
        RefusalCase{"partition 3 starting inside partition 2", Mbbs({{0, 2, 4}, {4, 2, 2}, {6, 4, 6}, {10, 2, 4}}),
                    "Partition overlap."},
        RefusalCase{"used partition after an unused one from index 2", Mbbs(kRuns) + Mbbs({}) +
                        "ALG_MBBS: Partition 4 Start=40\nALG_MBBS: Partition 4 Length=2\nALG_MBBS: Partition 4 Size=2\n",
                    "Partition overlap."},
        RefusalCase{"run bound above 15", Mbbs(kRuns) + "ALG_MBBS: BBS 1 partition=16\n", "BBS Partition index error."},
        RefusalCase{"run 2 bound below run 1's", Mbbs(kRuns) + "ALG_MBBS: BBS 0 partition=2\nALG_MBBS: BBS 1 partition=1\n",
                    "BBS Partition index error."},
        RefusalCase{"run 1 partition not in use", "", "BBS Partition index error."},
        RefusalCase{"run 2 partition not in use", Mbbs({{0, 2, 4}}), "BBS Partition index error."},
        RefusalCase{"odd Size in run 2", Mbbs({{0, 2, 4}, {4, 2, 3}}), "BBS 2 must be aligned to 2."}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return RowName(i.index, i.param.what); });

TEST(MbbsRefusals, PartitionOneInsidePartitionZeroIsAccepted) {
    SchemeHarness h(Small(), Select(243) + Mbbs({{0, 2, 4}, {2, 2, 2}}));
    EXPECT_FALSE(Raised([&] { h.Build(); }));
}

TEST(MbbsLifetime, DtorLineAndNothingLeft) {
    SchemeHarness h(Small(), Select(243) + Mbbs(kRuns));
    h.Build();
    ASSERT_EQ(h.PowerUp({{3, 0x1}}), 0);
    h.Destroy();
    EXPECT_EQ(h.Host().memory().live_bytes(), 0u);
}

}  // namespace
