// The per-socket bad-block lists: reports, the default checks after a scan,
// the required-good area, posting the lists, and a second Initialize.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/BBMgr_Skip.h"
#include "bbm/BadBlockMgr.h"
#include "core/LM_Phapi.h"
#include "tests/bbm/BbmTestUtil.h"
#include "tests/support/SchemeHarness.h"

namespace {

using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;

const char* kSkip = "Bad block handling type=1\n";

// A skip scheme built on the host, before any power-up.
struct Lists : ::testing::Test {
    SchemeHarness h{bbmtest::ThisDevice(), kSkip};
    BadBlockMgr& s = h.Build();
    void SetUp() override { h.ClearLog(); }
    void Report(uint8_t mask, uint32_t first, uint32_t n) {
        for (uint32_t b = first; b < first + n; ++b) s.ReportBadBlock(mask, b);
    }
};

TEST_F(Lists, OverflowListsMaxPlusOneAndCountsEveryReport) {
    s.NewDevicesNotify();
    Report(0x1, 1, 25);
    EXPECT_EQ(s.Listed(0), 21u);
    EXPECT_EQ(s.Found(0), 25u);
    EXPECT_EQ(s.List(0)[20].block, 21u);
    EXPECT_EQ(s.Listed(1), 0u);

    EXPECT_EQ(s.BadBlocksReadNotify(), 0);
    ASSERT_EQ(h.Log().size(), 1u);
    EXPECT_EQ(h.Log()[0], "To many bad blocks on Skt4, need:22 blocks");
    EXPECT_EQ(s.Listed(0), 20u);
    EXPECT_EQ(s.List(0)[19].block, 20u);
    ASSERT_EQ(h.Reports().size(), 1u);
    EXPECT_EQ(h.Reports()[0].op, 6u);
    EXPECT_EQ(h.Reports()[0].mask, 0x1);
    EXPECT_EQ(h.Reports()[0].address, 0u);
    EXPECT_EQ(h.Reports()[0].data, 1u);
}

TEST_F(Lists, Block0BadOnDut3NamesSocket1) {
    s.NewDevicesNotify();
    s.ReportBadBlock(0x8, 0);
    EXPECT_EQ(s.BadBlocksReadNotify(), 0);
    ASSERT_EQ(h.Log().size(), 1u);
    EXPECT_EQ(h.Log()[0], "Block 0 is bad on Skt1");
    ASSERT_EQ(h.Reports().size(), 1u);
    EXPECT_EQ(h.Reports()[0].mask, 0x8);
}

TEST_F(Lists, EverySocketIsExaminedInDutOrder) {
    s.NewDevicesNotify();
    s.ReportBadBlock(0x4, 0);
    Report(0x1, 100, 21);
    EXPECT_EQ(s.BadBlocksReadNotify(), 0);
    ASSERT_EQ(h.Log().size(), 2u);
    EXPECT_EQ(h.Log()[0], "To many bad blocks on Skt4, need:22 blocks");
    EXPECT_EQ(h.Log()[1], "Block 0 is bad on Skt2");
    ASSERT_EQ(h.Reports().size(), 2u);
    EXPECT_EQ(h.Reports()[0].mask, 0x1);
    EXPECT_EQ(h.Reports()[1].mask, 0x4);
}

TEST_F(Lists, NewDevicesNotifyClearsBothWordsAndCounts) {
    s.NewDevicesNotify();
    Report(0xF, 5, 3);
    s.NewDevicesNotify();
    for (int d = 0; d < 4; ++d) {
        EXPECT_EQ(s.Listed(d), 0u);
        EXPECT_EQ(s.Found(d), 0u);
        EXPECT_EQ(s.List(d)[0].block, 0u);
        EXPECT_EQ(s.List(d)[0].companion, 0u);
    }
    EXPECT_EQ(s.BadBlocksReadNotify(), 0);
    EXPECT_TRUE(h.Log().empty());
}

TEST(ListsStop, AHostAnswerOf0MakesTheResult1) {
    host::HostConfig cfg;
    cfg.miscompare.kind = host::MisCompareConfig::kStop;
    SchemeHarness h(bbmtest::ThisDevice(), cfg, kSkip);
    h.Build();
    EXPECT_EQ(h.PowerUp({{0, 0x2}}), 1);
    EXPECT_TRUE(bbmtest::Contains(h.Log(), "Block 0 is bad on Skt3"));
}

TEST(ListsGate, ReportsBeforeInitializeAreRefused) {
    SchemeHarness h(bbmtest::ThisDevice(), kSkip);
    BadBlockMgr& s = h.ConstructOnly();
    for (auto call : {+[](BadBlockMgr& m) { m.ReportBadBlock(1, 3); }, +[](BadBlockMgr& m) { m.NewDevicesNotify(); }}) {
        const auto e = Raised([&] { call(s); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 32u);
        EXPECT_EQ(e->text, "not intialized");
    }
    // Without Initialize the spare words do not count.
    EXPECT_EQ(s.NumWordsProgPerPageGet(0, 0), 2048u);
    s.Initialize();
    EXPECT_EQ(s.NumWordsProgPerPageGet(0, 0), 2112u);
    EXPECT_EQ(s.NumWordsReadPerPageGet(0, 0), 2112u);
}

// ------------------------------------------------------------------ required-good area

struct AreaCase {
    const char* settings;
    std::vector<std::pair<uint32_t, uint8_t>> bad;
    std::vector<std::string> log;
};

class RequiredGoodArea : public ::testing::TestWithParam<AreaCase> {};

TEST_P(RequiredGoodArea, Findings) {
    SchemeHarness h(bbmtest::ThisDevice(), std::string(kSkip) + GetParam().settings);
    h.Build();
    h.ClearLog();
    h.PowerUp(GetParam().bad);
    std::vector<std::string> findings;
    for (const auto& l : h.Log()) {
        if (l.rfind("Skt", 0) != 0) findings.push_back(l);
    }
    EXPECT_EQ(findings, GetParam().log);
}

const char* kArea = "Required good block area: Start block=10\nRequired good block area: Number of blocks=5\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, RequiredGoodArea,
    ::testing::Values(AreaCase{kArea, {{12, 0x2}}, {"Bad block in Required good block area on Skt3"}},
                      AreaCase{kArea, {{10, 0x1}}, {"Bad block in Required good block area on Skt4"}},
                      AreaCase{kArea, {{14, 0x1}}, {"Bad block in Required good block area on Skt4"}},
                      AreaCase{kArea, {{9, 0x1}, {15, 0x1}}, {}},
                      // Block 0 is tested first, and the first finding ends the socket.
                      AreaCase{kArea, {{0, 0x1}, {12, 0x1}}, {"Block 0 is bad on Skt4"}},
                      // Without the settings the area is empty.
                      AreaCase{"", {{1, 0x1}, {12, 0x1}}, {}},
                      AreaCase{"", {{0, 0x1}}, {"Block 0 is bad on Skt4"}}));

struct AreaBounds {
    uint32_t start, count;
    bool refused;
};

class RequiredGoodBounds : public ::testing::TestWithParam<AreaBounds> {};

TEST_P(RequiredGoodBounds, TheAreaMustLieInTheDevice) {
    const AreaBounds& c = GetParam();
    SchemeHarness h(bbmtest::ThisDevice(), std::string(kSkip) + "Required good block area: Start block=" +
                                                std::to_string(c.start) +
                                                "\nRequired good block area: Number of blocks=" +
                                                std::to_string(c.count) + "\n");
    const auto e = Raised([&] { h.Build(); });
    EXPECT_EQ(e.has_value(), c.refused);
    if (e) {
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, "NeededGoodBlock area exceeds device size.");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RequiredGoodBounds,
                         ::testing::Values(AreaBounds{1020, 4, false}, AreaBounds{1021, 4, true},
                                           AreaBounds{0, 1024, false}, AreaBounds{0, 1025, true},
                                           // start + count wraps to 1 in 32 bits
                                           AreaBounds{0xFFFFFFFFu, 2, true}, AreaBounds{2, 0xFFFFFFFFu, true}));

// A composite's sub-scheme gets no area and no block-0 check; the overflow check stays.
TEST(SubScheme, OnlyTheOverflowCheck) {
    SchemeHarness h(bbmtest::ThisDevice(), std::string(kSkip) + "Required good block area: Start block=5000\n");
    BadBlockMgr& s = h.ConstructOnly();
    s.SetSubscheme(true);
    s.Initialize();
    EXPECT_EQ(s.NeededGoodSize(), 0u);
    h.ClearLog();
    s.NewDevicesNotify();
    s.ReportBadBlock(0x1, 0);
    for (uint32_t b = 1; b <= 21; ++b) s.ReportBadBlock(0x2, b);
    s.BadBlocksReadNotify();
    ASSERT_EQ(h.Log().size(), 1u);
    EXPECT_EQ(h.Log()[0], "To many bad blocks on Skt3, need:22 blocks");
}

// ------------------------------------------------------------------ posting

TEST(PostBadBlockInfo, OneLinePerSocket) {
    SchemeHarness h(bbmtest::ThisDevice(), kSkip, 0x7);  // DUT 3 not populated
    h.Build();
    h.ClearLog();
    h.PowerUp({{17, 0x1}, {305, 0x1}});
    ASSERT_GE(h.Log().size(), 4u);
    EXPECT_EQ(h.Log()[0], "Skt4 bad blocks= < 2> 17, 305,");
    EXPECT_EQ(h.Log()[1], "Skt3 bad blocks= < 0>");
    EXPECT_EQ(h.Log()[2], "Skt2 bad blocks= < 0>");
    EXPECT_EQ(h.Log()[3], "Skt1 bad blocks= <disabled> ");
}

// Checks that pieces hold the whole line, end at commas and fit the log.
void ExpectPiecesOf(const std::vector<std::string>& pieces, const std::string& whole) {
    std::string joined;
    for (size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_LE(pieces[i].size(), 85u) << pieces[i];
        if (i + 1 < pieces.size()) {
            EXPECT_EQ(pieces[i].back(), ',') << pieces[i];
        }
        joined += pieces[i];
    }
    EXPECT_EQ(joined, whole);
}

TEST(PostBadBlockInfo, AnOverfullListShowsBothCountsAndIsSplitAtCommas) {
    SchemeHarness h(bbmtest::ThisDevice(), kSkip);
    BadBlockMgr& s = h.Build();
    h.ClearLog();
    s.NewDevicesNotify();
    for (uint32_t b = 1; b <= 25; ++b) s.ReportBadBlock(0x1, b);
    s.PostBadBlockInfo();
    std::string whole = "Skt4 bad blocks= <25> found(only 21 listed)";
    for (uint32_t b = 1; b <= 21; ++b) whole += " " + std::to_string(b) + ",";
    ASSERT_EQ(h.Log().size(), 5u);
    const std::vector<std::string> pieces(h.Log().begin(), h.Log().end() - 3);
    EXPECT_GT(pieces.size(), 1u);
    ExpectPiecesOf(pieces, whole);
    EXPECT_EQ(h.Log()[4], "Skt1 bad blocks= < 0>");
}

TEST(PostBadBlockInfo, ThirtyFourDigitBlocks) {
    Geometry g;
    g.dev_blocks = 2048;
    g.img_blocks = 64;
    g.pages_per_blk = 2;
    g.blk_bad_max = 40;
    SchemeHarness h(g, kSkip);
    h.Build();
    std::vector<std::pair<uint32_t, uint8_t>> bad;
    std::string whole = "Skt4 bad blocks= <30>";
    for (uint32_t b = 1000; b < 1030; ++b) {
        bad.push_back({b, 0x1});
        whole += " " + std::to_string(b) + ",";
    }
    h.ClearLog();
    h.PowerUp(bad);
    const std::vector<std::string> pieces(h.Log().begin(), h.Log().end() - 3);
    ExpectPiecesOf(pieces, whole);
}

// ------------------------------------------------------------------ MgrLogMsg

struct LogCase {
    std::string text;
    int length;
    std::vector<std::string> pieces;
};

class MgrLogMsg : public ::testing::TestWithParam<LogCase> {};

TEST_P(MgrLogMsg, Pieces) {
    SchemeHarness h(bbmtest::ThisDevice(), kSkip);
    BadBlockMgr& s = h.Build();
    h.ClearLog();
    s.MgrLogMsg(GetParam().text.c_str(), GetParam().length);
    EXPECT_EQ(h.Log(), GetParam().pieces);
}

std::string Rep(char c, size_t n) { return std::string(n, c); }

INSTANTIATE_TEST_SUITE_P(
    Cases, MgrLogMsg,
    ::testing::Values(LogCase{"short, line", 200, {"short, line"}}, LogCase{Rep('a', 85), 200, {Rep('a', 85)}},
                      // The length ends the text before its zero.
                      LogCase{Rep('b', 100), 10, {Rep('b', 10)}},
                      LogCase{Rep('a', 40) + "," + Rep('b', 44), 200, {Rep('a', 40) + "," + Rep('b', 44)}},
                      LogCase{Rep('a', 40) + "," + Rep('b', 50), 200, {Rep('a', 40) + ",", Rep('b', 50)}},
                      // The last comma that fits, kept with its piece.
                      LogCase{Rep('a', 10) + "," + Rep('b', 10) + "," + Rep('c', 70), 200,
                              {Rep('a', 10) + "," + Rep('b', 10) + ",", Rep('c', 70)}},
                      // No comma in the window: cut at 85 characters.
                      LogCase{Rep('x', 200), 200, {Rep('x', 85), Rep('x', 85), Rep('x', 30)}},
                      LogCase{Rep('x', 90) + "," + Rep('y', 3), 200, {Rep('x', 85), Rep('x', 5) + "," + Rep('y', 3)}}));

// ------------------------------------------------------------------ spare area

struct SpareCase {
    uint32_t value;
    const char* word;
};

class SpareArea : public ::testing::TestWithParam<SpareCase> {};

TEST_P(SpareArea, TheSettingIsAnnouncedAndTheSpareStaysOn) {
    SchemeHarness h(bbmtest::ThisDevice(),
                    std::string(kSkip) + "Spare area=" + std::to_string(GetParam().value) + "\n");
    std::vector<std::string> debug;
    BadBlockMgr* s = nullptr;
    debug = bbmtest::DebugLinesOf([&] { s = &h.Build(); });
    ASSERT_EQ(h.Log().size(), 2u);
    EXPECT_EQ(h.Log()[1], std::string("Spare Area settings = ") + GetParam().word);
    EXPECT_TRUE(bbmtest::Contains(
        debug, "Please note spare area will normally programmed even set as DISABLED unless BBM has other handling"));
    EXPECT_EQ(s->SpareEnable(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Values, SpareArea,
                         ::testing::Values(SpareCase{0, "unused"}, SpareCase{1, "enabled"}, SpareCase{2, "ecc"},
                                           SpareCase{3, "ecc linux"}, SpareCase{4, "update ecc field"},
                                           SpareCase{5, "ecc imx31"}, SpareCase{6, "unkonw option"},
                                           SpareCase{9, "unkonw option"}));

TEST(SpareAreaAbsent, NoLine) {
    SchemeHarness h(bbmtest::ThisDevice(), kSkip);
    h.Build();
    EXPECT_EQ(h.Log().size(), 1u);  // the scheme's own line only
}

// ------------------------------------------------------------------ second Initialize

// A scheme that changes the list size before the base Initialize, as the
// replacement schemes do.
class ResizingScheme : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    void SetMax(uint32_t m) { m_blk_bad_max = m; }
};

TEST(SecondInitialize, KeepsTheListsAndTheirContents) {
    SchemeHarness h(bbmtest::ThisDevice(), kSkip);
    BadBlockMgr& s = h.Build();
    s.NewDevicesNotify();
    s.ReportBadBlock(0x3, 7);
    s.ReportBadBlock(0x1, 9);
    const BadBlkEntry* before = s.List(0);
    s.Initialize();
    EXPECT_EQ(s.List(0), before);
    EXPECT_EQ(s.Listed(0), 2u);
    EXPECT_EQ(s.Listed(1), 1u);
    EXPECT_EQ(s.List(0)[1].block, 9u);
    EXPECT_EQ(s.ListEntries(), 21u);
}

TEST(SecondInitialize, AChangedMaximumMovesWhatFits) {
    SchemeHarness h(bbmtest::ThisDevice(), kSkip);
    auto* s = new (ALIGNED_BUF) ResizingScheme(BB_SCHEME_ARGS(&h.Params()), 0);
    s->Initialize();
    s->NewDevicesNotify();
    for (uint32_t b = 1; b <= 15; ++b) s->ReportBadBlock(0x1, b);
    s->SetMax(10);
    s->Initialize();
    EXPECT_EQ(s->ListEntries(), 11u);
    EXPECT_EQ(s->Listed(0), 11u);
    EXPECT_EQ(s->Found(0), 15u);
    EXPECT_EQ(s->List(0)[10].block, 11u);
    // A full list takes no more entries.
    s->ReportBadBlock(0x1, 900);
    EXPECT_EQ(s->Listed(0), 11u);
    s->SetMax(30);
    s->Initialize();
    EXPECT_EQ(s->ListEntries(), 31u);
    EXPECT_EQ(s->Listed(0), 11u);
    s->ReportBadBlock(0x1, 901);
    EXPECT_EQ(s->Listed(0), 12u);
    EXPECT_EQ(s->List(0)[11].block, 901u);
    EXPECT_EQ(s->List(0)[12].block, 0u);
    LM_Phapi::m_BBMgr_p = nullptr;
    BadBlockMgr::DeleteObj(s);
}

}  // namespace
