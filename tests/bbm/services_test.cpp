// The base services: the skip walk, byte swapping and table copies by bus
// width, the image size check, mandatory settings and the flat-image page.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "tests/support/BBMgr_TestScript.h"
#include "tests/support/SchemeHarness.h"

namespace {

using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;

const char* kSkip = "Bad block handling type=1\n";
const char* kNone = "Bad block handling type=0\n";

Geometry Small() {
    Geometry g;
    g.dev_blocks = 16;
    g.img_blocks = 16;
    g.pages_per_blk = 4;
    g.blk_bad_max = 4;
    g.page_size = 64;
    g.spare_size = 8;
    return g;
}

// ------------------------------------------------------------------ skip walk

struct WalkCase {
    std::vector<uint32_t> bad;  // on DUT 0
    uint32_t start;
    uint32_t logical;
    uint32_t expected;
};

class SkipWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(SkipWalk, BaseService) {
    const WalkCase& c = GetParam();
    SchemeHarness h(bbmtest::ThisDevice(), kSkip);
    BadBlockMgr& s = h.Build();
    s.NewDevicesNotify();
    for (uint32_t b : c.bad) s.ReportBadBlock(0x1, b);
    uint32_t phys[4] = {};
    s.BlockNumTranslate_Skip(c.logical, phys, c.start);
    EXPECT_EQ(phys[0], c.expected);
    // The other sockets have no bad blocks.
    for (int d = 1; d < 4; ++d) EXPECT_EQ(phys[d], c.logical);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkipWalk,
    ::testing::Values(WalkCase{{3, 4}, 0, 2, 2}, WalkCase{{3, 4}, 0, 3, 5}, WalkCase{{3, 4}, 0, 4, 6},
                      WalkCase{{5, 6}, 0, 4, 4}, WalkCase{{5, 6}, 0, 5, 7},
                      // The start bounds which blocks count; it does not offset the number.
                      WalkCase{{3}, 10, 3, 3}, WalkCase{{3, 12}, 10, 12, 13}, WalkCase{{0, 2}, 0, 0, 1},
                      WalkCase{{0, 2}, 0, 1, 3}, WalkCase{{0, 2}, 0, 2, 4},
                      // A chain: each step brings new bad blocks into reach.
                      WalkCase{{1, 2, 3, 4, 5}, 0, 0, 0}, WalkCase{{1, 2, 3, 4, 5}, 0, 1, 6}));

// On the small device blocks 12..15 are bad on DUT 1: logical 12 walks to 16.
TEST(SkipWalkEnd, OnlyAnActiveSocketRaises) {
    for (uint8_t sockets : {uint8_t{0xF}, uint8_t{0xD}}) {
        SchemeHarness h(Small(), kSkip, sockets);
        BadBlockMgr& s = h.Build();
        s.NewDevicesNotify();
        for (uint32_t b = 12; b < 16; ++b) s.ReportBadBlock(0x2, b);
        uint32_t phys[4] = {};
        const auto e = Raised([&] { s.BlockNumTranslate_Skip(12, phys, 0); });
        if (sockets & 0x2) {
            ASSERT_TRUE(e);
            EXPECT_EQ(e->code, 40u);
            EXPECT_FALSE(e->has_text);
        } else {
            EXPECT_FALSE(e);
            EXPECT_EQ(phys[1], 16u);
            EXPECT_EQ(phys[0], 12u);
        }
    }
}

// ------------------------------------------------------------------ byte order

struct SwapCase {
    std::vector<uint8_t> in;
    uint32_t bytes;
    uint8_t width;
    std::vector<uint8_t> out;  // empty: refused
    const char* text;
};

class SwapEndian : public ::testing::TestWithParam<SwapCase> {};

TEST_P(SwapEndian, CopiesAndInPlace) {
    const SwapCase& c = GetParam();
    SchemeHarness h(Small(), kSkip);
    BadBlockMgr& s = h.Build();
    for (bool in_place : {false, true}) {
        std::vector<uint8_t> src = c.in;
        std::vector<uint8_t> dst(c.in.size(), 0xEE);
        const auto e = Raised([&] { s.BBMgr_SwapEndian(src.data(), c.bytes, in_place ? nullptr : dst.data(), c.width); });
        if (c.out.empty()) {
            ASSERT_TRUE(e);
            EXPECT_EQ(e->code, 553u);
            EXPECT_EQ(e->text, c.text);
            continue;
        }
        ASSERT_FALSE(e);
        if (in_place) {
            EXPECT_EQ(src, c.out);
        } else {
            // Only the bytes named are written.
            std::vector<uint8_t> want = c.out;
            for (size_t i = c.bytes; i < want.size(); ++i) want[i] = 0xEE;
            EXPECT_EQ(dst, want);
            EXPECT_EQ(src, c.in);
        }
    }
}

std::vector<uint8_t> Seq(uint32_t n) {
    std::vector<uint8_t> v(n);
    for (uint32_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i + 1);
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SwapEndian,
    ::testing::Values(SwapCase{Seq(8), 8, 32, {4, 3, 2, 1, 8, 7, 6, 5}, ""},
                      SwapCase{Seq(6), 6, 16, {2, 1, 4, 3, 6, 5}, ""}, SwapCase{Seq(5), 5, 8, Seq(5), ""},
                      // Width 0 is the device's (8 bits here).
                      SwapCase{Seq(4), 4, 0, Seq(4), ""},
                      // Only the bytes named are touched.
                      SwapCase{Seq(6), 4, 16, {2, 1, 4, 3, 5, 6}, ""},
                      SwapCase{Seq(5), 5, 16, {}, "wrong parameters A\n"},
                      SwapCase{Seq(6), 6, 32, {}, "wrong parameters A\n"},
                      SwapCase{Seq(4), 4, 12, {}, "wrong parameters 2\n"},
                      SwapCase{Seq(4), 4, 64, {}, "wrong parameters 2\n"}));

TEST(SwapEndianEdge, NoBufferAndWholePage) {
    SchemeHarness h(Small(), kSkip);
    BadBlockMgr& s = h.Build();
    const auto e = Raised([&] { s.BBMgr_SwapEndian(nullptr, 4, nullptr, 16); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->text, "wrong parameters 1\n");
    // Bytes 0: one whole page (72 bytes here).
    std::vector<uint8_t> page = Seq(80);
    s.BBMgr_SwapEndian(page.data(), 0, nullptr, 16);
    EXPECT_EQ(page[70], 72);
    EXPECT_EQ(page[71], 71);
    EXPECT_EQ(page[72], 73);
}

TEST(Flexmemcpy, ByWidth) {
    SchemeHarness h(Small(), kSkip);
    BadBlockMgr& s = h.Build();
    std::vector<uint8_t> src = {0x00, 0xAA, 0x00, 0xBB};
    std::vector<uint8_t> dst(4, 0xEE);
    s.BBTable_Flexmemcpy(dst.data(), src.data(), 2, 8);
    EXPECT_EQ(dst, (std::vector<uint8_t>{0xAA, 0xBB, 0xEE, 0xEE}));
    dst.assign(4, 0xEE);
    s.BBTable_Flexmemcpy(dst.data(), src.data(), 2, 16);
    EXPECT_EQ(dst, src);
    // Words 0: the words of a whole page, width 0: the device's.
    std::vector<uint8_t> page(2 * 72 + 2);
    for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> out(80, 0xEE);
    s.BBTable_Flexmemcpy(out.data(), page.data(), 0, 0);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[71], 143);
    EXPECT_EQ(out[72], 0xEE);
    for (auto call : {+[](BadBlockMgr& m, uint8_t* p) { m.BBTable_Flexmemcpy(p, p, 2, 32); },
                      +[](BadBlockMgr& m, uint8_t* p) { m.BBTable_Flexmemcpy(nullptr, p, 2, 8); },
                      +[](BadBlockMgr& m, uint8_t* p) { m.BBTable_Flexmemcpy(p, nullptr, 2, 16); }}) {
        const auto e = Raised([&] { call(s, dst.data()); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, "BBTable_Flexmemcpy Error\n");
    }
}

// ------------------------------------------------------------------ settings

TEST(SFValueGetPrivate, MissingNamesTheCaller) {
    SchemeHarness h(Small(), std::string(kSkip) + "Present=17\n");
    BadBlockMgr& s = h.Build();
    uint32_t v = 0;
    EXPECT_TRUE(s.SFValueGetPrivate("Present", &v, 12, "..\\Caller"));
    EXPECT_EQ(v, 17u);
    const auto e = Raised([&] { s.SFValueGetPrivate("Absent thing", &v, 345, "..\\BBMgr_Caller"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Missing parameter: Absent thing");
    EXPECT_EQ(e->line, 345u);
    EXPECT_EQ(e->file, "..\\BBMgr_Caller");
}

TEST(SocketNumChange, DutsAppearAsSockets4To1) {
    for (uint32_t d = 0; d < 4; ++d) EXPECT_EQ(BadBlockMgr::SocketNumChange(d + 1), 4 - d);
}

// ------------------------------------------------------------------ image size

TEST(UserDataSizeCheck, SingleRange) {
    SchemeHarness h(Small(), kSkip);
    BadBlockMgr& s = h.Build();
    EXPECT_EQ(s.UserDataSizeCheck(0), 0u);  // no image given: "0"
    h.LoadImage(std::vector<uint8_t>(1000, 0x11));
    EXPECT_EQ(s.UserDataSizeCheck(1000), 1000u);
    const auto e = Raised([&] { s.UserDataSizeCheck(999); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 41u);
    EXPECT_EQ(e->text, "User data image size exceeds maximum available size (1000 bytes provided, 999 bytes max)");
}

struct RangeCase {
    uint32_t whole, area_start, area_end, image_start, image_end, max;
    const char* text;  // null: passes
};

class UserDataSizeRanges : public ::testing::TestWithParam<RangeCase> {};

TEST_P(UserDataSizeRanges, FirstFailureOnly) {
    const RangeCase& c = GetParam();
    SchemeHarness h(Small(), kSkip);
    h.LoadImage(std::vector<uint8_t>(1000, 0x11));
    h.Params().whole_max_bytes = c.whole;
    h.Params().die_area_start = c.area_start;
    h.Params().die_area_end = c.area_end;
    h.Params().die_image_start = c.image_start;
    h.Params().die_image_end = c.image_end;
    BadBlockMgr& s = h.Build();
    const auto e = Raised([&] { EXPECT_EQ(s.UserDataSizeCheck(c.max), 1000u); });
    if (c.text == nullptr) {
        EXPECT_FALSE(e);
        return;
    }
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 41u);
    EXPECT_EQ(e->text, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserDataSizeRanges,
    ::testing::Values(
        RangeCase{1000, 0, 600, 100, 600, 500, nullptr},
        RangeCase{999, 0, 600, 100, 600, 500,
                  "Whole user data image size exceeds whole maximum available size on the devic (1000 bytes "
                  "provided, 999 bytes max)"},
        RangeCase{5000, 100, 400, 0, 400, 5000,
                  "User data image size for the Die exceeds maximum available size on the Die (400 bytes provided, "
                  "300 bytes max)"},
        RangeCase{5000, 0, 600, 100, 600, 499,
                  "User data image size exceeds maximum available size on the Die for the requirement of the "
                  "BadBlockScheme (500 bytes provided, 499 bytes max)"}));

// ------------------------------------------------------------------ flat-image page

// None reads every image block, so the last image block is in range.
struct PageWindow : ::testing::Test {
    SchemeHarness h{bbmtest::ThisDevice(), kNone};
    BadBlockMgr& s = h.Build();
    const uint32_t page_bytes = 2112;
    const uint32_t block_bytes = 64 * 2112;

    struct Answer {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SET;
        std::array<uint8_t*, 4> p{};
    };
    Answer Get(uint32_t block, uint32_t page, ImagePageInfo& w) {
        Answer a;
        s.PageDataGet(block, page, a.mode, a.p.data(), w);
        return a;
    }
    bool Refused(uint32_t block, uint32_t page, ImagePageInfo& w) {
        const auto e = Raised([&] { Get(block, page, w); });
        return e && e->code == 40 && !e->has_text;
    }
};

TEST_F(PageWindow, TheLastPageOfTheLastImageBlock) {
    ImagePageInfo w = h.Window(1020, 4);
    const Answer a = Get(1023, 63, w);
    EXPECT_EQ(a.mode, BadBlockMgr::DATA_MODE_GANG);
    uint8_t* want = w.beg_data_p + 3 * block_bytes + 63 * page_bytes;
    for (uint8_t* p : a.p) EXPECT_EQ(p, want);
    EXPECT_EQ(want + page_bytes - 1, w.end_data_p);
    // The page beyond the last one, the image end, and a page past the block.
    EXPECT_TRUE(Refused(1024, 0, w));
    EXPECT_TRUE(Refused(1023, 64, w));
}

TEST_F(PageWindow, APageMustLieWhollyInsideTheWindow) {
    ImagePageInfo w = h.Window(2, 2);  // blocks 2 and 3
    EXPECT_FALSE(Refused(2, 0, w));
    EXPECT_FALSE(Refused(3, 63, w));
    EXPECT_TRUE(Refused(4, 0, w));   // one page beyond
    EXPECT_TRUE(Refused(1, 63, w));  // one page below
    EXPECT_TRUE(Refused(0, 0, w));
    // A window ending one byte short of the page.
    ImagePageInfo shorter = w;
    shorter.end_data_p -= 1;
    EXPECT_TRUE(Refused(3, 63, shorter));
    EXPECT_FALSE(Refused(3, 62, shorter));
}

TEST_F(PageWindow, ReadTakesTheBasePage) {
    ImagePageInfo w = h.Window(5, 1);
    uint8_t* p = nullptr;
    s.PageDataGetRead(5, 7, p, w);
    EXPECT_EQ(p, w.beg_data_p + 7 * page_bytes);
}

TEST(PageWindowCounts, TheBlockMustBeBelowOneOfTheCounts) {
    // Skip: 1024 - 20 blocks are programmed and read.
    SchemeHarness h(bbmtest::ThisDevice(), kSkip);
    BadBlockMgr& s = h.Build();
    ImagePageInfo w = h.Window(1000, 24);
    BadBlockMgr::DATA_MODE_E mode;
    uint8_t* p[4];
    EXPECT_FALSE(Raised([&] { s.PageDataGet(1003, 63, mode, p, w); }));
    const auto e = Raised([&] { s.PageDataGet(1004, 0, mode, p, w); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 40u);
}

// A scheme that serves its own pages leaves the read destination the base page.
TEST(PageWindowRead, TheReadDestinationIgnoresAnOverride) {
    bbmtest::CurrentScript().Clear();
    static uint8_t own[16];
    bbmtest::PageAnswer a;
    a.mode = BadBlockMgr::DATA_MODE_SET;
    a.ptr = {own, nullptr, own, nullptr};
    bbmtest::CurrentScript().any_page = a;
    SchemeHarness h(Small(), "Bad block handling type=999\n");
    BadBlockMgr& s = h.Build();
    h.LoadPatternImage();
    ImagePageInfo w = h.Window(0, 4);
    BadBlockMgr::DATA_MODE_E mode;
    uint8_t* p[4];
    s.PageDataGet(2, 1, mode, p, w);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    EXPECT_EQ(p[0], own);
    EXPECT_EQ(p[1], nullptr);
    uint8_t* r = nullptr;
    s.PageDataGetRead(2, 1, r, w);
    const uint32_t page_bytes = Small().PageBytes();
    EXPECT_EQ(r, w.beg_data_p + (2 * 4 + 1) * page_bytes);
    EXPECT_EQ(r[3], 2);  // the pattern's block number
    EXPECT_EQ(r[7], 1);  // and page number
    bbmtest::CurrentScript().Clear();
}

}  // namespace
