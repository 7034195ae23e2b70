// WSP NAND training at the scheme interface: the 256-byte chunk parity
// against the worked values and a bit-serial reference, its placement in
// the spare, the table pages on a 16-bit device, the overflow of the
// BadBlkTable, the blocks outside the selection and every refusal.
#include <gtest/gtest.h>

#include "bbm/schemes/replacement/BBMgr_MTK_WSP.h"
#include "tests/bbm/codes/code_reference.h"
#include "tests/bbm/schemes/table_page/TablesTestUtil.h"

namespace {

using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;
using namespace tablestest;

const char* const kSettings = "Bad Block Table Size=20\nBit Mask Table Size=128\n";

BBMgr_MTK_WSP& Scheme(SchemeHarness& h) { return *static_cast<BBMgr_MTK_WSP*>(h.Scheme()); }

// Bit i of the odd (even) word: XOR of the bits whose index 8 * byte + bit
// has bit i set (clear).
uint16_t Serial(const uint8_t* chunk, bool odd) {
    uint16_t w = 0;
    for (uint32_t k = 0; k < 2048; ++k) {
        if (((chunk[k / 8] >> (k % 8)) & 1u) == 0) continue;
        for (int i = 0; i < 11; ++i) {
            if ((((k >> i) & 1u) != 0) == odd) w = static_cast<uint16_t>(w ^ (1u << i));
        }
    }
    return w;
}

std::string Words(const uint8_t* chunk) {
    uint8_t b[4];
    const uint16_t o = BBMgr_MTK_WSP::calculate_ecc1(chunk);
    const uint16_t e = BBMgr_MTK_WSP::calculate_ecc2(chunk);
    b[0] = static_cast<uint8_t>(o);
    b[1] = static_cast<uint8_t>(o >> 8);
    b[2] = static_cast<uint8_t>(e);
    b[3] = static_cast<uint8_t>(e >> 8);
    return ref::ToHex(b, 4);
}

TEST(WspParity, WorkedValues) {
    const struct {
        ref::Bytes chunk;
        const char* want;
    } cases[] = {
        {ref::Fill(256, 0x00), "00 00 00 00"},
        {ref::Fill(256, 0xFF), "00 00 00 00"},
        {ref::With(ref::Fill(256, 0), 0x23, 0x07), "1B 01 E4 06"},
        {ref::With(ref::Fill(256, 0), 0, 0x01), "00 00 FF 07"},
        {ref::With(ref::Fill(256, 0), 255, 0x80), "FF 07 00 00"},
    };
    for (const auto& c : cases) EXPECT_EQ(Words(c.chunk.data()), c.want);
}

TEST(WspParity, MatchesTheBitSerialDefinition) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        const ref::Bytes chunk = ref::Random(256, seed);
        EXPECT_EQ(BBMgr_MTK_WSP::calculate_ecc1(chunk.data()), Serial(chunk.data(), true)) << seed;
        EXPECT_EQ(BBMgr_MTK_WSP::calculate_ecc2(chunk.data()), Serial(chunk.data(), false)) << seed;
    }
}

