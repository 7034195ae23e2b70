// The MBBS BCH-4 table scheme in the scheme-level harness: the BCH-4 code,
// the table page in both forms, the window, the boot-loader run, the
// refusals and the read-back of the tables at power-up.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>

#include "bbm/schemes/partition/BBMgr_MBBS_MPF_BCH4.h"
#include "bbm/schemes/partition/Bch4m13_code.h"
#include "bbm/schemes/partition/MbbsTablePage.h"
#include "tests/bbm/BbmTestUtil.h"
#include "tests/bbm/schemes/partition/MbbsTestUtil.h"

namespace {

using namespace parttest;
using namespace mbbstest;
using bbm::MbbsTablePage;
using bbmtest::Raised;
using bbmtest::SchemeHarness;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t N = NO_BLOCK;

// The socket failures the power-up posted (the framework's block 0 check and the scheme's).
std::vector<std::string> Reported(SchemeHarness& h) {
    std::vector<std::string> out;
    for (const auto& l : h.Log())
        if (l.rfind("Not enough", 0) == 0 || l.rfind("Block 0", 0) == 0) out.push_back(l);
    return out;
}

// ---- the code ----

// m(x) x^52 mod g(x) one message bit at a time, packed x^51 first.
Bytes SerialParity(const Bytes& msg) {
    const uint64_t g = 0x1381A10BDA2D8Full;
    const uint64_t mask = (1ull << 52) - 1;
    uint64_t reg = 0;
    for (size_t i = 0; i < (msg.size() & ~size_t{1}); ++i) {
        for (int k = 7; k >= 0; --k) {
            const uint64_t fb = ((reg >> 51) & 1) ^ ((msg[i] >> k) & 1);
            reg = (reg << 1) & mask;
            if (fb) reg ^= g & mask;
        }
    }
    Bytes out(8, 0);
    for (int i = 0; i < 52; ++i) {
        if ((reg >> (51 - i)) & 1) out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    }
    return out;
}

Bytes Parity(const Bytes& msg, int length = -1) {
    Bytes p(8, 0xA5);
    BCH_4bits_m13(msg.data(), p.data(), length < 0 ? static_cast<int>(msg.size()) : length, 8);
    return p;
}

struct CodeCase {
    const char* what;
    Bytes msg;
    Bytes parity;
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.what; }

Bytes Sector(uint8_t fill, std::map<size_t, uint8_t> at = {}) {
    Bytes b(512, fill);
    for (const auto& kv : at) b[kv.first] = kv.second;
    return b;
}

class Bch4m13 : public ::testing::TestWithParam<CodeCase> {};

TEST_P(Bch4m13, WorkedValues) {
    const CodeCase& c = GetParam();
    EXPECT_EQ(Parity(c.msg), c.parity);
    EXPECT_EQ(SerialParity(c.msg), c.parity);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Bch4m13,
    ::testing::Values(
        CodeCase{"zeros", Sector(0), Bytes(8, 0)},
        CodeCase{"first bit", Sector(0, {{0, 0x80}}), {0x89, 0xF3, 0x74, 0xA7, 0x89, 0x38, 0xA0, 0x00}},
        CodeCase{"last bit", Sector(0, {{511, 0x01}}), {0x38, 0x1A, 0x10, 0xBD, 0xA2, 0xD8, 0xF0, 0x00}},
        CodeCase{"ones", Sector(0xFF), {0xE6, 0xAB, 0xA8, 0xAE, 0x6F, 0x98, 0x90, 0x00}},
        CodeCase{"abc", Sector(0, {{0, 'a'}, {1, 'b'}, {2, 'c'}}), {0xC0, 0x9E, 0x4F, 0x41, 0xEE, 0xD2, 0x50, 0x00}},
        CodeCase{"bad blocks 0 and 5", Sector(0xFF, {{0, 0xFC}, {1, 0xF3}}),
                 {0x37, 0x8B, 0x5E, 0xE9, 0xE3, 0xEA, 0xB0, 0x00}},
        CodeCase{"bad block 2047", Sector(0xFF, {{511, 0x3F}}), {0x54, 0x9C, 0xC2, 0x70, 0x3A, 0x8B, 0x60, 0x00}}),
    [](const ::testing::TestParamInfo<CodeCase>& i) { return RowName(i.index, i.param.what); });

TEST(Bch4m13, OddLastByteIsNotPartOfTheMessage) {
    Bytes m = Sector(0x5A);
    m[510] = 0x77;
    Bytes even(m.begin(), m.begin() + 510);
    EXPECT_EQ(Parity(m, 511), Parity(even));
    EXPECT_NE(Parity(m, 511), Parity(m, 512));
}

TEST(Bch4m13, ClearsAndWritesOnlyTheGivenParityLength) {
    Bytes p(10, 0xA5);
    BCH_4bits_m13(Sector(0xFF).data(), p.data(), 512, 4);
    EXPECT_EQ(p, (Bytes{0xE6, 0xAB, 0xA8, 0xAE, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5}));
}

TEST(Bch4m13, RandomMessagesAgainstTheBitSerialDivision) {
    std::mt19937 rng(249);
    for (int n = 0; n < 200; ++n) {
        Bytes m(2 + rng() % 600);
        for (auto& b : m) b = static_cast<uint8_t>(rng());
        ASSERT_EQ(Parity(m), SerialParity(m)) << "length " << m.size();
    }
}

// ---- the scheme ----

// 128 blocks, window 124..127; partition 0 = U-Boot 0..5, partition 1 skip 6..99.
const std::vector<MPart> kParts = {{0, 6, 6}, {6, 80, 94}};

bbmtest::Geometry Geo(uint32_t blocks = 128, uint32_t width = 8) {
    bbmtest::Geometry g = Small(2);
    g.dev_blocks = g.img_blocks = blocks;
    g.data_width = width;
    if (width == 16) {
        g.page_size = 1024;
        g.spare_size = 32;
    }
    return g;
}

BBMgr_MBBS_MPF_BCH4& Scheme(SchemeHarness& h) { return dynamic_cast<BBMgr_MBBS_MPF_BCH4&>(*h.Scheme()); }

// A page as the core reads it: 16-bit words, high byte first; an 8-bit
// device's byte is the low one.
Bytes AsRead(const Bytes& phys, uint32_t width) {
    if (width == 16) return phys;
    Bytes w(2 * phys.size(), 0);
    for (size_t i = 0; i < phys.size(); ++i) w[2 * i + 1] = phys[i];
    return w;
}

// Page 0 of a table block as handed out for programming, per socket (empty
// where the socket gets none).
std::array<Bytes, 4> TablePages(SchemeHarness& h, uint32_t block) {
    ImagePageInfo w = h.Window(block, 1);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    uint8_t* ptr[4] = {nullptr, nullptr, nullptr, nullptr};
    h.Scheme()->PageDataGet(block, 0, mode, ptr, w);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    std::array<Bytes, 4> out;
    for (int s = 0; s < 4; ++s) {
        if (ptr[s] != nullptr) out[s].assign(ptr[s], ptr[s] + h.Scheme()->PageBytes());
    }
    return out;
}

// One power-up in the table style: the scan with the given pages read from
// the window (index -> per socket, empty = erased), then the reports.
int TablePowerUp(SchemeHarness& h, const std::vector<std::array<Bytes, 4>>& reads, BadList factory,
                 int* info_result = nullptr) {
    BadBlockMgr& m = *h.Scheme();
    m.BB_InitialHandleBBMark();
    const uint32_t bytes = m.DevWordSize() == 2 ? m.PageBytes() : 2 * m.PageBytes();
    for (size_t i = 0; i < reads.size() && i < static_cast<size_t>(m.BB_TableGetNumPages()); ++i) {
        std::array<Bytes, 4> words;
        uint8_t* pages[4];
        for (int s = 0; s < 4; ++s) {
            words[s] = reads[i][s].empty() ? Bytes(bytes, 0xFF) : AsRead(reads[i][s], m.DevWordSize() * 8);
            pages[s] = words[s].data();
        }
        if (m.BB_TableAnalyzeResult(static_cast<int>(i), pages) == 0) break;
    }
    std::vector<uint8_t> info(m.DevBlocks(), 0);
    const int r = m.BB_GetBadBlockInfo(info.data());
    if (info_result != nullptr) *info_result = r;
    if (r != 0) {
        factory.clear();
        for (uint32_t b = 0; b < info.size(); ++b)
            if (info[b] != 0) factory.push_back({b, info[b]});
    }
    return h.PowerUp(factory);
}

TEST(MbbsTablePage, BlankPagesCarryTheirSignatureVersionAndParity) {
    SchemeHarness h(Geo(), Select(249) + Mbbs(kParts));
    h.Build();
    ASSERT_EQ(TablePowerUp(h, {}, {}), 0);
    const Bytes blank = {0xE6, 0xAB, 0xA8, 0xAE, 0x6F, 0x98, 0x90, 0x00};
    for (uint32_t j = 0; j < 2; ++j) {
        const auto pages = TablePages(h, 127 - j);
        for (int s = 0; s < 4; ++s) {
            const Bytes& p = pages[s];
            ASSERT_EQ(p.size(), 2112u);
            for (uint32_t i = 0; i < 4; ++i) {
                EXPECT_EQ(Bytes(p.begin() + 520 * i, p.begin() + 520 * i + 512), Bytes(512, 0xFF));
                EXPECT_EQ(Bytes(p.begin() + 520 * i + 512, p.begin() + 520 * i + 520), blank) << i;
            }
            EXPECT_EQ(std::string(p.begin() + 2104, p.begin() + 2108), j == 0 ? "Bbt0" : "1tbB");
            EXPECT_EQ(p[2108], 0x00);
            EXPECT_EQ(Bytes(p.begin() + 2080, p.begin() + 2104), Bytes(24, 0xFF));
        }
    }
}

TEST(MbbsTablePage, BadBlocksClearTheirPairsAndTheParityFollows) {
    SchemeHarness h(Geo(), Select(249) + Mbbs(kParts));
    h.Build();
    ASSERT_EQ(TablePowerUp(h, {}, {{0, 0x2}, {5, 0x2}}), 0);
    const Bytes p = TablePages(h, 127)[1];
    EXPECT_EQ(p[0], 0xFC);
    EXPECT_EQ(p[1], 0xF3);
    EXPECT_EQ(Bytes(p.begin() + 512, p.begin() + 520), (Bytes{0x37, 0x8B, 0x5E, 0xE9, 0xE3, 0xEA, 0xB0, 0x00}));
    EXPECT_EQ(TablePages(h, 127)[0][0], 0xFF);
}

TEST(MbbsTablePage, FormsMovePiecesAndRefuseNullPages) {
    SchemeHarness h(Geo(), Select(249) + Mbbs(kParts));
    BadBlockMgr& m = h.Build();
    Bytes logical(2112, 0xFF), phys(2112, 0x00), back(2112, 0x00);
    MbbsTablePage::Clear(logical.data(), 2047);
    MbbsTablePage::Clear(logical.data(), 2048);
    MbbsTablePage::Seal(logical.data(), 0);
    logical[2080] = 0x11;
    logical[2111] = 0x22;
    EXPECT_EQ(logical[511], 0x3F);
    EXPECT_EQ(Bytes(logical.begin() + 2048, logical.begin() + 2056),
              (Bytes{0x54, 0x9C, 0xC2, 0x70, 0x3A, 0x8B, 0x60, 0x00}));
    MbbsTablePage::ToPhysical(m, logical.data(), phys.data(), "f");
    EXPECT_EQ(phys[511], 0x3F);
    EXPECT_EQ(phys[520], 0xFC);  // map byte 512
    EXPECT_EQ(Bytes(phys.begin() + 512, phys.begin() + 520), Bytes(logical.begin() + 2048, logical.begin() + 2056));
    EXPECT_EQ(phys[2080], 0x11);
    EXPECT_EQ(phys[2111], 0x22);
    MbbsTablePage::ToLogical(m, back.data(), phys.data(), "f");
    EXPECT_EQ(back, logical);
    EXPECT_TRUE(MbbsTablePage::IsBad(logical.data(), 2047, 4096));
    EXPECT_FALSE(MbbsTablePage::IsBad(logical.data(), 2047, 2047));  // off the device
    EXPECT_FALSE(MbbsTablePage::IsBad(logical.data(), 2046, 4096));

    auto e = Raised([&] { MbbsTablePage::ToPhysical(m, nullptr, phys.data(), "f"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->text, "ConvertLogicPageToPhysicalPage() Parameter error");
    e = Raised([&] { MbbsTablePage::ToLogical(m, back.data(), nullptr, "f"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->text, "ConvertPhysicalPageToLogicPage() Parameter error");
}

TEST(MbbsTablePage, SixteenBitPagesArePairExchangedBothWays) {
    SchemeHarness h(Geo(128, 16), Select(249) + Mbbs(kParts));
    h.Build();
    ASSERT_EQ(TablePowerUp(h, {}, {{5, 0x1}}), 0);
    const Bytes p = TablePages(h, 127)[0];
    EXPECT_EQ(Bytes(p.begin() + 2104, p.begin() + 2108), (Bytes{0x62, 0x42, 0x30, 0x74}));
    EXPECT_EQ(p[0], 0xF3);  // logical byte 1 first in word 0
    EXPECT_EQ(p[1], 0xFF);

    // Read back as written: the table holds block 5 only.
    SchemeHarness next(Geo(128, 16), Select(249) + Mbbs(kParts));
    next.Build();
    int info = 0;
    ASSERT_EQ(TablePowerUp(next, {{p, p, p, p}}, {{9, 0x1}}, &info), 0);
    EXPECT_EQ(info, 1);
    EXPECT_EQ(Maps(next, 4, 6)[0], (std::vector<uint32_t>{4, N, 6}));
    EXPECT_EQ(Scheme(next).TablePage(0)[1], 0xF3);
}

struct WindowCase {
    const char* what;
    BadList bad;
    std::array<uint32_t, 2> dut0;  // main, mirror
    std::vector<std::string> lines;
    std::vector<uint8_t> masks;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.what; }

class MbbsWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(MbbsWindow, TableBlocksOnTheFirstTwoGoodBlocksFromTheTop) {
    const WindowCase& c = GetParam();
    SchemeHarness h(Geo(1024), Select(249) + Mbbs(kParts));
    h.Build();
    h.ClearLog();
    EXPECT_EQ(h.PowerUp(c.bad), 0);
    const auto t = Maps(h, 1022, 1023);
    EXPECT_EQ(t[0][1], c.dut0[0]);
    EXPECT_EQ(t[0][0], c.dut0[1]);
    for (int s = 1; s < 4; ++s) EXPECT_EQ(t[s], (std::vector<uint32_t>{1022, 1023})) << s;
    EXPECT_EQ(Reported(h), c.lines);
    std::vector<uint8_t> masks;
    for (const auto& r : h.Reports()) {
        EXPECT_EQ(r.op, 6u);
        masks.push_back(r.mask);
    }
    EXPECT_EQ(masks, c.masks);
    // A socket without a block for a table gets no page for it.
    const auto mirror = TablePages(h, 1022);
    EXPECT_EQ(mirror[0].empty(), c.dut0[1] == N);
    EXPECT_FALSE(mirror[1].empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MbbsWindow,
    ::testing::Values(WindowCase{"1023 bad", {{1023, 0x1}}, {1022, 1021}, {}, {}},
                      WindowCase{"one good block: no mirror, no report", {{1023, 1}, {1022, 1}, {1021, 1}}, {1020, N}, {}, {}},
                      WindowCase{"none good", {{1023, 1}, {1022, 1}, {1021, 1}, {1020, 1}}, {N, N},
                                 {"Not enough blocks to store BBTable on SKT 4 \n"}, {0x1}}),
    [](const ::testing::TestParamInfo<WindowCase>& i) { return RowName(i.index, i.param.what); });

struct RunCase {
    const char* what;
    BadList bad;
    std::vector<uint32_t> dut0;  // map of 0..5
    std::vector<std::string> lines;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.what; }

class MbbsGroups : public ::testing::TestWithParam<RunCase> {};

TEST_P(MbbsGroups, EachGoodBlockInPlaceEachGroupNeedsOne) {
    const RunCase& c = GetParam();
    SchemeHarness h(Geo(), Select(249) + Mbbs(kParts));
    h.Build();
    h.ClearLog();
    EXPECT_EQ(h.PowerUp(c.bad), 0);
    const auto m = Maps(h, 0, 7);
    EXPECT_EQ(std::vector<uint32_t>(m[0].begin(), m[0].begin() + 6), c.dut0);
    EXPECT_EQ(m[1], Ident(0, 7));
    EXPECT_EQ(m[0][6], 6u);  // the skip run goes on
    EXPECT_EQ(Reported(h), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MbbsGroups,
    ::testing::Values(RunCase{"a group all bad", {{0, 1}, {1, 1}, {2, 1}}, {N, N, N, N, N, N},
                              {"Block 0 is bad on Skt4", "Not enough blocks in partition 0 on SKT 4 \n"}},
                      RunCase{"0 and 4 bad", {{0, 1}, {4, 1}}, {N, 1, 2, 3, N, 5}, {"Block 0 is bad on Skt4"}},
                      RunCase{"second group all bad", {{3, 1}, {4, 1}, {5, 1}}, {0, 1, 2, N, N, N},
                              {"Not enough blocks in partition 0 on SKT 4 \n"}}),
    [](const ::testing::TestParamInfo<RunCase>& i) { return RowName(i.index, i.param.what); });

TEST(MbbsGroups, LastGroupEndsAtEnd) {
    // Size 7 with groups of 3: the last group is block 6 alone.
    SchemeHarness h(Geo(), Select(249) + Mbbs({{0, 6, 7}, {7, 80, 94}}));
    h.Build();
    h.ClearLog();
    EXPECT_EQ(h.PowerUp({{6, 0x1}}), 0);
    EXPECT_EQ(Maps(h, 5, 7)[0], (std::vector<uint32_t>{5, N, 7}));
    std::vector<std::string> lines;
    for (const auto& l : h.Log())
        if (l.rfind("Not enough", 0) == 0) lines.push_back(l);
    EXPECT_EQ(lines, (std::vector<std::string>{"Not enough blocks in partition 0 on SKT 4 \n"}));
}

struct RefusalCase {
    const char* what;
    bbmtest::Geometry geo;
    std::string settings;
    std::string text;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.what; }

class MbbsTableRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(MbbsTableRefusals, RefusedAtInitialize) {
    const RefusalCase& c = GetParam();
    SchemeHarness h(c.geo, Select(249) + c.settings);
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, c.text);
    EXPECT_EQ(e->file, "..\\BBMgr_MBBS_MPF_BCH4");
    h.Destroy();
    EXPECT_EQ(h.Host().memory().live_bytes(), 0u);
}

bbmtest::Geometry Spare(uint32_t spare) {
    bbmtest::Geometry g = Geo();
    g.spare_size = spare;
    return g;
}
bbmtest::Geometry Main(uint32_t main) {
    bbmtest::Geometry g = Geo();
    g.page_size = main;
    return g;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MbbsTableRefusals,
    ::testing::Values(
        RefusalCase{"Length 7 with groups of 3", Geo(), Mbbs({{0, 7, 9}, {9, 8, 9}}),
                    "U-Boot Size must be multiple of Blocks Group."},
        RefusalCase{"group size 0", Geo(), Mbbs(kParts) + "MBBS BCH4: Blocks Group for U-Boot=0\n",
                    "U-Boot Size must be multiple of Blocks Group."},
        RefusalCase{"one reserved block", Geo(), Mbbs(kParts) + "BB-Table reserved block number=1\n",
                    "BB-Table location or reserved block number error."},
        RefusalCase{"location past the device", Geo(), Mbbs(kParts) + "BB-Table location=128\n",
                    "BB-Table location or reserved block number error."},
        RefusalCase{"window below block 0", Geo(), Mbbs({{8, 6, 6}}) + "BB-Table location=2\n",
                    "BB-Table location or reserved block number error."},
        RefusalCase{"window meeting a partition's reserve", Geo(), Mbbs({{0, 6, 6}, {6, 80, 119}}),
                    "BB-Table location or reserved block number error."},
        RefusalCase{"run partition not in use", Geo(), Mbbs(kParts) + "ALG_MBBS: BBS 0 partition=2\n",
                    "BBS Partition index error."},
        RefusalCase{"small page", Main(512), Mbbs(kParts), "This BBM only support large page device."},
        RefusalCase{"spare below 61 bytes", Spare(60), Mbbs(kParts), "Device geometry not supported by this scheme."},
        RefusalCase{"more than 8192 blocks", Geo(8193), Mbbs(kParts), "BBTable format is wrong."}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return RowName(i.index, i.param.what); });

TEST(MbbsTableSelection, WarnsForSelectedTableBlocksAndSelectsThem) {
    // The window 6..9 lies between the partitions; partition 1 reaches the end.
    SchemeHarness h(Geo(), Select(249) + Mbbs({{0, 6, 6}, {10, 118, 118}}) + "BB-Table location=9\n");
    h.Build();
    std::vector<std::string> warnings;
    for (const auto& l : h.Log())
        if (l.rfind("Warning", 0) == 0) warnings.push_back(l);
    EXPECT_EQ(warnings, (std::vector<std::string>{"Warning: BBT reserved block 127 may be replaced with BBT information!\n",
                                                 "Warning: BBT reserved block 126 may be replaced with BBT information!\n"}));
    auto calls = Calls(h);
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()), (std::vector<std::string>{"+127", "+126", "C"}));

    SchemeHarness quiet(Geo(), Select(249) + Mbbs(kParts));
    quiet.Build();
    for (const auto& l : quiet.Log()) EXPECT_NE(l.rfind("Warning", 0), 0u) << l;
    EXPECT_TRUE(quiet.Host().selection().get(1, 127));
    EXPECT_TRUE(quiet.Host().selection().get(1, 126));
    EXPECT_FALSE(quiet.Host().selection().get(1, 125));
}

// ---- read-back ----

// The pages a first job writes for the given factory bad blocks.
std::array<std::array<Bytes, 4>, 2> Written(BadList bad, const std::string& extra = "") {
    SchemeHarness h(Geo(), Select(249) + Mbbs(kParts) + extra);
    h.Build();
    EXPECT_EQ(TablePowerUp(h, {}, bad), 0);
    return {TablePages(h, 127), TablePages(h, 126)};
}

TEST(MbbsReadBack, TablesReplaceTheFactoryMarks) {
    const auto w = Written({{9, 0x1}, {20, 0x2}, {30, 0xC}});
    SchemeHarness h(Geo(), Select(249) + Mbbs(kParts));
    h.Build();
    int info = 0;
    // The factory marks are gone; the main tables are read first.
    ASSERT_EQ(TablePowerUp(h, {w[0]}, {}, &info), 0);
    EXPECT_EQ(info, 1);
    EXPECT_EQ(Scheme(h).TableExist(), 0xFF);
    EXPECT_EQ(h.Translate(9)[0], 10u);
    EXPECT_EQ(h.Translate(20)[1], 21u);
    EXPECT_EQ(h.Translate(30)[2], 31u);
    EXPECT_EQ(h.Translate(30)[3], 31u);
    EXPECT_EQ(h.Translate(9)[1], 9u);
}

TEST(MbbsReadBack, MirrorOnlyAndWrongParityAreAccepted) {
    auto w = Written({{9, 0xF}});
    Bytes mirror = w[1][0];
    mirror[512] ^= 0xFF;  // sector 0's parity
    SchemeHarness h(Geo(), Select(249) + Mbbs(kParts));
    h.Build();
    int info = 0;
    // The first good block of the window carries only the mirror.
    ASSERT_EQ(TablePowerUp(h, {{mirror, mirror, mirror, mirror}}, {}, &info), 0);
    EXPECT_EQ(info, 1);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(h.Translate(9)[s], 10u) << s;
}

TEST(MbbsReadBack, VersionGrowsOrIsForced) {
    SchemeHarness first(Geo(), Select(249) + Mbbs(kParts));
    first.Build();
    ASSERT_EQ(TablePowerUp(first, {}, {}), 0);
    std::array<Bytes, 4> seven = TablePages(first, 127);
    for (auto& p : seven) p[2108] = 7;

    for (const auto& [extra, want] : std::vector<std::pair<std::string, uint8_t>>{
             {"", 8}, {"MBBS BCH4: BB-Table Init Version=5\n", 5}, {"MBBS BCH4: BB-Table Init Version=0\n", 8}}) {
        SchemeHarness h(Geo(), Select(249) + Mbbs(kParts) + extra);
        h.Build();
        ASSERT_EQ(TablePowerUp(h, {seven}, {}), 0);
        for (int s = 0; s < 4; ++s) EXPECT_EQ(TablePages(h, 127)[s][2108], want) << extra << s;
    }
}

TEST(MbbsReadBack, PageWithoutSignatureLeavesTheBufferBlank) {
    Bytes junk(2112, 0x00);  // no signature, every block "bad"
    SchemeHarness h(Geo(), Select(249) + Mbbs(kParts));
    h.Build();
    int info = 0;
    ASSERT_EQ(TablePowerUp(h, {{junk, junk, junk, junk}}, {{9, 0x1}}, &info), 0);
    EXPECT_EQ(info, 0);
    const uint8_t* p = Scheme(h).TablePage(0);
    EXPECT_EQ(p[0], 0xFF);
    EXPECT_EQ(p[2], 0xF3);  // block 9 from the factory list
    EXPECT_EQ(p[2108], 0x00);
}

TEST(MbbsReadBack, SocketWithoutATableBesideTabledOnesRebuildsEveryPage) {
    const auto w = Written({{9, 0x1}});
    std::array<Bytes, 4> read = w[0];
    read[3].clear();  // DUT 3 holds no table
    SchemeHarness h(Geo(), Select(249) + Mbbs(kParts));
    h.Build();
    int info = 1;
    // The factory scan finds block 40 bad on DUT 0 only.
    ASSERT_EQ(TablePowerUp(h, {read}, {{40, 0x1}}, &info), 0);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(Scheme(h).TableExist(), 0xF7);
    for (int s = 0; s < 4; ++s) {
        const uint8_t* p = Scheme(h).TablePage(s);
        EXPECT_EQ(p[2], 0xFF) << s;  // block 9 of the unused table is gone
        EXPECT_EQ(p[10], s == 0 ? 0xFC : 0xFF) << s;
        EXPECT_EQ(p[2108], 0x00) << s;
    }
}

TEST(MbbsTableLifetime, NothingLeftAfterTheJob) {
    SchemeHarness h(Geo(), Select(249) + Mbbs(kParts));
    h.Build();
    ASSERT_EQ(TablePowerUp(h, {}, {{3, 0x1}}), 0);
    h.Destroy();
    EXPECT_EQ(h.Host().memory().live_bytes(), 0u);
}

}  // namespace
