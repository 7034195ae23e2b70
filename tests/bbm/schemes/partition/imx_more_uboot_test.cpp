// The U-Boot table scheme (184): its table page against the i.MX NFC table
// page it shares its first two sectors with, the page check, the table
// blocks' pages and failures, and the geometry refusals.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "bbm/schemes/partition/BBMgr_MPF_Uboot.h"
#include "bbm/schemes/partition/RsSector_code.h"
#include "bbm/tables/ImxNfcTablePage.h"
#include "bbm/tables/UbootTablePage.h"
#include "tests/bbm/schemes/partition/PartitionTestUtil.h"

namespace {

using namespace parttest;
using bbm::ImxNfcTablePage;
using bbm::UbootTablePage;
using bbmtest::Geometry;
using bbmtest::ThisDevice;
using bbmtest::SchemeHarness;

// Table pages made directly by UbootTablePage are held against the i.MX NFC page, against
// recomputed parity, and finally against what the scheme serves for its table blocks. The helper
// here is the link: the page tests establish its output, and the scheme test then uses that output
// as the expected page. Parity goes in after the map, because it covers the map's bytes. Scheme
// tests build first, then power up with the bad blocks, then ask for pages or blocks, since table
// contents and block maps follow from the power-up.
std::vector<uint8_t> Uboot(int type, const std::vector<uint32_t>& bad) {
    std::vector<uint8_t> page(UbootTablePage::kBytes);
    UbootTablePage::Generate(page.data(), type, bad.data(), static_cast<uint32_t>(bad.size()));
    UbootTablePage::InsertParity(page.data());
    return page;
}

// The first two sectors of the i.MX NFC page with both parities.
std::vector<uint8_t> Nfc(ImxNfcTablePage::Copy copy, const std::vector<uint32_t>& bad) {
    // As large as the U-Boot page so that equal offsets can be compared; callers read no further
    // than the first 1056 bytes.
    std::vector<uint8_t> page(UbootTablePage::kBytes);
    ImxNfcTablePage::Build(page.data(), static_cast<uint32_t>(page.size()), copy, bad.data(),
                           static_cast<uint32_t>(bad.size()), false, true);
    return page;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, uint32_t at, uint32_t n) {
    return std::vector<uint8_t>(v.begin() + at, v.begin() + at + n);
}

struct PageCase {
    const char* what;
    int type;
    std::vector<uint32_t> bad;  // all below 4096
};
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.what; }
class UbootPage : public ::testing::TestWithParam<PageCase> {};

// Below 4096 blocks the map, signature and parities of sectors 0 and 1 are
// the NFC page's; sectors 2 and 3 are blank sectors with their own parity.
TEST_P(UbootPage, FirstTwoSectorsAreTheNfcPage) {
    const PageCase& c = GetParam();
    const auto got = Uboot(c.type, c.bad);
    const auto want = Nfc(c.type == 1 ? ImxNfcTablePage::Copy::kMain : ImxNfcTablePage::Copy::kMirror, c.bad);
    // A sector is 512 map bytes and 16 spare bytes, so two of them end at 2 * 528 = 1056.
    EXPECT_EQ(Slice(got, 0, 1056), Slice(want, 0, 1056));
    // A blank second sector is a blank sector anywhere.
    const auto blank = Nfc(ImxNfcTablePage::Copy::kMain, {});
    EXPECT_EQ(Slice(got, 1056, 528), Slice(blank, 528, 528));
    EXPECT_EQ(Slice(got, 1584, 528), Slice(blank, 528, 528));
}

// Two bits per block put four blocks in a byte and 2048 in a sector. 2047 is therefore the last
// block of sector 0, 4095 the last of sector 1 and 2048 its first, while 5, 6 and 7 share map byte
// 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, UbootPage,
    ::testing::Values(PageCase{"blank main", 1, {}}, PageCase{"blank mirror", 2, {}},
                      PageCase{"main, first and sector-0 blocks", 1, {0, 5, 6, 7, 1023, 2047}},
                      PageCase{"mirror, blocks of the second sector", 2, {2048, 3001, 4095}}),
    [](const ::testing::TestParamInfo<PageCase>& i) { return RowName(i.index, i.param.what); });

