// Skip_SG_BBT: two copies of the SG bad-block table in the two highest good
// blocks of each socket, the image skipped below them.
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/schemes/table_page/BBMgr_Skip_SG_BBT.h"
#include "bbm/tables/SgBbtTables.h"
#include "tests/bbm/codes/code_reference.h"
#include "tests/bbm/schemes/table_page/TablesTestUtil.h"

namespace {

using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;
using namespace tablestest;

Geometry SgGeometry() {
    Geometry g;
    g.dev_blocks = 64;
    g.img_blocks = 64;
    g.pages_per_blk = 4;
    g.blk_bad_max = 8;
    return g;
}

// The header and map pages as the format tables give them; the codes from
// the code (checked on its own against its bit table and worked values).
Bytes Header(uint32_t copy, uint32_t count) {
    Bytes p(2112, 0xFF);
    std::memset(p.data(), 0, 31);
    std::memcpy(p.data(), "BBT", 4);
    p[8] = static_cast<uint8_t>(copy);
    p[13] = 0x02;
    p[16] = static_cast<uint8_t>(count);
    return p;
}

Bytes Map(const std::vector<uint32_t>& bad) {
    Bytes p(2112, 0xFF);
    for (uint32_t b : bad) p[b / 4] = static_cast<uint8_t>(p[b / 4] & ~(3u << (2 * (b % 4))));
    return p;
}

Bytes WithCodes(Bytes p) {
    for (int i = 0; i < 8; ++i) {
        uint16_t v = 0;
        NAND_m_Ecc1Calculate(p.data() + 256 * i, &v, 256);
        p[2048 + 2 * i] = static_cast<uint8_t>(v);
        p[2049 + 2 * i] = static_cast<uint8_t>(v >> 8);
    }
    return p;
}

std::unique_ptr<SchemeHarness> Make(const Geometry& g, host::HostConfig cfg = {}) {
    auto h = std::make_unique<SchemeHarness>(g, cfg, Sel(227));
    h->Host().set_device(nullptr, g.dev_blocks);
    h->LoadPatternImage();
    return h;
}

TEST(SgBbt, FourSocketsTablesInTheTwoHighestGoodBlocks) {
    const Geometry g = SgGeometry();
    auto h = Make(g);
    BadBlockMgr& s = h->Build();
    EXPECT_EQ(h->MarkOffset(), 48u);
    EXPECT_EQ(s.NumBlocksProgGet(), 64u);
    EXPECT_EQ(s.NumBlocksReadGet(), 64u);
    const BadList bad = {{5, 0x4}, {7, 0x4}, {10, 0x8}, {62, 0x8}, {63, 0x2}};
    ASSERT_EQ(h->PowerUp(bad), 0);
    const ProgramRun run = RunProgram(*h, bad);
    EXPECT_TRUE(run.faults.empty()) << run.faults.front();
    const std::vector<uint32_t> lists[4] = {{}, {63}, {5, 7}, {10, 62}};
    const uint32_t bbt0[4] = {63, 62, 63, 63};
    const uint32_t bbt1[4] = {62, 61, 62, 61};
    EXPECT_EQ(h->Translate(63), (Phys{63, 62, 63, 63}));
    EXPECT_EQ(h->Translate(62), (Phys{62, 61, 62, 61}));
    for (int d = 0; d < 4; ++d) {
        const uint32_t n = static_cast<uint32_t>(lists[d].size());
        for (uint32_t copy = 0; copy < 2; ++copy) {
            const uint32_t blk = copy == 0 ? bbt0[d] : bbt1[d];
            const Bytes* hp = run.Page(d, blk, 0);
            const Bytes* mp = run.Page(d, blk, 1);
            ASSERT_NE(hp, nullptr);
            ASSERT_NE(mp, nullptr);
            EXPECT_EQ(ref::ToHex(*hp), ref::ToHex(WithCodes(Header(copy, n)))) << "DUT " << d << " copy " << copy;
            EXPECT_EQ(*mp, WithCodes(Map(lists[d]))) << "DUT " << d << " copy " << copy;
            // The mark byte (spare 48) stays unmarked.
            EXPECT_EQ((*hp)[2048 + 48], 0xFF);
            EXPECT_EQ((*mp)[2048 + 48], 0xFF);
            // Pages 2 and up are the image's pages of the table's logical block.
            EXPECT_EQ(*run.Page(d, blk, 2), PatternPage(g, 63 - copy, 2));
        }
    }
    // Worked values: empty header codes, map bytes for 5 and 7.
    EXPECT_EQ(ref::ToHex(run.Page(0, 63, 0)->data() + 2048, 16), "79 10 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(ref::ToHex(run.Page(0, 62, 0)->data() + 2048, 16), "39 20 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(ref::ToHex(run.Page(0, 63, 1)->data() + 2048, 16), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ((*run.Page(2, 63, 1))[1], 0x33);
    // The skip area and the blocks between it and the tables.
    EXPECT_EQ(h->Translate(0), (Phys{0, 0, 0, 0}));
    EXPECT_EQ(h->Translate(10), (Phys{10, 10, 12, 11}));
    for (uint32_t lb = 56; lb < 62; ++lb) EXPECT_EQ(h->Translate(lb), (Phys{NO_BLOCK, NO_BLOCK, NO_BLOCK, NO_BLOCK}));
    // The next power-up of the same devices passes.
    EXPECT_EQ(h->PowerUp(bad), 0);
    EXPECT_TRUE(h->Reports().empty());
}

TEST(SgBbt, InitializeSelectsBothTableBlocksAndCommits) {
    const Geometry g = SgGeometry();
    host::HostConfig cfg;
    cfg.blocks = std::vector<host::BlockRange>{{0, 9}};
    auto h = Make(g, cfg);
    h->Build();
    const auto& calls = h->Host().selection().calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].block, 63u);
    EXPECT_EQ(calls[1].block, 62u);
    EXPECT_TRUE(calls[0].value && calls[1].value && calls[0].group == 1 && calls[1].group == 1);
    EXPECT_EQ(calls[2].kind, host::Selection::Call::kCommit);
}

// A socket with max - 1 listed blocks below the tables: the skip area's last
// block would walk onto the lower table block. That socket alone is failed
// and the block has none there; no table block is written twice.
TEST(SgBbt, TheSkipAreaNeverReachesTheTableBlocks) {
    const Geometry g = SgGeometry();
    auto h = Make(g);
    h->Build();
    const BadList bad = {{3, 0x2}, {4, 0x2}, {5, 0x2}, {6, 0x2}, {7, 0x2}, {8, 0x2}, {9, 0x2}};
    h->ClearLog();
    EXPECT_EQ(h->PowerUp(bad), 0);
    ASSERT_EQ(h->Reports().size(), 1u);
    EXPECT_EQ(h->Reports()[0].mask, 0x2);
    EXPECT_TRUE(Logged(*h, "Not enough good blocks on Skt3, need:58 good blocks"));
    EXPECT_EQ(h->Translate(54), (Phys{54, 61, 54, 54}));
    EXPECT_EQ(h->Translate(55), (Phys{55, NO_BLOCK, 55, 55}));
    const ProgramRun run = RunProgram(*h, bad, [](uint32_t, uint32_t) { return false; });
    EXPECT_TRUE(run.faults.empty()) << run.faults.front();
}

TEST(SgBbt, WorkSpaceMustHoldTheFourSocketsTables) {
    host::HostConfig cfg;
    cfg.work_space_bytes = 0x8400 - 1;
    SchemeHarness h(SgGeometry(), cfg, Sel(227));
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 545u);
    EXPECT_EQ(e->text, "Work Space not large enough, check Database !!!");
    cfg.work_space_bytes = 0x8400;
    SchemeHarness ok(SgGeometry(), cfg, Sel(227));
    EXPECT_FALSE(Raised([&] { ok.Build(); }));
}

