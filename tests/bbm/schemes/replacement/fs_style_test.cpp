// File System style at the scheme interface: the record byte order of 16-bit
// devices, the sockets whose replacements do not fit, the image size bound
// and the refusals of impossible layouts.
#include <gtest/gtest.h>

#include "bbm/schemes/replacement/BBMgr_FS.h"
#include "tests/bbm/codes/code_reference.h"
#include "tests/bbm/schemes/table_page/TablesTestUtil.h"

namespace {

using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;
using namespace tablestest;

// dev and img blocks of `pages` pages of main + spare words.
Geometry Geo(uint32_t dev, uint32_t img, uint32_t pages, uint32_t main, uint32_t spare, uint32_t bad_max,
             uint8_t width = 8) {
    Geometry g;
    g.dev_blocks = dev;
    g.img_blocks = img;
    g.pages_per_blk = pages;
    g.page_size = main;
    g.spare_size = spare;
    g.blk_bad_max = bad_max;
    g.data_width = width;
    return g;
}

Geometry G1K16() { return Geo(1024, 4, 32, 512, 16, 20, 16); }

// An image of one block whose first page starts 01 02 .. 08.
void LoadHead(SchemeHarness& h) {
    Bytes img(h.Geo().BlockBytes(), 0xFF);
    for (uint8_t i = 0; i < 8; ++i) img[i] = static_cast<uint8_t>(i + 1);
    h.LoadImage(img);
}

// Block 0 page 0 as the scheme hands it out for DUT d.
Bytes Page0(SchemeHarness& h, int d) {
    ImagePageInfo w = h.Window(0, 1);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    uint8_t* p[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
    h.Scheme()->PageDataGet(0, 0, mode, p, w);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    return Bytes(p[d], p[d] + h.Geo().PageBytes());
}

struct OrderCase {
    const char* name;
    bool option8;
    const char* record;
};

class FsRecordOrder : public ::testing::TestWithParam<OrderCase> {};

// 0x0123 replaced by 0x03EC: the 16-bit fields follow the target's word order.
TEST_P(FsRecordOrder, SixteenBitDevice) {
    const OrderCase c = GetParam();
    host::HostConfig cfg;
    cfg.options[8] = c.option8;
    SchemeHarness h(G1K16(), cfg, Sel(11));
    h.LoadPatternImage();
    h.Build();
    ASSERT_EQ(h.PowerUp({{0x0123, 0x1}}), 0);
    EXPECT_EQ(h.Translate(0x0123)[0], 0x03ECu);
    const Bytes p = Page0(h, 0);
    EXPECT_EQ(ref::ToHex(p.data(), 12), std::string("00 00 00 00 00 00 00 00 ") + c.record);
    EXPECT_EQ(p[12], 0xFF);
    EXPECT_EQ(ref::ToHex(Page0(h, 1).data() + 8, 4), "FF FF FF FF");
}

INSTANTIATE_TEST_SUITE_P(Fs, FsRecordOrder,
                         ::testing::Values(OrderCase{"HighFirst", false, "01 23 03 EC"},
                                           OrderCase{"AsImage", true, "23 01 EC 03"}),
                         [](const auto& i) { return std::string(i.param.name); });

// Ten user blocks and 1004-1013 listed: the RBA blocks passed over would push
// the last replacements beyond the device. That socket fails before its map
// is written; the others keep theirs.
TEST(Fs, RbaTooSmallFailsTheSocketAndWritesNoRecords) {
    SchemeHarness h(bbmtest::ThisDevice(), Sel(11));
    LoadHead(h);
    h.Build();
    BadList bad;
    for (uint32_t b = 1; b <= 10; ++b) bad.push_back({b, 0x1});
    bad.push_back({20, 0x2});
    for (uint32_t b = 1004; b <= 1013; ++b) bad.push_back({b, 0x1});
    EXPECT_EQ(h.PowerUp(bad), 0);
    EXPECT_TRUE(Logged(h, "RBA area too small for 20 bad blocks on DUT1."));
    ASSERT_EQ(h.Reports().size(), 1u);
    EXPECT_EQ(h.Reports()[0].mask, 0x1);
    EXPECT_EQ(h.Reports()[0].data, 1);
    const Bytes p0 = Page0(h, 0);
    EXPECT_EQ(p0, [&] {
        Bytes want(p0.size(), 0xFF);
        for (uint8_t i = 0; i < 8; ++i) want[i] = static_cast<uint8_t>(i + 1);
        return want;
    }());
    // The user blocks that fit still translate; none reaches past the device.
    EXPECT_EQ(h.Translate(1)[0], 1014u);
    for (uint32_t b = 1; b <= 10; ++b) EXPECT_LT(h.Translate(b)[0], 1024u) << b;
    EXPECT_EQ(h.Translate(20)[1], 1004u);
    EXPECT_EQ(ref::ToHex(Page0(h, 1).data() + 8, 5), "14 00 EC 03 FF");
}

// Records past the page buffer: 8 + 4 n bytes on a 16-byte page.
TEST(Fs, RecordsPastThePageFailTheSocket) {
    SchemeHarness h(Geo(64, 4, 4, 12, 4, 8), Sel(11));
    h.LoadPatternImage();
    h.Build();
    EXPECT_EQ(h.PowerUp({{3, 0x3}, {5, 0x1}, {6, 0x1}}), 0);
    EXPECT_TRUE(Logged(h, "RBA area too small for 3 bad blocks on DUT1."));
    ASSERT_EQ(h.Reports().size(), 1u);
    EXPECT_EQ(ref::ToHex(Page0(h, 1).data() + 8, 8), "03 00 38 00 FF FF FF FF");
}

// Block 0 bad: the base's report, then the map's own with data 0; the host
// answer 0 to the second stops the power-up.
TEST(Fs, BlockZeroReportedTwice) {
    host::HostConfig cfg;
    cfg.miscompare.kind = host::MisCompareConfig::kScripted;
    cfg.miscompare.script = {{1, true}, {0, true}};
    SchemeHarness h(bbmtest::ThisDevice(), cfg, Sel(11));
    h.Build();
    EXPECT_EQ(h.PowerUp({{0, 0x4}}), 1);
    ASSERT_EQ(h.Reports().size(), 2u);
    EXPECT_EQ(h.Reports()[0].data, 1);
    EXPECT_EQ(h.Reports()[1].data, 0);
    EXPECT_EQ(h.Reports()[1].mask, 0x4);
    EXPECT_EQ(h.Reports()[1].op, 6u);
    EXPECT_TRUE(Logged(h, "Block 0 is bad on Skt2"));
    EXPECT_TRUE(Logged(h, "Block 0 for map table is bad on DUT3."));
}

struct RefusalCase {
    const char* name;
    Geometry g;
    uint32_t code;
    const char* text;
};

Geometry With(uint32_t dev, uint32_t img, uint32_t bad_max) { return Geo(dev, img, 4, 512, 16, bad_max); }

class FsRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(FsRefusal, AtInitialize) {
    const RefusalCase c = GetParam();
    SchemeHarness h(c.g, Sel(11));
    h.LoadPatternImage();
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, c.code);
    EXPECT_EQ(e->text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Fs, FsRefusal,
    ::testing::Values(RefusalCase{"ImageBeyondDevice", With(64, 65, 8), 553, "Image blks exceed device blks"},
                      RefusalCase{"RbaIsTheDevice", With(64, 4, 64), 553, "UBA start block is in RBA area."},
                      // 45 image blocks against 44 user blocks.
                      RefusalCase{"ImageBeyondUserArea", With(64, 45, 20), 41,
                                  "User data image size exceeds maximum available size (95040 bytes provided, "
                                  "92928 bytes max)"}),
    [](const auto& i) { return std::string(i.param.name); });

// Each host allocation refused in turn: the map buffers first, then the
// page-0 buffers, each with its own text.
TEST(Fs, RefusedAllocationsNameTheirBuffer) {
    for (uint32_t k = 1; k <= 8; ++k) {
        host::HostConfig cfg;
        cfg.memory.fail_kth = k;
        SchemeHarness h(With(64, 4, 8), cfg, Sel(11));
        const auto e = Raised([&] { h.Build(); });
        ASSERT_TRUE(e.has_value()) << k;
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, k <= 4 ? "Allocation of FS map Failed." : "Allocation of FS map page 0 Failed.") << k;
    }
}

TEST(Fs, ImageFillingTheUserAreaBuilds) {
    SchemeHarness h(With(64, 44, 20), Sel(11));
    h.LoadPatternImage();
    EXPECT_FALSE(Raised([&] { h.Build(); }).has_value());
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 44u);
}

}  // namespace
