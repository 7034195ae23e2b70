// Voicemate2 (51 and 65) at unit level on a synthetic large device: this
// device is too small for their regions and refuses them.
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/schemes/table_page/BBMgr_Voicemate2.h"
#include "bbm/schemes/table_page/BBMgr_Voicemate2_1_27.h"
#include "core/include/ByteOrder.h"
#include "tests/bbm/codes/code_reference.h"
#include "tests/bbm/schemes/table_page/TablesTestUtil.h"

namespace {

using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;
using namespace tablestest;

constexpr uint32_t kD = 4096;

Geometry Large() {
    Geometry g;
    g.dev_blocks = kD;
    g.img_blocks = kD;
    g.pages_per_blk = 2;
    g.blk_bad_max = 20;
    return g;
}

constexpr uint32_t kMB = 2048 * 2;  // main bytes of a block
constexpr uint32_t kWB = 2112 * 2;  // whole block

uint32_t R(uint32_t m, uint32_t languages = 0) {
    return languages == 0 ? kD - 1524 + 398 * m : kD - 398 * languages + 398 * m;
}

// An all-0xFF image with the given 32-bit words (block, byte offset, value).
struct Word {
    uint32_t block;
    uint32_t offset;
    uint32_t value;
};

std::unique_ptr<SchemeHarness> Make(const std::string& settings, const std::vector<Word>& words = {},
                                    host::HostConfig cfg = {}) {
    const Geometry g = Large();
    if (cfg.work_space_bytes < 2u * 1024 * 1024) cfg.work_space_bytes = 2u * 1024 * 1024;
    auto h = std::make_unique<SchemeHarness>(g, cfg, settings);
    h->Host().set_device(nullptr, g.dev_blocks);
    Bytes img(size_t{kD} * kWB, 0xFF);
    for (const Word& w : words) store_be32(img.data() + size_t{w.block} * kWB + w.offset, w.value);
    h->LoadImage(img);
    return h;
}

uint32_t Index(const uint8_t* page, uint32_t i) {
    const uint32_t off = i < 100 ? 10 + 4 * i : (i < 200 ? 128 + 4 * (i - 100) : 256 + 4 * (i - 200));
    return load_be32(page + off);
}

// The management page of a socket without bad blocks, from the index table.
Bytes ExpectedMgmt51() {
    Bytes p(2112, 0xFF);
    std::memcpy(p.data(), "Voicemate2", 10);
    auto put = [&](uint32_t i, uint32_t block) {
        const uint32_t off = i < 100 ? 10 + 4 * i : 128 + 4 * (i - 100);
        store_be32(p.data() + off, block * kMB);
    };
    put(0, 1);
    put(1, 65);
    put(2, 65);
    for (uint32_t k = 0; k < 7; ++k) {
        put(2 + 2 * k, 65 + 2 * k);
        put(3 + 2 * k, 67 + 2 * k);
    }
    put(16, 79);
    put(17, 82);
    put(18, 82);
    put(19, 193);
    put(20, 193);
    put(21, 449);
    put(22, 449);
    put(23, 513);
    put(24, kD - 330);
    put(25, kD);
    store_be32(p.data() + 124, BBMgr_Voicemate2::tools_calculate_ecc(p.data(), 128));
    for (uint32_t m = 0; m < 3; ++m) {
        put(100 + 6 * m, R(m));
        put(101 + 6 * m, R(m) + 2);
        put(102 + 6 * m, R(m) + 68);
        put(103 + 6 * m, R(m) + 68);
        put(104 + 6 * m, R(m) + 69);
        put(105 + 6 * m, R(m) + 398);
    }
    store_be32(p.data() + 252, BBMgr_Voicemate2::tools_calculate_ecc(p.data() + 128, 128));
    return p;
}

TEST(Voicemate2, RefusedOnThisDevice) {
    struct Row {
        std::string settings;
        const char* text;
    };
    const Row rows[] = {
        {Sel(51), "Voicemate2: device too small, needs at least 2037 blocks"},
        {Sel(65) + "Voicemate2 - language cnt=4\n", "Voicemate2: device too small, needs at least 2041 blocks"},
        {Sel(65) + "Voicemate2 - language cnt=5\n", "Voicemate2: device too small, needs at least 2439 blocks"},
        {Sel(65), "Missing parameter: Voicemate2 - language cnt"},
        {Sel(65) + "Voicemate2 - language cnt=3\n", "Parameter out of range: Voicemate2 - language cnt "},
    };
    for (const Row& r : rows) {
        SchemeHarness h(bbmtest::ThisDevice(), r.settings);
        const auto e = Raised([&] { h.Build(); });
        ASSERT_TRUE(e) << r.text;
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, r.text);
    }
}

