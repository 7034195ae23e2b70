// The scriptable test scheme answers each hook from its script and records
// the calls, through the BadBlockMgr interface.
#include <gtest/gtest.h>

#include <vector>

#include "bbm/BBSchemeOrder.h"
#include "bbm/BadBlockMgr.h"
#include "tests/support/BBMgr_TestScript.h"
#include "tests/support/SchemeHarness.h"

namespace {

using bbmtest::CurrentScript;
using bbmtest::SchemeHarness;

struct TestScheme : ::testing::Test {
    void SetUp() override { CurrentScript().Clear(); }
    void TearDown() override { CurrentScript().Clear(); }
    bbmtest::Geometry g = [] {
        bbmtest::Geometry x;
        x.dev_blocks = 32;
        x.img_blocks = 32;
        x.pages_per_blk = 4;
        x.blk_bad_max = 4;
        x.page_size = 64;
        x.spare_size = 8;
        return x;
    }();
};

TEST_F(TestScheme, UsesAnIdNoRealSchemeHas) {
    EXPECT_EQ(bbm::SchemeOrderKey(bbmtest::kTestSchemeId), bbm::kSchemeKeyUnlisted);
    BadBlockMgr::QueryFn q = nullptr;
    EXPECT_TRUE(BadBlockMgr::GetBBSchemeCallBack(bbmtest::kTestSchemeId, &q));
}

TEST_F(TestScheme, UnscriptedItIsThePlainSkip) {
    SchemeHarness h(g, "Bad block handling type=999\n");
    BadBlockMgr& s = h.Build();
    h.PowerUp({{2, 0x1}});
    EXPECT_EQ(h.Translate(2)[0], 3u);
    EXPECT_EQ(s.NumBlocksProgGet(), 28u);
    EXPECT_EQ(s.GetPreProgBlock(0, nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(s.ErrorBitsAllowedPerSector(3), -1);
    EXPECT_EQ(s.BB_MarkAnalyzePageResult(0, 0, nullptr), 0xFF00);
    EXPECT_EQ(s.GetBlocksToMarkBad(nullptr, nullptr, nullptr, nullptr), 2);
    EXPECT_EQ(s.GetSpecialBBmark(), nullptr);
}

TEST_F(TestScheme, EveryHookAnswersFromTheScript) {
    static uint8_t a[8], b[8];
    auto& sc = CurrentScript();
    sc.translate = [](uint32_t logical, uint32_t phys[4]) {
        for (int d = 0; d < 4; ++d) phys[d] = d == 1 ? NO_BLOCK : logical + 1;
    };
    sc.num_blocks_prog = 7;
    sc.num_blocks_read = 9;
    bbmtest::PageAnswer set;
    set.mode = BadBlockMgr::DATA_MODE_SET;
    set.ptr = {a, nullptr, b, nullptr};
    sc.pages[{1, 2}] = set;
    bbmtest::PageAnswer gang_none;  // gang mode, null pointer 0: page left erased
    sc.pages[{1, 3}] = gang_none;
    sc.special_mark = {3, 0, 0, 0, 0, 3, 15};
    sc.mark_style = BBMARK_TABLE;
    sc.pre_prog = {{5, 11}, {6, 12}};
    sc.fill_bad_blocks_with_zeros = 1;
    sc.disturb_blank_check = 1;
    sc.bbm_style_erase = 1;
    sc.on_chip_ecc[4] = 0x5;
    sc.error_bits_per_sector[2] = 3;
    sc.error_bits_in_block_all = 40;
    sc.table_num_pages = 2;
    sc.bad_blocks_read_notify = 1;
    SchemeHarness h(g, "Bad block handling type=999\n");
    BadBlockMgr& s = h.Build();

    uint32_t phys[4];
    s.BlockNumTranslate(3, phys);
    EXPECT_EQ(phys[0], 4u);
    EXPECT_EQ(phys[1], NO_BLOCK);
    EXPECT_EQ(s.NumBlocksProgGet(), 7u);
    EXPECT_EQ(s.NumBlocksReadGet(), 9u);
    ImagePageInfo w = h.Window(0, 4);
    BadBlockMgr::DATA_MODE_E mode;
    uint8_t* p[4];
    s.PageDataGet(1, 2, mode, p, w);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    EXPECT_EQ(p[0], a);
    EXPECT_EQ(p[1], nullptr);
    EXPECT_EQ(p[2], b);
    s.PageDataGet(1, 3, mode, p, w);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_EQ(p[0], nullptr);
    s.PageDataGet(1, 1, mode, p, w);  // unscripted: the image page
    EXPECT_EQ(p[0], w.beg_data_p + 5 * g.PageBytes());
    EXPECT_EQ(s.HasSpecialBBmark(), 1);
    EXPECT_EQ(s.GetSpecialBBmark()[5], 3);
    EXPECT_EQ(s.BB_QueryStyle(), BBMARK_TABLE);
    EXPECT_EQ(s.GetNumBlocksPreProg(), 2);
    uint32_t aux = 0;
    EXPECT_EQ(s.GetPreProgBlock(1, &aux), 6u);
    EXPECT_EQ(aux, 12u);
    EXPECT_EQ(s.FillBadBlocksWithZeros(), 1);
    EXPECT_EQ(s.BBMDisturbBlankCheck(), 1);
    EXPECT_EQ(s.NeedBBMStyleErase(), 1);
    EXPECT_EQ(s.QueryExpOnChipECCState(4), 5);
    EXPECT_EQ(s.QueryExpOnChipECCState(5), 0);
    EXPECT_EQ(s.ErrorBitsAllowedPerSector(2), 3);
    EXPECT_EQ(s.ErrorBitsAllowedPerSector(1), -1);
    EXPECT_EQ(s.TotallyErrorBitsAllowedInBlock(9), 40);
    EXPECT_EQ(s.BB_TableGetNumPages(), 2);
    EXPECT_EQ(s.BadBlocksReadNotify(), 1);

    const auto pages = sc.CallsOf("PageDataGet");
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].args, (std::vector<int64_t>{1, 2}));
    ASSERT_FALSE(sc.CallsOf("Initialize").empty());
    EXPECT_EQ(sc.calls.front().op, "Construct");
}

TEST_F(TestScheme, TablePagesReachTheScriptAsBytes) {
    std::vector<uint8_t> seen;
    CurrentScript().table_analyze = [&](int index, uint8_t** pages) {
        seen.assign(pages[index], pages[index] + 4);
        return 0;
    };
    SchemeHarness h(g, "Bad block handling type=999\n");
    BadBlockMgr& s = h.Build();
    uint8_t p0[4] = {0x00, 0xAA, 0x00, 0xBB};
    uint8_t p1[4] = {0x12, 0x34, 0x56, 0x78};
    uint8_t* pages[4] = {p0, p1, p0, p1};
    EXPECT_EQ(s.BB_TableAnalyzeResult(1, pages), 0);
    EXPECT_EQ(seen, (std::vector<uint8_t>{0x12, 0x34, 0x56, 0x78}));
}

}  // namespace