// Block 6143 lies in map byte 6143 / 4 = 1535, the last of sector 2, at page offset 1056 + 511 =
// 1567. As the fourth block of its byte it clears the top bit pair, 0xFF to 0x3F; block 4096, the
// first of its byte, clears the lowest pair and gives 0xFC.
TEST(UbootPage, BlockPairsOfTheUpperSectorsAndTheirParity) {
    const auto page = Uboot(1, {4096, 6143, 6144, 8191});
    // Map bytes 1024 and 1535 in sector 2, 1536 and 2047 in sector 3.
    EXPECT_EQ(page[1056], 0xFC);
    EXPECT_EQ(page[1567], 0x3F);
    EXPECT_EQ(page[1584], 0xFC);
    EXPECT_EQ(page[2095], 0x3F);
    for (uint32_t sector : {2u, 3u}) {
        const uint8_t* s = page.data() + 528 * sector;
        // Seven spare bytes stay 0xFF and the nine parity bytes follow: 512 + 7 + 9 = 528.
        for (uint32_t k = 512; k < 519; ++k) EXPECT_EQ(s[k], 0xFF) << "sector " << sector << " spare " << k - 512;
        uint8_t parity[9];
        Rs9SectorParity(s, parity);
        EXPECT_EQ(std::vector<uint8_t>(s + 519, s + 528), std::vector<uint8_t>(parity, parity + 9));
    }
    // Blocks past the map are left alone.
    EXPECT_EQ(Uboot(1, {8192}), Uboot(1, {}));
}

TEST(UbootPage, SectorLayoutMovesEachSectorsSpareBehindItsData) {
    std::vector<uint8_t> page(2112);
    // Every byte carries the number of its sector, with 0x80 added in the spare area: byte 600
    // gets 1, byte 2070 gets 0x80 + 22 / 16 = 0x81.
    for (uint32_t k = 0; k < 2112; ++k) page[k] = static_cast<uint8_t>(k < 2048 ? k / 512 : 0x80 + (k - 2048) / 16);
    bbm::SectorLayout528(page.data(), 2112);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(page[528 * i], i);
        EXPECT_EQ(page[528 * i + 511], i);
        EXPECT_EQ(page[528 * i + 512], 0x80 + i);
        EXPECT_EQ(page[528 * i + 527], 0x80 + i);
    }
}

// ---- the scheme ----

const std::vector<Part> kParts = {{0, 9, 8}, {10, 99, 80}};

struct Served {
    BadBlockMgr::DATA_MODE_E mode;
    std::array<uint8_t*, 4> ptr;
};

// The pointers start as null so that a socket the scheme serves nothing for is noticed. In gang
// mode the tests read ptr[0] alone.
Served Get(SchemeHarness& h, uint32_t block, uint32_t page) {
    ImagePageInfo w = h.Window(0, h.Geo().dev_blocks);
    Served out{BadBlockMgr::DATA_MODE_GANG, {nullptr, nullptr, nullptr, nullptr}};
    h.Scheme()->PageDataGet(block, page, out.mode, out.ptr.data(), w);
    return out;
}