Bytes Page(SchemeHarness& h, uint32_t block, uint32_t page, int d, BadBlockMgr::DATA_MODE_E* mode_out = nullptr) {
    ImagePageInfo w = h.Window(0, h.Geo().img_blocks);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    uint8_t* ptr[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
    h.Scheme()->PageDataGet(block, page, mode, ptr, w);
    if (mode_out != nullptr) *mode_out = mode;
    const uint8_t* p = mode == BadBlockMgr::DATA_MODE_GANG ? ptr[0] : ptr[d];
    if (p == nullptr) return {};
    return Bytes(p, p + h.Geo().PageBytes());
}

Geometry Geo(uint32_t main, uint32_t spare, uint8_t width, uint32_t pages = 64) {
    Geometry g;
    g.pages_per_blk = pages;
    g.page_size = main;
    g.spare_size = spare;
    g.data_width = width;
    return g;
}

// Large pages carry the eight chunk parities at spare 8, 12, 24, 28, 40, 44,
// 56, 60 (a 1 KB page those of its four chunks); pages of 512 words or
// fewer none.
TEST(Wsp, ChunkParityOnlyOnLargePages) {
    for (const Geometry& g : {Geo(2048, 64, 8), Geo(1024, 32, 8), Geo(512, 16, 8), Geo(512, 16, 16)}) {
        SchemeHarness h(g, Sel(148) + kSettings);
        h.LoadPatternImage();
        h.Build();
        ASSERT_EQ(h.PowerUp({}), 0);
        const uint32_t main = g.page_size * (g.data_width / 8);
        const Bytes p = Page(h, 1023, 3, 1);
        ASSERT_EQ(p.size(), g.PageBytes());
        Bytes image = PatternPage(g, 1023, 3);
        if (g.page_size <= 512) {
            // Only the BitMaskTable content differs from the image page.
            for (uint32_t i = 0; i < 128; ++i) image[i] = 0xFF;
            EXPECT_EQ(p, image) << g.page_size;
            continue;
        }
        const uint32_t at[8] = {8, 12, 24, 28, 40, 44, 56, 60};
        Bytes spare(g.spare_size, 0xFF);
        for (uint32_t j = 0; j < main / 256; ++j) {
            const std::string w = Words(p.data() + 256 * j);
            EXPECT_EQ(ref::ToHex(p.data() + main + at[j], 4), w) << j;
            for (uint32_t i = 0; i < 4; ++i) spare[at[j] + i] = p[main + at[j] + i];
        }
        EXPECT_EQ(Bytes(p.begin() + main, p.end()), spare);
    }
}

// On a 16-bit device the content and parity are written in the target's word
// order: every byte pair is exchanged around them.
TEST(Wsp, SixteenBitTablePagesAreWrittenInTargetWordOrder) {
    const Geometry g = Geo(1024, 32, 16);
    SchemeHarness h(g, Sel(148) + kSettings);
    h.LoadPatternImage();
    h.Build();
    ASSERT_EQ(h.PowerUp({{5, 0x1}}), 0);
    const Bytes p = Page(h, 1023, 0, 0);
    // Next free RBA block 1003 = 0x03EB, LE16 in target order.
    EXPECT_EQ(ref::ToHex(p.data() + 12, 2), "03 EB");
    Bytes target(p);
    for (size_t i = 0; i < target.size(); i += 2) std::swap(target[i], target[i + 1]);
    EXPECT_EQ(ref::ToHex(target.data() + 2048 + 8, 4), Words(target.data()));
    EXPECT_EQ(ref::ToHex(target.data() + 2048 + 60, 4), Words(target.data() + 256 * 7));
    const Bytes bbt = Page(h, 1022, 4, 0);
    EXPECT_EQ(ref::ToHex(bbt.data(), 4), "00 05 FF FF");
}

// More than T / 2 bad user blocks do not fit the BadBlkTable: the socket
// fails and its table keeps the content of the last power-up.
TEST(Wsp, BadBlkTableOverflowFailsTheSocketAndKeepsTheTable) {
    SchemeHarness h(bbmtest::ThisDevice(), Sel(148) + kSettings);
    h.LoadPatternImage();
    h.Build();
    ASSERT_EQ(h.PowerUp({{5, 0x4}}), 0);
    BadList ten;
    for (uint32_t b = 1; b <= 10; ++b) ten.push_back({b, 0x4});
    EXPECT_EQ(h.PowerUp(ten), 0);
    EXPECT_TRUE(h.Reports().empty());
    EXPECT_EQ(ref::ToHex(Scheme(h).BadTable(2) + 16, 4), "09 00 0A 00");  // ten fill the 20 bytes
    EXPECT_EQ(ref::ToHex(Scheme(h).BadTable(2), 2), "01 00");

    ASSERT_EQ(h.PowerUp({{5, 0x4}}), 0);
    BadList eleven = ten;
    eleven.push_back({11, 0x4});
    EXPECT_EQ(h.PowerUp(eleven), 0);
    EXPECT_TRUE(Logged(h, "Bad block Table overflow : 11 bad blocks on DUT3 \n"));
    ASSERT_EQ(h.Reports().size(), 1u);
    EXPECT_EQ(h.Reports()[0].mask, 0x4);
    EXPECT_EQ(h.Reports()[0].data, 1);
    EXPECT_EQ(ref::ToHex(Scheme(h).BadTable(2), 4), "05 00 FF FF");
}

// The replacements, the bitmap and the logical blocks without a block.
TEST(Wsp, ReplacementsAndBlocksOutsideTheSelection) {
    SchemeHarness h(bbmtest::ThisDevice(), Sel(148) + kSettings);
    h.LoadPatternImage();
    h.Build();
    EXPECT_FALSE(h.Host().SectorEnableGet(1, 1002));
    EXPECT_FALSE(h.Host().SectorEnableGet(1, 1021));
    EXPECT_TRUE(h.Host().SectorEnableGet(1, 1022));
    EXPECT_TRUE(h.Host().SectorEnableGet(1, 1023));
    ASSERT_EQ(h.PowerUp({{7, 0x1}, {9, 0x1}, {1002, 0x1}, {1021, 0x1}, {1023, 0x1}}), 0);
    EXPECT_EQ(h.Translate(7)[0], 1003u);
    EXPECT_EQ(h.Translate(9)[0], 1004u);
    EXPECT_EQ(Scheme(h).NextRba(0), 1005u);
    EXPECT_EQ(h.Translate(1023)[0], 1022u);
    EXPECT_EQ(h.Translate(1022)[0], 1020u);
    EXPECT_EQ(h.Translate(1023)[1], 1023u);
    EXPECT_EQ(ref::ToHex(Scheme(h).BitMask(0), 2), "7F FD");
    for (uint32_t b : {1002u, 1003u, 1010u, 1021u}) {
        EXPECT_EQ(h.Translate(b)[0], NO_BLOCK) << b;
        EXPECT_EQ(h.Translate(b)[3], NO_BLOCK) << b;
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SET;
        EXPECT_TRUE(Page(h, b, 0, 0, &mode).empty());
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    }
    const auto e = Raised([&] { h.Translate(1024); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 40u);
}

struct RefusalCase {
    const char* name;
    Geometry g;
    std::string settings;
    const char* text;
};

Geometry Small(uint32_t pages, uint32_t img = 1024) {
    Geometry g = Geo(512, 16, 8, pages);
    g.img_blocks = img;
    return g;
}

class WspRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(WspRefusal, AtInitialize) {
    const RefusalCase c = GetParam();
    SchemeHarness h(c.g, Sel(148) + c.settings);
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, c.text);
}

std::string Sizes(uint32_t t, uint32_t m) {
    return "Bad Block Table Size=" + std::to_string(t) + "\nBit Mask Table Size=" + std::to_string(m) + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Wsp, WspRefusal,
    ::testing::Values(
        RefusalCase{"NoTableSize", bbmtest::ThisDevice(), "Bit Mask Table Size=128\n",
                    "Missing parameter: Bad Block Table Size"},
        RefusalCase{"NoMaskSize", bbmtest::ThisDevice(), "Bad Block Table Size=20\n",
                    "Missing parameter: Bit Mask Table Size"},
        // ceil(1002 / 8) = 126 bytes hold the user blocks' bits.
        RefusalCase{"MaskTooSmall", bbmtest::ThisDevice(), Sizes(20, 125), "Bit Mask Table Size out of range"},
        RefusalCase{"MaskBeyondPage", bbmtest::ThisDevice(), Sizes(20, 2049), "Bit Mask Table Size out of range"},
        RefusalCase{"RbaIsTheDevice", bbmtest::ThisDevice(), Sizes(1022, 128), "UBA start block is in RBA area."},
        RefusalCase{"RbaBeyondTheDevice", bbmtest::ThisDevice(), Sizes(1100, 128), "UBA start block is in RBA area."},
        RefusalCase{"ImageInsideTheRba", Small(64, 21), Sizes(20, 128), "UBA start block is in RBA area."},
        // 4 + ceil(257 / 256) pages on a block of 5.
        RefusalCase{"TablePagesBeyondBlock", Small(5), Sizes(257, 128), "Bad Block Table Size out of range"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Wsp, BoundsThatFitBuild) {
    for (const auto& c : {std::make_pair(Small(5), Sizes(256, 96)), std::make_pair(bbmtest::ThisDevice(), Sizes(20, 126)),
                          std::make_pair(bbmtest::ThisDevice(), Sizes(20, 2048)), std::make_pair(Small(64, 22), Sizes(20, 128))}) {
        SchemeHarness h(c.first, Sel(148) + c.second);
        EXPECT_FALSE(Raised([&] { h.Build(); }).has_value()) << c.second;
    }
}

}  // namespace