TEST(Voicemate2, WorkSpaceListAndImageAreChecked) {
    for (uint32_t id : {51u, 65u}) {
        const std::string sel = Sel(id) + (id == 65 ? "Voicemate2 - language cnt=5\n" : "");
        const uint64_t need = (id == 51 ? 100u : 170u) * uint64_t{kWB};
        SchemeHarness small(Large(), [&] {
            host::HostConfig c;
            c.work_space_bytes = static_cast<uint32_t>(need - 1);
            return c;
        }(), sel);
        small.LoadImage(Bytes(size_t{kD} * kWB, 0xFF));
        auto e = Raised([&] { small.Build(); });
        ASSERT_TRUE(e) << id;
        EXPECT_EQ(e->code, 545u);
        EXPECT_EQ(e->text, "Work Space not large enough, check Database !!!");

        Geometry many = Large();
        many.blk_bad_max = 201;
        SchemeHarness h2(many, sel);
        e = Raised([&] { h2.Build(); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->text, "Parameter out of range: BB: max allowed");

        // An image that ends before the held blocks.
        Geometry shortimg = Large();
        shortimg.img_blocks = 1000;
        host::HostConfig c;
        c.work_space_bytes = 2u * 1024 * 1024;
        SchemeHarness h3(shortimg, c, sel);
        e = Raised([&] { h3.Build(); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 40u);
        // The first held block beyond the image: region 0's first block.
        EXPECT_EQ(e->text, id == 51 ? "Image does not hold block 2572" : "Image does not hold block 2106");
    }
}

TEST(Voicemate2, NoBadBlocksLayoutAndManagementPage) {
    auto h = Make(Sel(51));
    BadBlockMgr& s = h->Build();
    EXPECT_EQ(s.NumBlocksProgGet(), kD);
    // Block 65 is forced into the program selection, then committed.
    const auto& calls = h->Host().selection().calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].block, 65u);
    EXPECT_EQ(calls[1].kind, host::Selection::Call::kCommit);
    ASSERT_EQ(h->PowerUp({}), 0);
    const auto& lay = static_cast<BBMgr_Voicemate2&>(s).Layout();
    for (uint32_t k = 0; k < 7; ++k) EXPECT_EQ(lay.RunStart(0, k), 65 + 2 * k);
    EXPECT_EQ(lay.RunStart(0, 7), 79u);
    EXPECT_EQ(lay.PairA(0, 1), R(1));
    EXPECT_EQ(lay.PairB(0, 1), R(1) + 2);
    EXPECT_EQ(ref::ToHex(Bytes(lay.MgmtPage(0), lay.MgmtPage(0) + 2112)), ref::ToHex(ExpectedMgmt51()));
    // Page 0 of logical 0 and 65 carry it; page 1 of 65 is the image's.
    ImagePageInfo win = h->Window(0, kD);
    BadBlockMgr::DATA_MODE_E mode;
    uint8_t* ptr[4];
    for (uint32_t b : {0u, 65u}) {
        s.PageDataGet(b, 0, mode, ptr, win);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
        EXPECT_EQ(ptr[2], lay.MgmtPage(2));
    }
    s.PageDataGet(65, 1, mode, ptr, win);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    // Fixed blocks and the gap before 192.
    EXPECT_EQ(h->Translate(0)[0], 0u);
    EXPECT_EQ(h->Translate(66)[0], 66u);
    EXPECT_EQ(h->Translate(81)[0], 81u);
    for (uint32_t lb : {82u, 100u, 191u}) EXPECT_EQ(h->Translate(lb), (Phys{NO_BLOCK, NO_BLOCK, NO_BLOCK, NO_BLOCK}));
    EXPECT_EQ(h->Translate(192)[0], 192u);
    EXPECT_EQ(h->Translate(kD - 1)[3], kD - 1);
    // A whole program job: no block written twice, none onto a bad one.
    const ProgramRun run = RunProgram(*h, {}, [](uint32_t, uint32_t) { return false; });
    EXPECT_TRUE(run.faults.empty()) << run.faults.front();
}