TEST(UbootScheme, TablePagesPerSocketBlankPagesAfterThem) {
    SchemeHarness h(Small(), Select(184) + Table(kParts));
    h.Build();
    h.LoadPatternImage();
    // The power-up list below turned round, one list per socket: 0 and 123 with mask 0x8 belong to
    // socket 3. Block 123 lies just under the last four blocks, where a bad block would fail the
    // socket.
    const std::array<std::vector<uint32_t>, 4> bad = {{{5}, {7, 50}, {}, {0, 123}}};
    EXPECT_EQ(h.PowerUp({{0, 0x8}, {5, 0x1}, {7, 0x2}, {50, 0x2}, {123, 0x8}}), 0);
    for (uint32_t block : {126u, 127u}) {
        const Served t = Get(h, block, 0);
        ASSERT_EQ(t.mode, BadBlockMgr::DATA_MODE_SET);
        for (int s = 0; s < 4; ++s) {
            ASSERT_NE(t.ptr[s], nullptr);
            // 128 minus the block gives the copy: 127 holds type 1, the main table, and 126 type
            // 2, the mirror.
            EXPECT_EQ(std::vector<uint8_t>(t.ptr[s], t.ptr[s] + 2112), Uboot(128 - static_cast<int>(block), bad[s]))
                << "block " << block << " socket " << s;
        }
        const Served blank = Get(h, block, 1);
        EXPECT_EQ(blank.mode, BadBlockMgr::DATA_MODE_GANG);
        EXPECT_EQ(std::vector<uint8_t>(blank.ptr[0], blank.ptr[0] + 2112), std::vector<uint8_t>(2112, 0xFF));
    }
    // Below the tables the image's pages.
    const Served data = Get(h, 3, 1);
    EXPECT_EQ(data.mode, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_NE(data.ptr[0][0] & data.ptr[0][1], 0xFF);
    // The tables' blocks fixed.
    const auto t = h.Translate(127);
    EXPECT_EQ(std::vector<uint32_t>(t.begin(), t.end()), std::vector<uint32_t>(4, 127));
}

TEST(UbootScheme, PageCheckComparesTheHighBytesAndThreeWholeBytes) {
    SchemeHarness h(ThisDevice(), Select(184) + Table(kParts));
    auto& m = dynamic_cast<BBMgr_MPF_Uboot&>(h.Build());
    EXPECT_EQ(m.BB_QueryStyle(), BBMARK_PAGECHECK);
    EXPECT_EQ(m.BB_MarkGetNumPages(0), 1);
    // The filler 0x1234 and the page of -1 show that the call writes every entry itself.
    std::vector<uint16_t> expected(2112, 0x1234), mask(2112, 0x1234);
    int page = -1;
    EXPECT_EQ(m.BB_MarkQueryPage(0, 9, page, expected.data(), mask.data()), 1);
    EXPECT_EQ(page, 0);
    std::vector<uint16_t> want(2112, 0x00FF);
    EXPECT_EQ(expected, want);
    // The vector is changed only after the expected values were compared, since both checks use
    // it. The mask is clear at the three mark positions and 0x00FF elsewhere.
    want[512] = want[517] = want[2048] = 0;
    EXPECT_EQ(mask, want);
}

struct MarkCase {
    const char* what;
    uint16_t at512, at517, at2048;
    uint8_t bad;  // the sockets recorded
};
void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.what; }
class UbootMarks : public ::testing::TestWithParam<MarkCase> {};

