// The MLC page rules: fixed pages of the first image block left out of
// program and verify, and blank pages left out of programming only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/bbm/BbmTestUtil.h"
#include "tests/bbm/schemes/skip/SkipVariantsUtil.h"

namespace {

using bbmtest::SchemeHarness;
using skipvar::Phys;

struct PageRuleCase {
    uint32_t id;
    std::vector<uint32_t> left_out;
};

void PrintTo(const PageRuleCase& c, std::ostream* os) { *os << "id " << c.id; }

class MlcFixedPages : public ::testing::TestWithParam<PageRuleCase> {
protected:
    // 128 pages per block, so that pages 126 and 127 exist.
    MlcFixedPages() : h_(skipvar::SmallPages(16, 128), skipvar::Select(GetParam().id)) {
        h_.Build();
        h_.LoadPatternImage();
        win_ = h_.Window(0, 16);
    }
    bool LeftOut(uint32_t page) const {
        const auto& v = GetParam().left_out;
        return std::find(v.begin(), v.end(), page) != v.end();
    }
    SchemeHarness h_;
    ImagePageInfo win_{};
};

TEST_P(MlcFixedPages, ListedPagesOfLogicalBlock0GetFourNullPointers) {
    BadBlockMgr& s = *h_.Scheme();
    // Different bad blocks on every socket; block 0 bad on DUT 1.
    h_.PowerUp({{0, 0x2}, {1, 0x4}, {3, 0x1}, {5, 0x8}});
    EXPECT_EQ(h_.Translate(0), (Phys{0, 1, 0, 0}));
    const uint32_t page_bytes = h_.Geo().PageBytes();
    for (uint32_t block : {0u, 1u}) {
        for (uint32_t page = 0; page < 128; ++page) {
            BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SET;
            uint8_t* p[4] = {nullptr, nullptr, nullptr, nullptr};
            s.PageDataGet(block, page, mode, p, win_);
            EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
            const bool out = block == 0 && LeftOut(page);
            uint8_t* want = out ? nullptr : win_.beg_data_p + (size_t{block} * 128 + page) * page_bytes;
            for (int d = 0; d < 4; ++d) EXPECT_EQ(p[d], want) << "block " << block << " page " << page << " DUT " << d;
            // Reading is never affected.
            uint8_t* r = nullptr;
            s.PageDataGetRead(block, page, r, win_);
            EXPECT_EQ(r, win_.beg_data_p + (size_t{block} * 128 + page) * page_bytes);
        }
    }
}

// The base's checks of the page come before the rule.
TEST_P(MlcFixedPages, APageOutsideTheBlockRaises40First) {
    BadBlockMgr& s = *h_.Scheme();
    BadBlockMgr::DATA_MODE_E mode;
    uint8_t* p[4];
    const auto e = bbmtest::Raised([&] { s.PageDataGet(0, 128, mode, p, win_); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 40u);
}

INSTANTIATE_TEST_SUITE_P(Schemes, MlcFixedPages,
                         ::testing::Values(PageRuleCase{98, {2, 3, 4, 5, 126, 127}},
                                           PageRuleCase{138, {4, 5, 6, 7, 8, 9, 126, 127}},
                                           PageRuleCase{176, {4, 5, 6, 7, 8, 9, 126, 127}},
                                           PageRuleCase{186, {4, 5, 6, 7, 8, 9, 126, 127}}));

// ------------------------------------------------------------------ one rule each

// During a program every variant leaves out its own pages and nothing else:
// the fixed-page rules program blank pages, the blank-page rule programs the
// fixed pages of block 0.
struct ProgramRuleCase {
    uint32_t id;
    std::vector<uint32_t> block0_pages;
    bool blank_pages;
};

void PrintTo(const ProgramRuleCase& c, std::ostream* os) { *os << "id " << c.id; }

class MlcRulesWhileProgramming : public ::testing::TestWithParam<ProgramRuleCase> {};

TEST_P(MlcRulesWhileProgramming, EachVariantLeavesOutExactlyItsPages) {
    const ProgramRuleCase& c = GetParam();
    SchemeHarness h(skipvar::SmallPages(16, 128), skipvar::Select(c.id));
    BadBlockMgr& s = h.Build();
    // Blocks 0 and 1: even pages hold data, odd pages are blank.
    const uint32_t pb = h.Geo().PageBytes();
    std::vector<uint8_t> img(size_t{h.Geo().BlockBytes()} * 2, 0xFF);
    for (uint32_t page = 0; page < 2 * 128; page += 2) img[size_t{page} * pb + 7] = 0x5A;
    h.LoadImage(img);
    ImagePageInfo win = h.Window(0, 16);
    h.Host().begin_operation("program");
    for (uint32_t block : {0u, 1u}) {
        for (uint32_t page = 0; page < 128; ++page) {
            BadBlockMgr::DATA_MODE_E mode;
            uint8_t* p[4] = {nullptr, nullptr, nullptr, nullptr};
            s.PageDataGet(block, page, mode, p, win);
            const bool fixed = block == 0 && std::find(c.block0_pages.begin(), c.block0_pages.end(), page) !=
                                                 c.block0_pages.end();
            const bool out = fixed || (c.blank_pages && page % 2 == 1);
            uint8_t* want = out ? nullptr : win.beg_data_p + (size_t{block} * 128 + page) * pb;
            for (int d = 0; d < 4; ++d) EXPECT_EQ(p[d], want) << "block " << block << " page " << page << " DUT " << d;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, MlcRulesWhileProgramming,
                         ::testing::Values(ProgramRuleCase{98, {2, 3, 4, 5, 126, 127}, false},
                                           ProgramRuleCase{138, {4, 5, 6, 7, 8, 9, 126, 127}, false},
                                           ProgramRuleCase{176, {4, 5, 6, 7, 8, 9, 126, 127}, false},
                                           ProgramRuleCase{186, {4, 5, 6, 7, 8, 9, 126, 127}, false},
                                           ProgramRuleCase{139, {}, true}));

// ------------------------------------------------------------------ MLC3

class Mlc3BlankPages : public ::testing::TestWithParam<uint8_t> {
protected:
    Mlc3BlankPages() {
        bbmtest::Geometry g = skipvar::SmallPages(8, 4);
        g.blk_bad_max = 2;
        g.data_width = GetParam();
        h_ = std::make_unique<SchemeHarness>(g, skipvar::Select(139));
        h_->Build();
        // Block 0: page 0 blank, page 1 with its last spare byte written,
        // page 2 with its first main byte written, page 3 blank.
        const uint32_t pb = g.PageBytes();
        std::vector<uint8_t> img(size_t{g.BlockBytes()} * 2, 0xFF);
        img[size_t{pb} * 2 - 1] = 0xFE;
        img[size_t{pb} * 2] = 0x00;
        h_->LoadImage(img);
        win_ = h_->Window(0, 8);
        h_->PowerUp({{1, 0x1}, {2, 0x2}, {3, 0x4}, {4, 0x8}});
    }
    // The pointers of block 0's pages during the named operation.
    std::vector<bool> NullPages(const std::string& op) {
        h_->Host().begin_operation(op);
        std::vector<bool> out;
        for (uint32_t page = 0; page < 4; ++page) {
            BadBlockMgr::DATA_MODE_E mode;
            uint8_t* p[4] = {nullptr, nullptr, nullptr, nullptr};
            h_->Scheme()->PageDataGet(0, page, mode, p, win_);
            EXPECT_TRUE(p[0] == p[1] && p[1] == p[2] && p[2] == p[3]);
            out.push_back(p[0] == nullptr);
        }
        return out;
    }
    std::unique_ptr<SchemeHarness> h_;
    ImagePageInfo win_{};
};

TEST_P(Mlc3BlankPages, OnlyAProgramLeavesBlankPagesOut) {
    EXPECT_EQ(NullPages("program"), (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(NullPages("verify"), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(NullPages("erase"), (std::vector<bool>{false, false, false, false}));
    h_->Host().begin_operation("read");
    for (uint32_t page = 0; page < 4; ++page) {
        uint8_t* r = nullptr;
        h_->Scheme()->PageDataGetRead(0, page, r, win_);
        EXPECT_NE(r, nullptr);
    }
}

TEST_P(Mlc3BlankPages, EachSkippedPageIsNamedOnce) {
    const auto lines = bbmtest::DebugLinesOf([&] { NullPages("program"); });
    EXPECT_EQ(lines, (std::vector<std::string>{"Page Skip on Blk = 0, Page = 0", "Page Skip on Blk = 0, Page = 3"}));
    EXPECT_TRUE(bbmtest::DebugLinesOf([&] { NullPages("verify"); }).empty());
}

INSTANTIATE_TEST_SUITE_P(Widths, Mlc3BlankPages, ::testing::Values(uint8_t{8}, uint8_t{16}));

}  // namespace