// Bad block 66 on DUT 1: its runs move up by two, and its copy of the run
// table (image block 79) points at the new triple start + 2 = 83.
TEST(Voicemate2, ABadBlockInTheRunsMovesThemAndRewritesTheRunTable) {
    const std::vector<Word> words = {{79, 0, 81 * kMB + 16}, {79, 8, 81 * kMB}, {79, 2112 + 4, 100 * kMB + 3}};
    auto h = Make(Sel(51), words);
    BadBlockMgr& s = h->Build();
    ASSERT_EQ(h->PowerUp({{66, 0x2}}), 0);
    const auto& lay = static_cast<BBMgr_Voicemate2&>(s).Layout();
    EXPECT_EQ(lay.RunStart(1, 0), 67u);
    EXPECT_EQ(lay.RunStart(1, 7), 81u);
    EXPECT_EQ(h->Translate(65), (Phys{65, 67, 65, 65}));
    EXPECT_EQ(Index(lay.MgmtPage(1), 200), 66 * kMB);
    ImagePageInfo win = h->Window(0, kD);
    BadBlockMgr::DATA_MODE_E mode;
    uint8_t* t[4];
    uint8_t* e[4];
    s.PageDataGet(79, 0, mode, t, win);
    ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    s.PageDataGet(80, 0, mode, e, win);
    // Sockets whose triple is at 79 keep words that point at 81.
    EXPECT_EQ(load_be32(t[0]), 81 * kMB + 16);
    EXPECT_EQ(load_be32(e[0]), 0xFFFFFFFFu);
    // DUT 1: every non-erased word to block 83, each with its code in block 80's copy.
    EXPECT_EQ(load_be32(t[1]), 83 * kMB + 16);
    EXPECT_EQ(load_be32(t[1] + 8), 83 * kMB);
    EXPECT_EQ(load_be32(t[1] + 4), 0xFFFFFFFFu);
    EXPECT_EQ(load_be32(e[1]), BBMgr_Voicemate2::tools_calculate_ecc(t[1], 4));
    EXPECT_EQ(load_be32(e[1] + 8), BBMgr_Voicemate2::tools_calculate_ecc(t[1] + 8, 4));
    s.PageDataGet(79, 1, mode, t, win);
    EXPECT_EQ(load_be32(t[1] + 4), 83 * kMB + 3);
    // Every run-table word names the triple start + 2 of its socket.
    EXPECT_EQ(load_be32(t[0] + 4), 81 * kMB + 3);
    // The next power-up starts again from the image's words.
    ASSERT_EQ(h->PowerUp({}), 0);
    s.PageDataGet(79, 0, mode, t, win);
    EXPECT_EQ(load_be32(t[1]), 81 * kMB + 16);
}

// Region tables: a word naming a block that moves on a socket is rewritten
// there, with its code in the matching code block; words naming no device
// block are left alone.
TEST(Voicemate2, RegionTablesFollowEachSocketsBlocks) {
    const uint32_t r0 = R(0);
    const std::vector<Word> words = {{r0, 0, 600 * kMB + 40}, {r0, 4, 300 * kMB}, {r0, 8, 0xFFFE0000u},
                                     {r0 + 68, 12, 600 * kMB}};
    auto h = Make(Sel(51), words);
    BadBlockMgr& s = h->Build();
    h->ClearLog();
    ASSERT_EQ(h->PowerUp({{550, 0x4}}), 0);
    EXPECT_EQ(h->Translate(600), (Phys{600, 600, 601, 600}));
    // That socket's area 513 .. R0 - 1 is one block short: its last block has
    // none, and the socket is failed when that block is selected.
    EXPECT_EQ(h->Translate(r0 - 1)[2], NO_BLOCK);
    ASSERT_EQ(h->Reports().size(), 1u);
    EXPECT_EQ(h->Reports()[0].mask, 0x4);
    ImagePageInfo win = h->Window(0, kD);
    BadBlockMgr::DATA_MODE_E mode;
    uint8_t* tab[4];
    uint8_t* ecc[4];
    s.PageDataGet(r0, 0, mode, tab, win);
    s.PageDataGet(r0 + 2, 0, mode, ecc, win);
    EXPECT_EQ(load_be32(tab[2]), 601 * kMB + 40);
    EXPECT_EQ(load_be32(ecc[2]), BBMgr_Voicemate2::tools_calculate_ecc(tab[2], 4));
    EXPECT_EQ(load_be32(tab[0]), 600 * kMB + 40);
    EXPECT_EQ(load_be32(ecc[0]), 0xFFFFFFFFu);
    EXPECT_EQ(load_be32(tab[2] + 4), 300 * kMB);
    EXPECT_EQ(load_be32(tab[2] + 8), 0xFFFE0000u);
    s.PageDataGet(r0 + 68, 0, mode, tab, win);
    s.PageDataGet(r0 + 69, 0, mode, ecc, win);
    EXPECT_EQ(load_be32(tab[2] + 12), 601 * kMB);
    EXPECT_EQ(load_be32(ecc[2] + 12), BBMgr_Voicemate2::tools_calculate_ecc(tab[2] + 12, 4));
}