// A socket counts as bad only if its bit is set at all three positions, which is their AND: 0x5 &
// 0x6 & 0xC = 0x4. The analysis itself returns 0 either way, and the finding is read through
// BB_GetBadBlockInfo.
TEST_P(UbootMarks, BadOnlyWhereAllThreeBytesFail) {
    const MarkCase& c = GetParam();
    SchemeHarness h(ThisDevice(), Select(184) + Table(kParts));
    auto& m = dynamic_cast<BBMgr_MPF_Uboot&>(h.Build());
    ASSERT_EQ(m.BB_InitialHandleBBMark(), 1);
    std::vector<uint16_t> r(2112, 0);
    r[511] = r[513] = r[2047] = 0xF;  // neighbours do not count
    r[512] = c.at512;
    r[517] = c.at517;
    r[2048] = c.at2048;
    EXPECT_EQ(m.BB_MarkAnalyzePageResult(0, 33, r.data()), 0);
    // The filler 0xEE shows that all 1024 entries are written, zeros included.
    std::vector<uint8_t> info(1024, 0xEE);
    ASSERT_EQ(m.BB_GetBadBlockInfo(info.data()), 1);
    std::vector<uint8_t> want(1024, 0);
    want[33] = c.bad;
    EXPECT_EQ(info, want);
    // A new scan starts from nothing.
    m.BB_InitialHandleBBMark();
    m.BB_GetBadBlockInfo(info.data());
    EXPECT_EQ(info, std::vector<uint8_t>(1024, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UbootMarks,
    ::testing::Values(MarkCase{"none", 0, 0, 0, 0}, MarkCase{"only 512", 0x1, 0, 0, 0},
                      MarkCase{"only 2048", 0, 0, 0x1, 0}, MarkCase{"512 and 517", 0x3, 0x3, 0, 0},
                      MarkCase{"517 and 2048", 0, 0x4, 0x4, 0}, MarkCase{"all three, DUT 0", 0x1, 0x1, 0x1, 0x1},
                      MarkCase{"all three on DUT 2 only", 0x5, 0x6, 0xC, 0x4},
                      MarkCase{"all three, every DUT", 0xF, 0xF, 0xF, 0xF}),
    [](const ::testing::TestParamInfo<MarkCase>& i) { return RowName(i.index, i.param.what); });

struct AreaCase {
    uint32_t block;
    uint8_t dut;
    bool fails;
};
class UbootTableArea : public ::testing::TestWithParam<AreaCase> {};

// The power-up returns 0 even for a failing socket; the failure appears as a log line and one
// report whose mask names that socket alone.
TEST_P(UbootTableArea, BadBlockAmongTheLastFourFailsTheSocket) {
    const AreaCase& c = GetParam();
    SchemeHarness h(Small(), Select(184) + Table(kParts));
    h.Build();
    EXPECT_EQ(h.PowerUp({{c.block, static_cast<uint8_t>(1u << c.dut)}}), 0);
    const std::string line = "Device failed due to bad block in table area: skt:" + std::to_string(c.dut) +
                             " blkNum:" + std::to_string(c.block);
    bool posted = false;
    for (const auto& l : h.Log()) posted = posted || l == line;
    EXPECT_EQ(posted, c.fails);
    ASSERT_EQ(h.Reports().size(), c.fails ? 1u : 0u);
    if (c.fails) {
        EXPECT_EQ(h.Reports()[0].op, 7u);
        EXPECT_EQ(h.Reports()[0].mask, 1u << c.dut);
        EXPECT_EQ(h.Reports()[0].address, 0u);
        EXPECT_EQ(h.Reports()[0].data, 0u);
    }
}

// Of 128 blocks the last four are 124 to 127, so 123 is the nearest block that passes.
INSTANTIATE_TEST_SUITE_P(Blocks, UbootTableArea,
                         ::testing::Values(AreaCase{123, 0, false}, AreaCase{124, 0, true}, AreaCase{124, 3, true},
                                           AreaCase{126, 2, true}, AreaCase{127, 1, true}),
                         [](const ::testing::TestParamInfo<AreaCase>& i) {
                             return "Block" + std::to_string(i.param.block) + "Dut" + std::to_string(i.param.dut);
                         });

// A bad table block gets no substitute: socket 1 has NO_BLOCK there while the others keep 127.
TEST(UbootScheme, ABadTableBlockHasNoBlockOnItsSocket) {
    SchemeHarness h(Small(), Select(184) + Table(kParts));
    h.Build();
    h.PowerUp({{127, 0x2}});
    const auto t = h.Translate(127);
    EXPECT_EQ(std::vector<uint32_t>(t.begin(), t.end()), (std::vector<uint32_t>{127, NO_BLOCK, 127, 127}));
}

struct GeometryCase {
    const char* what;
    uint32_t blocks, main, spare;
    uint8_t width;
    const char* refusal;  // nullptr: accepted
};
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.what; }
class UbootGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(UbootGeometry, RefusedWithTheTextForTheFileName) {
    const GeometryCase& c = GetParam();
    Geometry g = Small();
    g.dev_blocks = g.img_blocks = c.blocks;
    g.page_size = c.main;
    g.spare_size = c.spare;
    g.data_width = c.width;
    SchemeHarness h(g, Select(184) + Table(kParts));
    const auto e = bbmtest::Raised([&] { h.Build(); });
    if (c.refusal == nullptr) {
        // GoogleTest evaluates the streamed part only on failure, when e holds an error to read.
        EXPECT_FALSE(e.has_value()) << e->file << " " << e->text;
        return;
    }
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->file, c.refusal);
    EXPECT_FALSE(e->has_text);
}

constexpr const char* kGeometry = "Device geometry not supported by this scheme.";
constexpr const char* kLarge = "Bad block manager does not support creating tables larger than 1 page.";

// At four blocks a byte, 8192 blocks fill the 4 * 512 = 2048 map bytes. 8193 needs a 2049th byte,
// which a division rounding down would miss, and 8196 fills that byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, UbootGeometry,
    ::testing::Values(GeometryCase{"8192 blocks fill the map", 8192, 2048, 64, 8, nullptr},
                      GeometryCase{"8193 blocks", 8193, 2048, 64, 8, kLarge},
                      GeometryCase{"8196 blocks", 8196, 2048, 64, 8, kLarge},
                      GeometryCase{"16-bit", 128, 1024, 32, 16, kGeometry},
                      GeometryCase{"512-byte pages", 128, 512, 16, 8, kGeometry},
                      GeometryCase{"4096-byte pages", 128, 4096, 128, 8, kGeometry},
                      GeometryCase{"2048 + 128", 128, 2048, 128, 8, kGeometry}),
    [](const ::testing::TestParamInfo<GeometryCase>& i) { return RowName(i.index, i.param.what); });

}  // namespace