TEST(SgBbt, RefusesGeometriesOutsideTheFormat) {
    Geometry small = SgGeometry();
    small.page_size = 512;
    small.spare_size = 16;
    Geometry big = SgGeometry();
    big.dev_blocks = 8193;
    big.img_blocks = 8;
    for (const Geometry& g : {small, big}) {
        SchemeHarness h(g, Sel(227));
        const auto e = Raised([&] { h.ConstructOnly(); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, "Not supported NAND GEOMETRY ");
    }
}

TEST(SgBbt, MapsAreGivenBackAndAStoppedScanBuildsNothing) {
    host::HostConfig cfg;
    cfg.miscompare.kind = host::MisCompareConfig::kStop;
    auto h = Make(SgGeometry(), cfg);
    const uint64_t before = h->Host().memory().live_bytes();
    h->Build();
    EXPECT_GT(h->Host().memory().live_bytes(), before);
    ASSERT_EQ(h->PowerUp({{20, 0x1}}), 0);
    EXPECT_EQ(h->PowerUp({{0, 0x1}}), 1);
    // Still the tables and maps of the last good scan.
    EXPECT_EQ(h->Translate(20)[0], 21u);
    h->Destroy();
    EXPECT_EQ(h->Host().memory().live_bytes(), before);
}

}  // namespace