TEST(Voicemate2, AStopAnswerToTheCapacityReportStops) {
    host::HostConfig cfg;
    cfg.miscompare.kind = host::MisCompareConfig::kStop;
    auto h = Make(Sel(51), {}, cfg);
    h->Build();
    EXPECT_EQ(h->PowerUp({{10, 0x1}}), 1);
    EXPECT_EQ(h->Translate(64)[0], NO_BLOCK);
    EXPECT_EQ(h->Translate(63)[0], 64u);
}

TEST(Voicemate2_1, LayoutWithFourAndFiveLanguages) {
    for (uint32_t langs : {4u, 5u}) {
        auto h = Make(Sel(65) + "Voicemate2 - language cnt=" + std::to_string(langs) + "\n");
        BadBlockMgr& s = h->Build();
        ASSERT_EQ(h->PowerUp({{70, 0x8}}), 0);
        const auto& lay = static_cast<BBMgr_Voicemate2_1&>(s).Layout();
        // Single block, pairs 1..7, quads 1 and 2.
        EXPECT_EQ(lay.RunStart(0, 0), 65u);
        EXPECT_EQ(lay.RunStart(0, 1), 66u);
        EXPECT_EQ(lay.RunStart(0, 7), 78u);
        EXPECT_EQ(lay.RunStart(0, 8), 80u);
        EXPECT_EQ(lay.RunStart(0, 9), 84u);
        // DUT 3 with 70 bad: pair 3 moves from 70 to 71, the rest follow.
        EXPECT_EQ(lay.RunStart(3, 3), 71u);
        EXPECT_EQ(lay.RunStart(3, 9), 85u);
        EXPECT_EQ(h->Translate(67), (Phys{67, 67, 67, 67}));
        EXPECT_EQ(h->Translate(70), (Phys{70, 70, 70, 71}));
        for (uint32_t lb : {88u, 127u}) EXPECT_EQ(h->Translate(lb)[0], NO_BLOCK);
        EXPECT_EQ(h->Translate(128)[0], 128u);
        const uint8_t* p = lay.MgmtPage(0);
        EXPECT_EQ(std::string(p, p + 10), "Voicemate2");
        EXPECT_EQ(Index(p, 1), 65 * kMB);
        EXPECT_EQ(Index(p, 2), 65 * kMB);
        EXPECT_EQ(Index(p, 3), 66 * kMB);
        EXPECT_EQ(Index(p, 4), 68 * kMB);
        EXPECT_EQ(Index(p, 17), 80 * kMB);
        EXPECT_EQ(Index(p, 21), 88 * kMB);
        EXPECT_EQ(Index(p, 22), 129 * kMB);
        EXPECT_EQ(Index(p, 26), 449 * kMB);
        EXPECT_EQ(Index(p, 27), 0xFFFFFFFFu);
        const uint32_t last = langs - 1;
        EXPECT_EQ(Index(p, 100 + 6 * last), R(last, langs) * kMB);
        EXPECT_EQ(Index(p, 105 + 6 * last), kD * kMB);
        // Each half's code over the half with its code bytes still erased.
        for (uint32_t half : {0u, 128u}) {
            Bytes h128(p + half, p + half + 128);
            std::memset(h128.data() + 124, 0xFF, 4);
            EXPECT_EQ(load_be32(p + half + 124), BBMgr_Voicemate2_1::tools_calculate_ecc(h128.data(), 128));
        }
        // Held blocks: 80, 81, 84, 85 and six per region, as copies per socket.
        ImagePageInfo win = h->Window(0, kD);
        BadBlockMgr::DATA_MODE_E mode;
        uint8_t* ptr[4];
        for (uint32_t b : {80u, 81u, 84u, 85u, R(last, langs) + 69}) {
            s.PageDataGet(b, 1, mode, ptr, win);
            EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET) << b;
            EXPECT_NE(ptr[0], ptr[1]);
        }
        s.PageDataGet(82, 0, mode, ptr, win);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    }
}

}  // namespace
