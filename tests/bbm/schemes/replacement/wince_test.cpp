// Samsung Windows CE style at the scheme interface: the BBFI entries and
// counts for the bad-block sets that move the table or the replacement
// candidate, the socket over the reserve, the table-size refusal, the spare
// and code of full table pages, and image bytes the host does not deliver.
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/codes/EccGen.h"
#include "bbm/schemes/replacement/BBMgr_SamMS.h"
#include "tests/bbm/codes/code_reference.h"
#include "tests/bbm/schemes/table_page/TablesTestUtil.h"

namespace {

using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;
using namespace tablestest;

BBMgr_SamMS& Scheme(SchemeHarness& h) { return *static_cast<BBMgr_SamMS*>(h.Scheme()); }

// Table page p (device page p + 1 of the table block) of DUT d.
Bytes TablePage(SchemeHarness& h, int d, uint32_t p) {
    ImagePageInfo w = h.Window(0, 1);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    uint8_t* ptr[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
    h.Scheme()->PageDataGet(Scheme(h).TableLogical(), p + 1, mode, ptr, w);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    return Bytes(ptr[d], ptr[d] + h.Geo().PageBytes());
}

uint16_t Unit(const Bytes& page, uint32_t u) { return static_cast<uint16_t>(page[2 * u] | page[2 * u + 1] << 8); }

struct EntryCase {
    const char* name;
    std::vector<uint32_t> bad;
    uint32_t table_block;
    uint32_t count;
    std::vector<std::pair<uint32_t, uint32_t>> replaced;  // block -> replacement
};

class WinceEntries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(WinceEntries, TableBlockCountAndEntries) {
    const EntryCase c = GetParam();
    SchemeHarness h(bbmtest::ThisDevice(), Sel(16));
    h.LoadPatternImage();
    h.Build();
    BadList bad;
    for (uint32_t b : c.bad) bad.push_back({b, 0x2});
    ASSERT_EQ(h.PowerUp(bad), 0);
    EXPECT_TRUE(h.Reports().empty());
    EXPECT_EQ(Scheme(h).Info(1).dwTableBlk, c.table_block);
    EXPECT_EQ(h.Translate(1003)[1], c.table_block);
    EXPECT_EQ(h.Translate(1003)[0], 1023u);
    // The table fills less than one page: count, then one unit per block.
    const Bytes t = TablePage(h, 1, 0);
    EXPECT_EQ(Unit(t, 0), c.count);
    std::map<uint32_t, uint32_t> want(c.replaced.begin(), c.replaced.end());
    for (uint32_t b = 0; b < 1024; ++b) {
        const auto it = want.find(b);
        EXPECT_EQ(Unit(t, 1 + b), it == want.end() ? 0xFFFF : it->second) << b;
    }
    for (uint32_t i = 2050; i < t.size(); ++i) ASSERT_EQ(t[i], 0xFF) << i;
    for (const auto& r : c.replaced) {
        if (r.first < 1003) {
            EXPECT_EQ(h.Translate(r.first)[1], r.second);
        }
    }
    EXPECT_EQ(h.Translate(4)[1], 4u);
    // DUT 0 lists nothing: count 0, every entry 0xFFFF.
    const Bytes none = TablePage(h, 0, 0);
    EXPECT_EQ(Unit(none, 0), 0);
    for (uint32_t b = 0; b < 1024; ++b) ASSERT_EQ(Unit(none, 1 + b), 0xFFFF) << b;
}

INSTANTIATE_TEST_SUITE_P(
    Wince, WinceEntries,
    ::testing::Values(EntryCase{"FiveAndNine", {5, 9}, 1023, 2, {{5, 1022}, {9, 1021}}},
                      // The table moves down; block 1023's own entry is then replaced from below.
                      EntryCase{"TopBlockBad", {1023}, 1022, 2, {{1023, 1021}}},
                      // A bad candidate is passed over and counted.
                      EntryCase{"CandidateBad", {5, 1022}, 1023, 3, {{5, 1021}, {1022, 1020}}},
                      EntryCase{"TopTwoBad", {7, 1022, 1023}, 1021, 5, {{7, 1020}, {1022, 1019}, {1023, 1018}}}),
    [](const auto& i) { return std::string(i.param.name); });

// The reserve of 20 blocks: 19 bad blocks fit, 20 fail the socket, also when
// they are all at the top.
struct ReserveCase {
    const char* name;
    std::vector<uint32_t> bad;
    bool fails;
};

class WinceReserve : public ::testing::TestWithParam<ReserveCase> {};

TEST_P(WinceReserve, OverTheReserveFailsTheSocket) {
    const ReserveCase c = GetParam();
    SchemeHarness h(bbmtest::ThisDevice(), Sel(16));
    h.Build();
    BadList bad;
    for (uint32_t b : c.bad) bad.push_back({b, 0x1});
    EXPECT_EQ(h.PowerUp(bad), 0);
    EXPECT_EQ(Logged(h, "Number of bad blocks exceeds maximum on dut4"), c.fails);
    EXPECT_EQ(h.Reports().size(), c.fails ? 1u : 0u);
    if (c.fails) {
        EXPECT_EQ(h.Reports()[0].mask, 0x1);
        EXPECT_EQ(h.Reports()[0].data, 1);
    }
}

std::vector<uint32_t> Run(uint32_t first, uint32_t n) {
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < n; ++i) v.push_back(first + i);
    return v;
}

INSTANTIATE_TEST_SUITE_P(Wince, WinceReserve,
                         ::testing::Values(ReserveCase{"NineteenUserBlocks", Run(1, 19), false},
                                           ReserveCase{"TwentyUserBlocks", Run(1, 20), true},
                                           ReserveCase{"TwentyTopBlocks", Run(1004, 20), true},
                                           ReserveCase{"TenAndTenSkipped", [] {
                                                           auto v = Run(1, 10);
                                                           for (uint32_t b : Run(1013, 10)) v.push_back(b);
                                                           return v;
                                                       }(),
                                                       true}),
                         [](const auto& i) { return std::string(i.param.name); });

Geometry Small(uint32_t pages) {
    Geometry g;
    g.dev_blocks = 1024;
    g.img_blocks = 8;
    g.pages_per_blk = pages;
    g.page_size = 512;
    g.spare_size = 16;
    return g;
}

// 2 (1 + 1024 + 16 * 2) = 2114 table bytes against 4 or 5 pages of 528.
TEST(Wince, TableLargerThanItsBlockIsRefused) {
    SchemeHarness refused(Small(5), Sel(16));
    const auto e = Raised([&] { refused.Build(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "BBFI table exceeds the table block");
}

// On 512-byte pages the table spans pages: each full one ends with the
// image's first spare and the code of its first 512 bytes at spare 8-10.
TEST(Wince, FullTablePagesCarryTheSpareAndTheirCode) {
    SchemeHarness h(Small(6), Sel(16));
    Bytes image(static_cast<size_t>(Small(6).BlockBytes()) * 8, 0xFF);
    for (uint32_t i = 512; i < 528; ++i) image[i] = static_cast<uint8_t>(i);  // spare of image page 0
    h.LoadImage(image);
    h.Build();
    ASSERT_EQ(h.PowerUp({{3, 0x1}}), 0);
    Bytes table;
    for (uint32_t p = 0; p < 5; ++p) {
        const Bytes page = TablePage(h, 0, p);
        table.insert(table.end(), page.begin(), page.end());
    }
    // Unit 0 the count, blocks 0..510 in units 1..511, the spare at units
    // 512..527, blocks 511..1022 in 528..1039, the spare, block 1023 in 1056.
    EXPECT_EQ(Unit(table, 0), 1);
    EXPECT_EQ(Unit(table, 1 + 3), 1022);
    EXPECT_EQ(Unit(table, 511), 0xFFFF);
    EXPECT_EQ(Unit(table, 1056), 0xFFFF);
    for (uint32_t k = 0; k < 2; ++k) {
        const uint32_t spare = 2 * (528 * k + 512);
        for (uint32_t i = 0; i < 16; ++i) {
            if (i >= 8 && i < 11) continue;
            EXPECT_EQ(table[spare + i], static_cast<uint8_t>(512 + i)) << k << " " << i;
        }
        make_ecc_512(table.data() + 2 * 528 * k);
        EXPECT_EQ(ref::ToHex(table.data() + spare + 8, 3), ref::ToHex(ecc_gen, 3)) << k;
        for (uint32_t i = 16; i < 32; ++i) EXPECT_EQ(table[spare + i], 0xFF) << k << " " << i;
    }
    // Nothing beyond block 1023's unit.
    for (size_t i = 2114; i < table.size(); ++i) ASSERT_EQ(table[i], 0xFF) << i;
}

// The image page one block on: at the image end the host delivers nothing,
// and the page is all 0xFF, not the previous block's data.
TEST(Wince, LastPageBeyondTheImageIsErased) {
    Geometry g = Small(6);
    g.img_blocks = 4;
    SchemeHarness h(g, Sel(16));
    h.LoadPatternImage();
    h.Build();
    ASSERT_EQ(h.PowerUp({}), 0);
    auto last_page = [&](uint32_t block) {
        ImagePageInfo w = h.Window(block, 1);
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
        uint8_t* ptr[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
        h.Scheme()->PageDataGet(block, 5, mode, ptr, w);
        return Bytes(ptr[2], ptr[2] + g.PageBytes());
    };
    EXPECT_EQ(last_page(2), PatternPage(g, 3, 0));
    EXPECT_EQ(last_page(3), Bytes(g.PageBytes(), 0xFF));
}

}  // namespace
