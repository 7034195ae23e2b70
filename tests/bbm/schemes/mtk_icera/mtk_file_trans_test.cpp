// "MTK File Trans format" through the scheme-level harness: a program job on
// four sockets with their generated pages, the placement of FS blocks by the
// image's table, the FS budget, and the refusals and socket reports that
// keep a socket from being programmed over itself or past its areas.
#include <gtest/gtest.h>

#include <algorithm>

#include "bbm/schemes/mtk_icera/BBMgr_MTK.h"
#include "tests/bbm/BbmTestUtil.h"
#include "tests/bbm/schemes/mtk_icera/MtkTestUtil.h"
#include "tests/bbm/schemes/table_page/TablesTestUtil.h"

namespace {

using namespace mtktest;
using ref::ToHex;
using tablestest::BadList;
using tablestest::Phys;

// Turns one bad-block set per socket into one mask per block: bit d is set when socket d has the
// block bad. {{3}, {3, 5}} becomes (3, 0x3), (5, 0x2). The map merges blocks shared by sockets and
// puts them in ascending order.
BadList ListOf(const std::vector<std::set<uint32_t>>& per_dut) {
    std::map<uint32_t, uint8_t> m;
    for (size_t d = 0; d < per_dut.size(); ++d)
        for (uint32_t b : per_dut[d]) m[b] |= static_cast<uint8_t>(1u << d);
    return BadList(m.begin(), m.end());
}

// Holds a harness with its image loaded, but neither built nor powered up: a test calls Build()
// and then PowerUp() itself and can look at the state in between. The image and table are kept so
// that expected pages can be derived from them.
struct Rig {
    Geometry g;
    Fs fs;
    std::vector<uint32_t> table;
    Bytes image;
    std::unique_ptr<SchemeHarness> h;

    Rig(const Geometry& geo, const std::vector<Part>& parts, const Fs& f, std::vector<uint32_t> t,
        host::HostConfig cfg = {})
        : g(geo), fs(f), table(std::move(t)) {
        h = std::make_unique<SchemeHarness>(g, cfg, Settings(parts));
        image = Image(g, fs, table);
        h->LoadImage(image);
    }
    BBMgr_MTK& Mtk() { return static_cast<BBMgr_MTK&>(*h->Scheme()); }
};

// Two code partitions (the second with a map), a three-region FS area.
const std::vector<Part> kJobParts = {{0, 4, 1, 0}, {4, 128, 1, 1}, {160, 768, 0, 300}};
// Logical 160 .. 459 are the FS blocks and 460 .. 462 the pattern blocks, one per region.
// Physically the three regions of 256 blocks take 160 .. 927, so 927 is the last block that counts
// as bad within the area.
const Fs kJobFs{160, 3, 300};

TEST(MtkFileTrans, ProgramJobOnFourSocketsWithDifferentBadBlocks) {
    const std::vector<std::set<uint32_t>> bad = {{3, 170, 500}, {2, 160, 420}, {10, 11, 700, 927}, {}};
    Rig rig(Small(), kJobParts, kJobFs, Counting(300));
    rig.h->Build();
    ASSERT_EQ(rig.h->PowerUp(ListOf(bad)), 0);
    EXPECT_TRUE(rig.h->Reports().empty());
    const tablestest::ProgramRun run = tablestest::RunProgram(*rig.h, ListOf(bad));
    EXPECT_TRUE(run.faults.empty()) << run.faults[0];
    const Geometry& g = rig.g;
    for (int d = 0; d < 4; ++d) {
        SCOPED_TRACE("DUT " + std::to_string(d));
        const auto expect = Expected(g, kJobFs, bad[d], rig.table);
        for (const auto& e : expect) {
            ASSERT_EQ(rig.Mtk().MapAt(d, e.first), e.second) << "logical " << e.first;
        }
        auto phys = [&](uint32_t b) { return expect.at(b); };
        // Boot block table: partition 1 of Size 4 names logical 1 .. 3 only.
        Bytes boot = ImagePage(rig.image, g, 0, 0);
        for (int grp = 0; grp < 8; ++grp) {
            // Eight groups, one every 64 bytes of main data, have six 2-byte entries from offset
            // 50. On DUT 1, where block 2 is bad, entries 2 and 3 hold 3 and 4; entries 4 .. 6 are
            // 0 on all sockets.
            for (uint32_t k = 1; k <= 6; ++k) PutLe(boot, 64 * grp + 50 + 2 * (k - 1), k < 4 ? phys(k) : 0, 2);
        }
        SmallSpare(boot, false, 0);
        ASSERT_NE(run.Page(d, phys(0), 0), nullptr);
        EXPECT_EQ(ToHex(*run.Page(d, phys(0), 0)), ToHex(boot));
        // ENFB page: count 1, record 0 partition 2's block, records 1 .. 9 block 0.
        Bytes enfb = ImagePage(rig.image, g, 4, 7);
        // Ten 16-byte records have the block number at offset 8 and the tag at 12; the count
        // follows at 160. With a count of 1, record 0 alone gets a tag, and the other records
        // change just their block number.
        for (int q = 0; q < 10; ++q) PutLe(enfb, 16 * q + 8, q == 0 ? phys(4) : 0, 4);
        std::copy_n("ENFB", 4, enfb.begin() + 12);
        PutLe(enfb, 160, 1, 2);
        SmallSpare(enfb, false, 0);
        EXPECT_EQ(ToHex(*run.Page(d, phys(4), 7)), ToHex(enfb));
        // Map pages: 128 entries on page 0 (logical 5 .. 132), page 1 empty
        // yet generated, page 2 the image's.
        Bytes map0 = ImagePage(rig.image, g, 4, 0);
        for (uint32_t e = 0; e < 128; ++e) PutLe(map0, 4 * e, phys(5 + e), 4);
        SmallSpare(map0, false, 0);
        EXPECT_EQ(ToHex(*run.Page(d, phys(4), 0)), ToHex(map0));
        Bytes map1 = ImagePage(rig.image, g, 4, 1);
        SmallSpare(map1, false, 0);
        EXPECT_EQ(ToHex(*run.Page(d, phys(4), 1)), ToHex(map1));
        EXPECT_EQ(ToHex(*run.Page(d, phys(4), 2)), ToHex(ImagePage(rig.image, g, 4, 2)));
        // Pattern pages: 12 + the region's bad blocks, pattern spare.
        for (uint32_t r = 0; r < 3; ++r) {
            const uint32_t lb = 160 + 300 + r;
            uint32_t in_region = 0;
            // The comparison adds 1 for a bad block inside region r. DUT 2 has 700 and 927, both
            // in region 2 (672 .. 927), so its patterns hold 12, 12 and 14; its blocks 10 and 11
            // lie below the area and count nowhere.
            for (uint32_t b : bad[d]) in_region += b >= 160 + 256 * r && b < 160 + 256 * (r + 1);
            Bytes pat = ImagePage(rig.image, g, lb, 0);
            PutLe(pat, 64, 12 + in_region, 4);
            PutLe(pat, 320, 12 + in_region, 4);
            SmallSpare(pat, true, 12 + in_region);
            EXPECT_EQ(ToHex(*run.Page(d, phys(lb), 0)), ToHex(pat)) << "region " << r;
            EXPECT_EQ(ToHex(*run.Page(d, phys(lb), 1)), ToHex(ImagePage(rig.image, g, lb, 1)));
        }
        // FS blocks carry the image unchanged.
        for (uint32_t lb : {160u, 403u, 459u}) {
            // 160 and 459 are the first and the last FS block. On a socket without bad blocks a
            // region takes 244 FS blocks, which makes 403 (table entry 243) the last one in region
            // 0.
            EXPECT_EQ(ToHex(*run.Page(d, phys(lb), 0)), ToHex(ImagePage(rig.image, g, lb, 0))) << lb;
        }
    }
    // Generated pages per socket, FS and plain pages once for all.
    const struct {
        uint32_t block, page;
        BadBlockMgr::DATA_MODE_E mode;
    } modes[] = {{0, 0, BadBlockMgr::DATA_MODE_SET},  {0, 1, BadBlockMgr::DATA_MODE_GANG},
                 {4, 0, BadBlockMgr::DATA_MODE_SET},  {4, 1, BadBlockMgr::DATA_MODE_SET},
                 {4, 2, BadBlockMgr::DATA_MODE_GANG}, {4, 7, BadBlockMgr::DATA_MODE_SET},
                 {1, 7, BadBlockMgr::DATA_MODE_GANG}, {200, 0, BadBlockMgr::DATA_MODE_GANG},
                 {460, 0, BadBlockMgr::DATA_MODE_SET}, {460, 1, BadBlockMgr::DATA_MODE_GANG}};
    for (const auto& m : modes) EXPECT_EQ(PageOut(*rig.h, m.block, m.page).mode, m.mode) << m.block << "/" << m.page;
    const Handed pat = PageOut(*rig.h, 460, 0);
    // Block 460 is region 0's pattern block. DUT 0 has block 170 bad there and gets 13, DUT 3 has
    // none and gets 12, so one shared page could not serve both.
    EXPECT_NE(ToHex(pat.page[0]), ToHex(pat.page[3]));
}

TEST(MtkFileTrans, SelectionTakesTheGapsOutAndCommits) {
    Rig rig(Small(), kJobParts, kJobFs, Counting(300));
    rig.h->Build();
    auto& sel = rig.h->Host().selection();
    for (uint32_t b = 0; b < 1024; ++b) {
        // Partition 2 ends before 4 + 128 = 132 and the FS area starts at 160; above, the logical
        // blocks end with the third pattern block at 160 + 300 + 2 = 462. The test does not power
        // up, so Build() alone must have made the selection.
        const bool gap = (b >= 132 && b < 160) || b >= 463;
        EXPECT_EQ(sel.selected(1, b), !gap) << b;
    }
    EXPECT_EQ(sel.commits(), 1u);
}

TEST(MtkFileTrans, PlacementByTheTable) {
    struct Case {
        const char* name;
        uint32_t logical;
        std::vector<uint32_t> table;
        std::set<uint32_t> bad;
    };
    // A table entry is a slot number counted through the regions, and a region offers 244 slots
    // less its bad blocks. The last case uses them all up: one bad block in each region leaves 3 *
    // 243 = 729 slots for 729 entries. Entry 243 moves on to region 1 there, while on a socket
    // without bad blocks it is region 0's last.
    const std::vector<Case> cases = {
        {"0, 1, 2 ... fills region 0 first", 300, Counting(300), {16 + 5, 16 + 7}},
        {"a jump leaves region 0 with only its pattern block", 3, {250, 251, 600}, {}},
        {"jumps into regions 1 and 2", 246, [] { auto t = Counting(245); t.push_back(500); return t; }(), {300}},
        {"no FS logical block", 0, {}, {17, 300}},
        {"a bad first block of a region", 300, Counting(300), {16, 16 + 256}},
        {"a full region after a bad one", 732 - 3, Counting(729), {20, 290, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Fs fs{16, 3, c.logical};
        Rig rig(Small(2), {{0, 4, 1, 0}, {16, 768, 0, c.logical}}, fs, c.table);
        rig.h->Build();
        ASSERT_EQ(rig.h->PowerUp(ListOf({c.bad})), 0);
        EXPECT_TRUE(rig.h->Reports().empty());
        const auto expect = Expected(rig.g, fs, c.bad, c.table);
        for (const auto& e : expect) ASSERT_EQ(rig.h->Translate(e.first)[0], e.second) << "logical " << e.first;
        // A socket without bad blocks gets the table's own slots.
        const auto clean = Expected(rig.g, fs, {}, c.table);
        for (const auto& e : clean) ASSERT_EQ(rig.h->Translate(e.first)[1], e.second) << "logical " << e.first;
    }
}

TEST(MtkFileTrans, FsBudgetBoundaries) {
    // R = 3, L = 728: 4 bad blocks allowed in blocks 16 .. 783.
    struct Case {
        const char* name;
        std::set<uint32_t> bad;
        bool fails;
        int count;
    };
    // The budget is the 3 * 244 slots less the 728 FS blocks. The first two cases differ just in
    // block 784, one past the area.
    const std::vector<Case> cases = {
        {"allowed exactly met", {600, 601, 602, 783}, false, 0},
        {"the block after the area does not count", {600, 601, 602, 783, 784}, false, 0},
        {"one more reports", {599, 600, 601, 602, 783}, true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Fs fs{16, 3, 728};
        Rig rig(Small(2), {{0, 4, 1, 0}, {16, 768, 0, 728}}, fs, Counting(728));
        rig.h->Build();
        ASSERT_EQ(rig.h->PowerUp(ListOf({{}, c.bad})), 0);
        if (!c.fails) {
            EXPECT_TRUE(rig.h->Reports().empty());
            EXPECT_EQ(rig.h->Translate(16 + 727)[1], Expected(rig.g, fs, c.bad, rig.table).at(16 + 727));
            continue;
        }
        // The log names sockets from the other end: index 1 is DUT3 and index 3 is DUT1 (4 minus
        // the index), while the report mask uses the plain index, here 1 << 1.
        EXPECT_TRUE(Logged(*rig.h, "Found too many bad blocks in FS area: 5, on DUT3, max allowed is 4 \n"));
        ASSERT_EQ(rig.h->Reports().size(), 1u);
        EXPECT_EQ(rig.h->Reports()[0].op, 6u);
        EXPECT_EQ(rig.h->Reports()[0].mask, 0x2);
        // 744 = 16 + 728 is the first pattern block. The failed socket loses block 0 too, although
        // that lies outside the FS area, while socket 0 keeps its blocks.
        for (uint32_t lb : {0u, 16u, 744u}) {
            const Phys p = rig.h->Translate(lb);
            EXPECT_EQ(p[1], NO_BLOCK) << lb;
            EXPECT_NE(p[0], NO_BLOCK) << lb;
        }
        const Handed boot = PageOut(*rig.h, 0, 0);
        EXPECT_EQ(boot.mode, BadBlockMgr::DATA_MODE_SET);
        EXPECT_TRUE(boot.page[1].empty());
        EXPECT_FALSE(boot.page[0].empty());
    }
}

TEST(MtkFileTrans, HostAnsweringStopEndsThePowerUp) {
    host::HostConfig cfg;
    cfg.sockets = 0x1;
    // 244 FS blocks in one region leave no room for a bad block, so block 20 fails the only
    // enabled socket. PowerUp then returns 1, where the tests that have other sockets left expect
    // 0.
    const Fs fs{16, 1, 244};
    Rig rig(Small(2), {{0, 4, 1, 0}, {16, 256, 0, 244}}, fs, Counting(244), cfg);
    rig.h->Build();
    EXPECT_EQ(rig.h->PowerUp(ListOf({{20}})), 1);
    EXPECT_EQ(rig.h->Translate(16)[0], NO_BLOCK);
}

// The socket reports of a table or a code area that does not fit: each
// failed socket gets no block and no generated page, the others go on.
TEST(MtkFileTrans, SocketsTheLayoutDoesNotFitAreReported) {
    struct Case {
        const char* name;
        std::vector<Part> parts;
        Fs fs;
        std::vector<uint32_t> table;
        std::vector<std::set<uint32_t>> bad;
        int failed;
        std::string line;
    };
    // First case: block 700 takes one of the 732 slots, so entry 731 is one too far. Second: 244
    // entries of 0 all ask for region 0, which holds 243 once block 20 is bad. Third: partition 2
    // is logical 4 .. 15, and bad block 5 pushes 15 onto physical 16, the FS start.
    const std::vector<Case> cases = {
        {"an entry at the socket's slot total", {{0, 4, 1, 0}, {16, 768, 0, 2}}, {16, 3, 2}, {0, 731},
         {{}, {700}}, 1, "FS placement table does not fit on DUT3 \n"},
        {"a region given more blocks than it holds", {{0, 4, 1, 0}, {16, 512, 0, 244}}, {16, 2, 244},
         std::vector<uint32_t>(244, 0), {{}, {}, {20}}, 2, "FS placement table does not fit on DUT2 \n"},
        {"a code block reaching the FS area", {{0, 4, 1, 0}, {4, 12, 1, 0}, {16, 256, 0, 10}}, {16, 1, 10},
         Counting(10), {{}, {}, {}, {5}}, 3, "FS Image start after 16, on DUT1, currently 16 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(Small(2), c.parts, c.fs, c.table);
        rig.h->Build();
        ASSERT_EQ(rig.h->PowerUp(ListOf(c.bad)), 0);
        EXPECT_TRUE(Logged(*rig.h, c.line));
        ASSERT_EQ(rig.h->Reports().size(), 1u);
        EXPECT_EQ(rig.h->Reports()[0].mask, 1u << c.failed);
        const tablestest::ProgramRun run = tablestest::RunProgram(*rig.h, ListOf(c.bad));
        EXPECT_TRUE(run.faults.empty());
        EXPECT_TRUE(run.dut[c.failed].pages.empty()) << "the failed socket's blocks stay untouched";
        EXPECT_FALSE(run.dut[0].pages.empty());
        const Handed pat = PageOut(*rig.h, c.fs.start + c.fs.logical, 0);
        EXPECT_TRUE(pat.page[c.failed].empty());
        EXPECT_FALSE(pat.page[0].empty());
    }
}

TEST(MtkFileTrans, PlacementTableBeyondTheImage) {
    Geometry g = Small(2);
    // The table sits in the block after the FS and pattern blocks, here 16 + 10 + 1 = 27. An image
    // of 27 blocks ends with block 26, just before it. The error is expected from PowerUp, not
    // from Build.
    g.img_blocks = 16 + 10 + 1;
    Rig rig(g, {{0, 4, 1, 0}, {16, 256, 0, 10}}, {16, 1, 10}, Counting(10));
    rig.h->Build();
    const auto e = bbmtest::Raised([&] { rig.h->PowerUp({}); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Image Error: FS placement table beyond the image end.");
}

TEST(MtkFileTrans, SettingsThatCannotBeLaidOutAreRefused) {
    const std::string kBeyond = "Partition Address exceeds device size.";
    struct Case {
        const char* name;
        std::vector<Part> parts;
        std::string text;
    };
    // The device has 1024 blocks, 0 .. 1023. 1020 + 5 and 300 + 768 end beyond it, and 489 is one
    // more than the 2 * 244 slots of two regions. These settings fail in Build, before any
    // power-up.
    const std::vector<Case> cases = {
        {"a Start beyond the device", {{0, 4, 1, 0}, {1025, 4, 1, 0}, {16, 256, 0, 1}}, kBeyond},
        {"a code Start at the device end", {{0, 4, 1, 0}, {1024, 4, 1, 0}, {16, 256, 0, 1}}, kBeyond},
        {"a code partition past the device end", {{0, 4, 1, 0}, {1020, 5, 1, 0}, {16, 256, 0, 1}}, kBeyond},
        {"regions past the device end", {{0, 4, 1, 0}, {300, 768, 0, 1}}, kBeyond},
        {"pattern blocks past the device end", {{0, 4, 1, 0}, {1000, 256, 0, 30}}, kBeyond},
        {"more FS blocks than the regions hold", {{0, 4, 1, 0}, {16, 512, 0, 489}},
         "Too many FS logical blocks for the FS regions."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SchemeHarness h(Small(2), Settings(c.parts));
        const auto e = bbmtest::Raised([&] { h.Build(); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, c.text);
    }
    SchemeHarness h(Small(2), Settings({{0, 4, 1, 0}}, 63));
    const auto e = bbmtest::Raised([&] { h.Build(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Missing parameter: MTK Partition 16 MFlag");
}

TEST(MtkFileTrans, WithoutAnFsPartitionEveryBlockFollowsTheSkipWalk) {
    for (uint32_t fs_start : {kNone, 2000u}) {
        // 2000 is a marker that never reaches the settings: it stands for a list without an FS
        // entry, while kNone gives an FS partition with an undefined Start. Both must behave
        // alike.
        const bool no_fs_partition = fs_start == 2000u;
        std::vector<Part> parts = {{0, 4, 1, 0}, {4, 8, 1, 1}};
        if (!no_fs_partition) parts.push_back({fs_start, 512, 0, 10});
        SchemeHarness h(Small(2), Settings(parts));
        h.Build();
        ASSERT_EQ(h.PowerUp({{2, 0x1}, {600, 0x1}}), 0);
        auto& mtk = static_cast<BBMgr_MTK&>(*h.Scheme());
        EXPECT_FALSE(mtk.HasFs());
        EXPECT_EQ(mtk.FsStart(), 1024u);
        EXPECT_EQ(h.Translate(1)[0], 1u);
        // Blocks 2 and 600 are bad on socket 0. Logical 700 is moved by both, to 702; 1021 takes
        // the last block, 1023, and 1022 has nothing left. Socket 1 has no bad block and still
        // maps 1022 to itself.
        EXPECT_EQ(h.Translate(700)[0], 702u);
        EXPECT_EQ(h.Translate(1021)[0], 1023u);
        EXPECT_EQ(h.Translate(1022)[0], NO_BLOCK);
        EXPECT_EQ(h.Translate(1022)[1], 1022u);
        EXPECT_EQ(h.Host().selection().commits(), 0u);
    }
}

TEST(MtkFileTrans, AnUndefinedCodePartitionTakesNoPart) {
    const std::vector<Part> parts = {{0, 4, 1, 0}, {4, 4, 1, 1}, {kNone, 4, 1, 1}, {16, 256, 0, 10}};
    Rig rig(Small(2), parts, {16, 1, 10}, Counting(10));
    rig.h->Build();
    ASSERT_EQ(rig.h->PowerUp({{1, 0x1}}), 0);
    for (const auto& call : rig.h->Host().selection().calls()) EXPECT_FALSE(call.ignored) << call.block;
    const Handed enfb = PageOut(*rig.h, 4, 1);
    ASSERT_EQ(enfb.mode, BadBlockMgr::DATA_MODE_SET);
    // Block 1 is bad, so partition 2's block 4 sits at 5. The undefined partition 3 still takes
    // record 1, with the tag and block 0, and the count at 160 is 2.
    EXPECT_EQ(ToHex(Bytes(enfb.page[0].begin() + 8, enfb.page[0].begin() + 16)), "05 00 00 00 45 4E 46 42");
    EXPECT_EQ(ToHex(Bytes(enfb.page[0].begin() + 24, enfb.page[0].begin() + 32)), "00 00 00 00 45 4E 46 42");
    EXPECT_EQ(ToHex(Bytes(enfb.page[0].begin() + 160, enfb.page[0].begin() + 162)), "02 00");
}

TEST(MtkFileTrans, OneCodePartitionHasNoEnfbPage) {
    Rig rig(Small(2), {{0, 4, 1, 1}, {16, 256, 0, 10}}, {16, 1, 10}, Counting(10));
    rig.h->Build();
    ASSERT_EQ(rig.h->PowerUp({}), 0);
    // Partition 2 is the FS partition; partition 1's map page 1 would start
    // past its Size, so block 0 page 0 is the only generated page below F.
    for (uint32_t b = 0; b < 16; ++b) {
        for (uint32_t p = 0; p < 2; ++p) {
            // Page 1 is where this geometry puts an ENFB page, so block 0 page 1 being shared
            // shows that none was made.
            const bool generated = b == 0 && p == 0;
            EXPECT_EQ(PageOut(*rig.h, b, p).mode == BadBlockMgr::DATA_MODE_SET, generated) << b << "/" << p;
        }
    }
}

TEST(MtkFileTrans, OnlyTheFirstMapPartitionAtABlockGetsAMap) {
    const std::vector<Part> parts = {{0, 4, 1, 0}, {4, 2, 1, 0}, {4, 2, 1, 1}, {8, 2, 1, 1}, {16, 256, 0, 2},
                                     {20, 2, 1, 1}};
    Rig rig(Small(2), parts, {16, 1, 2}, Counting(2));
    rig.h->Build();
    ASSERT_EQ(rig.h->PowerUp({}), 0);
    // Block 4: partition 2 has no map, partition 3 has: page 0 is its map.
    const Handed p4 = PageOut(*rig.h, 4, 0);
    ASSERT_EQ(p4.mode, BadBlockMgr::DATA_MODE_SET);
    // The entries start one past the partition's own block, so the map at 4 names 5 and 6; without
    // bad blocks logical and physical agree.
    EXPECT_EQ(ToHex(Bytes(p4.page[0].begin(), p4.page[0].begin() + 8)), "05 00 00 00 06 00 00 00");
    EXPECT_EQ(PageOut(*rig.h, 8, 0).mode, BadBlockMgr::DATA_MODE_SET);
    // A map partition after the FS partition takes no part.
    EXPECT_EQ(PageOut(*rig.h, 20, 0).mode, BadBlockMgr::DATA_MODE_GANG);
}

TEST(MtkFileTrans, UnmappedBlocksAnswerNoBlock) {
    Rig rig(Small(2), {{0, 4, 1, 0}, {16, 256, 0, 10}}, {16, 1, 10}, Counting(10));
    rig.h->Build();
    ASSERT_EQ(rig.h->PowerUp({}), 0);
    const auto lines = bbmtest::DebugLinesOf([&] {
        // The FS and pattern blocks end at logical 26, so 500 belongs to nothing. The answer is
        // NO_BLOCK for all four sockets, with a debug line rather than an exception.
        EXPECT_EQ(rig.h->Translate(500), (Phys{NO_BLOCK, NO_BLOCK, NO_BLOCK, NO_BLOCK}));
    });
    EXPECT_TRUE(bbmtest::Contains(lines, "unused 500 blk in 0 has called")) << (lines.empty() ? "" : lines[0]);
}

TEST(MtkFileTrans, EveryAllocationIsChecked) {
    std::map<std::string, uint32_t> texts;
    // Round k makes the k-th allocation fail on a fresh harness. When Build() goes through, k is
    // past its last allocation and the loop ends; 12 is just an upper bound.
    for (uint32_t k = 1; k <= 12; ++k) {
        host::HostConfig cfg;
        cfg.memory.fail_kth = k;
        SchemeHarness h(Small(2), cfg, Settings({{0, 4, 1, 0}, {16, 256, 0, 10}}));
        const auto e = bbmtest::Raised([&] { h.Build(); });
        if (!e.has_value()) break;
        texts[e->text] = e->code;
    }
    // This check comes first because operator[] below would insert a missing text with code 0.
    ASSERT_TRUE(texts.count("No enough memory m_dwBlockMap")) << texts.size();
    EXPECT_EQ(texts["No enough memory m_dwBlockMap"], 553u);
}

}  // namespace
