// MTK6516 (238) with its re-mark block in the last device block, and its skip
// copy (242) with one extra image block.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "bbm/schemes/zones/BBMgr_MTK_Android_NAND_6516.h"
#include "bbm/schemes/zones/BBMgr_Skip_With_ReedSolomonECC.h"
#include "core/include/ByteOrder.h"
#include "tests/bbm/BbmTestUtil.h"
#include "tests/bbm/schemes/zones/SkipZonesTestUtil.h"

namespace {

using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;
using skipzones::BadList;
using skipzones::Phys;
using skipzones::Select;

constexpr uint32_t kRemark = 1004;  // N - 1 on this device with 20 allowed
// 40 characters, so the terminating zero is byte 40 of a marker page and the 0xFF fill starts at
// byte 41.
const std::string kMark = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";

struct Page {
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    uint8_t* ptr[4] = {nullptr, nullptr, nullptr, nullptr};
};

// `page` is a page within `block`. The mode and pointers start as gang and null, so a test sees
// what PageDataGet set.
Page Get(BadBlockMgr& s, ImagePageInfo& win, uint32_t block, uint32_t page) {
    Page p;
    s.PageDataGet(block, page, p.mode, p.ptr, win);
    return p;
}

// end_data_p is the last byte of the window, not one past it, hence the <= here and the + 1 where
// tests copy the window.
bool InWindow(const ImagePageInfo& w, const uint8_t* p) { return p >= w.beg_data_p && p <= w.end_data_p; }

// Writes the block and page numbers at the start of every page of a window
// block (the image stays all 0xFF elsewhere; a whole pattern image of this
// device would cost more than the tests need).
void Stamp(const SchemeHarness& h, ImagePageInfo& w, uint32_t block) {
    const Geometry& g = h.Geo();
    // `block` must not lie below w.start_blk, or the unsigned difference wraps. The cast to size_t
    // comes before the multiplication so that the byte offset is formed at that width.
    uint8_t* b = w.beg_data_p + static_cast<size_t>(block - w.start_blk) * g.BlockBytes();
    for (uint32_t p = 0; p < g.pages_per_blk; ++p) {
        store_be32(b + size_t{p} * g.PageBytes(), block);
        store_be32(b + size_t{p} * g.PageBytes() + 4, p);
    }
}

// Checks the half-open range [from, to); an empty range counts as a match.
bool AllBytes(const uint8_t* p, uint32_t from, uint32_t to, uint8_t v) {
    for (uint32_t i = from; i < to; ++i) {
        if (p[i] != v) return false;
    }
    return true;
}

// ---------------------------------------------------------------- 238

struct Mtk6516 : ::testing::Test {
    SchemeHarness h{bbmtest::ThisDevice(), Select(238)};
    BadBlockMgr* s = nullptr;
    void Build(const std::string& more = "") {
        // Settings have to be in place before the build, because the scheme reads and checks them
        // while it is being built.
        if (!more.empty()) h.Host().settings().apply_set(more);
        s = &h.Build();
    }
};

TEST_F(Mtk6516, OneMoreLogicalBlockGoesToTheLastDeviceBlock) {
    const auto dbg = bbmtest::DebugLinesOf([&] { Build(); });
    EXPECT_TRUE(bbmtest::Contains(dbg, "BBMgr_MTK6516::Initialize"));
    // 1004 image blocks plus the re-mark block, which takes the next logical number, 1004.
    EXPECT_EQ(s->NumBlocksProgGet(), 1005u);
    EXPECT_EQ(s->NumBlocksReadGet(), 1005u);
    EXPECT_EQ(static_cast<BBMgr_MTK6516*>(s)->RemarkBlock(), kRemark);
    EXPECT_EQ(s->NeedBBMStyleErase(), 1);
    // The scheme selects the extra block itself in group 1 and then commits; without this the
    // block added behind the image would not be selected there.
    const auto& calls = h.Host().selection().calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].group, 1);
    EXPECT_EQ(calls[0].block, kRemark);
    EXPECT_TRUE(calls[0].value);
    EXPECT_EQ(calls[1].kind, host::Selection::Call::kCommit);

    EXPECT_EQ(h.PowerUp({{3, 0x1}, {4, 0x1}, {500, 0x4}}), 0);
    // The re-mark block stays on the last device block whatever the lists say. Skipping would have
    // put it on 1006 for index 0, behind two bad blocks.
    EXPECT_EQ(h.Translate(kRemark), (Phys{1023, 1023, 1023, 1023}));
    EXPECT_EQ(h.Translate(3), (Phys{5, 3, 3, 3}));
    // Index 0 has two bad blocks below and moves by two, index 2 has one and moves by one.
    EXPECT_EQ(h.Translate(1003), (Phys{1005, 1003, 1004, 1003}));
    EXPECT_TRUE(h.Reports().empty());
}

// Pages 0, 1, P - 4, P - 2: the marker text and the zero mark byte, from a
// page of the scheme; P - 1: each socket's list; the rest 0xFF. The host's
// image window is never written.
TEST_F(Mtk6516, TheReMarkPagesComeFromBuffersOfTheScheme) {
    // Position 0 puts the mark byte at the first spare byte, offset 2048.
    Build("BB: mark position=0");
    h.PowerUp({{3, 0x1}, {17, 0x1}, {305, 0x1}, {1000, 0x4}});
    ImagePageInfo win = h.Window(1000, 8);
    // The stamps make the two blocks differ from plain 0xFF, so re-mark pages wrongly taken from
    // the image would show block number 1004 in their first bytes.
    Stamp(h, win, 1003);
    Stamp(h, win, kRemark);
    // A copy of the whole window, compared at the end to show that serving pages did not write to
    // the host's image.
    const std::vector<uint8_t> before(win.beg_data_p, win.end_data_p + 1);
    const uint32_t bytes = h.Geo().PageBytes();
    for (uint32_t page : {0u, 1u, 60u, 62u}) {
        Page p = Get(*s, win, kRemark, page);
        EXPECT_EQ(p.mode, BadBlockMgr::DATA_MODE_GANG);
        ASSERT_NE(p.ptr[0], nullptr);
        EXPECT_FALSE(InWindow(win, p.ptr[0]));
        // The string is built from a C pointer, so it ends at the zero byte behind the text; the
        // next check pins that byte to offset 40.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.ptr[0])), kMark) << page;
        EXPECT_EQ(p.ptr[0][40], 0x00);
        EXPECT_TRUE(AllBytes(p.ptr[0], 41, 2048, 0xFF));
        EXPECT_EQ(p.ptr[0][2048], 0x00);
        EXPECT_TRUE(AllBytes(p.ptr[0], 2049, bytes, 0xFF));
    }
    for (uint32_t page : {2u, 30u, 59u, 61u}) {
        Page p = Get(*s, win, kRemark, page);
        ASSERT_NE(p.ptr[0], nullptr);
        EXPECT_FALSE(InWindow(win, p.ptr[0]));
        for (int d = 0; d < 4; ++d) EXPECT_TRUE(AllBytes(p.ptr[d], 0, bytes, 0xFF)) << page;
    }
    // The last page differs from socket to socket, so it comes in set mode with four pointers,
    // while gang mode above serves one page to all.
    Page list = Get(*s, win, kRemark, 63);
    EXPECT_EQ(list.mode, BadBlockMgr::DATA_MODE_SET);
    for (int d = 0; d < 4; ++d) {
        ASSERT_NE(list.ptr[d], nullptr);
        EXPECT_FALSE(InWindow(win, list.ptr[d]));
    }
    // Entries are 4-byte big-endian block numbers in the order of the list, and the rest of the
    // page is zero, not 0xFF. A socket with no bad blocks gets a page of zeros.
    EXPECT_EQ(load_be32(list.ptr[0]), 3u);
    EXPECT_EQ(load_be32(list.ptr[0] + 4), 17u);
    EXPECT_EQ(load_be32(list.ptr[0] + 8), 305u);
    EXPECT_TRUE(AllBytes(list.ptr[0], 12, bytes, 0x00));
    EXPECT_TRUE(AllBytes(list.ptr[1], 0, bytes, 0x00));
    EXPECT_EQ(load_be32(list.ptr[2]), 1000u);
    EXPECT_TRUE(AllBytes(list.ptr[2], 4, bytes, 0x00));
    EXPECT_TRUE(AllBytes(list.ptr[3], 0, bytes, 0x00));
    // Image blocks come from the image.
    Page img = Get(*s, win, 1003, 5);
    // Image data goes by logical number: block 1003 page 5 brings its own stamp, although index 0
    // puts that block elsewhere on the device.
    EXPECT_TRUE(InWindow(win, img.ptr[0]));
    EXPECT_EQ(load_be32(img.ptr[0]), 1003u);
    EXPECT_EQ(load_be32(img.ptr[0] + 4), 5u);

    const std::vector<uint8_t> after(win.beg_data_p, win.end_data_p + 1);
    EXPECT_TRUE(before == after);
}

TEST_F(Mtk6516, AShrinkingListLeavesZerosAfterItsEntries) {
    Build();
    ImagePageInfo win = h.Window(1000, 8);
    h.PowerUp({{3, 0x2}, {4, 0x2}, {5, 0x2}, {6, 0x2}, {7, 0x2}});
    // Five entries fill bytes 0 to 19, and the fifth, block 7, sits at offset 16.
    EXPECT_EQ(load_be32(Get(*s, win, kRemark, 63).ptr[1] + 16), 7u);
    h.PowerUp({{40, 0x2}, {41, 0x2}});
    Page p = Get(*s, win, kRemark, 63);
    EXPECT_EQ(load_be32(p.ptr[1]), 40u);
    EXPECT_EQ(load_be32(p.ptr[1] + 4), 41u);
    // The two new entries end at byte 8. Bytes 8 to 19 held blocks 5, 6 and 7 of the first scan
    // and must be cleared, or they would read as bad blocks of this device.
    EXPECT_TRUE(AllBytes(p.ptr[1], 8, h.Geo().PageBytes(), 0x00));
}

// The list page is served only once a scan has ended.
TEST_F(Mtk6516, TheListPageWaitsForTheScan) {
    Build();
    ImagePageInfo win = h.Window(1000, 8);
    Page p = Get(*s, win, kRemark, 63);
    EXPECT_EQ(p.mode, BadBlockMgr::DATA_MODE_GANG);
    // Before the first scan there is no list, so page 63 is served like the other filler pages.
    // Zeros here would look like a list without entries.
    EXPECT_TRUE(AllBytes(p.ptr[0], 0, h.Geo().PageBytes(), 0xFF));
    EXPECT_FALSE(static_cast<BBMgr_MTK6516*>(s)->ListPageServed());
    // An empty list is enough: it is the end of the scan, not the finding of a bad block, that
    // switches the list page on.
    const auto dbg = bbmtest::DebugLinesOf([&] { h.PowerUp({}); });
    EXPECT_TRUE(bbmtest::Contains(dbg, "MARK = " + kMark));
    EXPECT_TRUE(bbmtest::Contains(dbg, "m_bSetBBTable = 1"));
    EXPECT_TRUE(static_cast<BBMgr_MTK6516*>(s)->ListPageServed());
}

TEST_F(Mtk6516, AWindowWithoutTheReMarkBlockRaises40) {
    Build();
    h.PowerUp({});
    // The window starts at 990 and holds 8 blocks, so it ends at 997, short of 1004. The check
    // applies even though the data would come from the scheme's own buffers.
    ImagePageInfo win = h.Window(990, 8);
    const auto e = Raised([&] { Get(*s, win, kRemark, 0); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 40u);
}

struct PositionCase {
    const char* setting;  // nullptr: absent
    uint32_t spare;       // spare bytes of the page
    bool refused;
    uint32_t zero_at;
};

void PrintTo(const PositionCase& c, std::ostream* os) {
    *os << (c.setting != nullptr ? c.setting : "absent") << " spare " << c.spare;
}

class Mtk6516Position : public ::testing::TestWithParam<PositionCase> {};

TEST_P(Mtk6516Position, TheMarkPositionStaysInsideThePage) {
    const PositionCase c = GetParam();
    Geometry g = bbmtest::ThisDevice();
    g.spare_size = c.spare;
    // A small device keeps the image of each case small. With 64 blocks and 4 allowed bad, the
    // re-mark block is logical 60, which the window from 56 covers.
    g.dev_blocks = 64;
    g.img_blocks = 64;
    g.pages_per_blk = 8;
    g.blk_bad_max = 4;
    SchemeHarness h(g, Select(238));
    if (c.setting != nullptr) h.Host().settings().apply_set(c.setting);
    const auto e = Raised([&] { h.Build(); });
    if (c.refused) {
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, "Parameter out of range: BB: mark position");
        return;
    }
    ASSERT_FALSE(e) << e->text;
    h.PowerUp({});
    ImagePageInfo win = h.Window(56, 8);
    Page p = Get(*h.Scheme(), win, 60, 0);
    // Exactly one spare byte is zero. The setting counts 16-bit units from the start of the spare
    // area: position 31 gives 2048 + 2 * 31 = 2110.
    for (uint32_t i = 2048; i < g.PageBytes(); ++i) EXPECT_EQ(p.ptr[0][i], i == c.zero_at ? 0x00 : 0xFF) << i;
}

// With 64 spare bytes 31 is the last position, since 32 gives 2112, the page size; with 16 it is
// 7. Absent and 0x0FFFFFFF both mean 2096, which a page of 2064 bytes cannot hold. The two largest
// values guard against wrap-around: in 32 bits 2048 + 2 * 0x7FFFFFFF comes out as 2046, which
// would pass for an offset inside the page.
INSTANTIATE_TEST_SUITE_P(Positions, Mtk6516Position,
                         ::testing::Values(PositionCase{nullptr, 64, false, 2096},
                                           PositionCase{"BB: mark position=0", 64, false, 2048},
                                           PositionCase{"BB: mark position=0x0FFFFFFF", 64, false, 2096},
                                           PositionCase{"BB: mark position=31", 64, false, 2110},
                                           PositionCase{"BB: mark position=32", 64, true, 0},
                                           PositionCase{"BB: mark position=0xFFFFFFFF", 64, true, 0},
                                           PositionCase{"BB: mark position=0x7FFFFFFF", 64, true, 0},
                                           PositionCase{"BB: mark position=7", 16, false, 2062},
                                           PositionCase{"BB: mark position=8", 16, true, 0},
                                           PositionCase{"BB: mark position=0x0FFFFFFF", 16, true, 0},
                                           PositionCase{nullptr, 16, true, 0}));

// A socket that cannot hold the image below the re-mark block is failed
// alone, and only when a block that does not fit is selected.
TEST(Mtk6516Capacity, ASocketWithoutRoomIsFailedAlone) {
    for (bool selected : {true, false}) {
        SchemeHarness h(bbmtest::ThisDevice(), Select(238));
        BadBlockMgr& s = h.Build();
        // Logical 1003 is the one block that finds no place on this socket, so taking it out of
        // the selection removes the reason to fail.
        if (!selected) h.Host().selection().set(1, 1003, false);
        h.ClearLog();
        // Blocks 100 to 119 use up the allowance of 20 exactly. That leaves 1004 good blocks, one
        // fewer than the 1005 needed with the re-mark block.
        EXPECT_EQ(h.PowerUp(skipzones::Range(100, 20, 0x2)), 0);
        const std::string line = "Not enough good blocks on Skt3, need:1005 good blocks";
        if (selected) {
            EXPECT_EQ(skipzones::Count(h.Log(), line), 1);
            ASSERT_EQ(h.Reports().size(), 1u);
            EXPECT_EQ(h.Reports()[0].op, 6u);
            EXPECT_EQ(h.Reports()[0].mask, 0x02);
            EXPECT_EQ(h.Reports()[0].address, 0u);
            EXPECT_EQ(h.Reports()[0].data, 1u);
        } else {
            EXPECT_EQ(skipzones::Count(h.Log(), line), 0);
            EXPECT_TRUE(h.Reports().empty());
        }
        // Never onto the re-mark block, never 40.
        EXPECT_EQ(h.Translate(1003), (Phys{1003, NO_BLOCK, 1003, 1003}));
        // Behind 20 bad blocks logical 1002 lands on 1022. The next good block is 1023, which is
        // reserved, so logical 1003 gets NO_BLOCK whether or not it is selected.
        EXPECT_EQ(h.Translate(1002), (Phys{1002, 1022, 1002, 1002}));
        EXPECT_EQ(h.Translate(kRemark), (Phys{1023, 1023, 1023, 1023}));
        (void)s;
    }
}

TEST(Mtk6516Capacity, TheHostsStopAnswerIsHonoured) {
    SchemeHarness h(bbmtest::ThisDevice(), skipzones::StopHost(), Select(238));
    h.Build();
    EXPECT_EQ(h.PowerUp(skipzones::Range(100, 20, 0x8)), 1);
    ASSERT_EQ(h.Reports().size(), 1u);
    EXPECT_EQ(h.Reports()[0].mask, 0x08);
}

TEST(Mtk6516Capacity, ABadReMarkBlockFailsTheSocket) {
    SchemeHarness h(bbmtest::ThisDevice(), Select(238));
    h.Build();
    h.ClearLog();
    // Mask 0x4 is index 2, printed as Skt2; the printed number is 4 minus the index, so mask 0x2
    // appears as Skt3.
    EXPECT_EQ(h.PowerUp({{1023, 0x4}}), 0);
    EXPECT_EQ(skipzones::Count(h.Log(), "Re-mark block 1023 is bad on Skt2"), 1);
    ASSERT_EQ(h.Reports().size(), 1u);
    EXPECT_EQ(h.Reports()[0].mask, 0x04);
    // The bad re-mark block is not moved to another place: the socket gets NO_BLOCK and the others
    // keep 1023.
    EXPECT_EQ(h.Translate(kRemark), (Phys{1023, 1023, NO_BLOCK, 1023}));
}

TEST(Mtk6516Swap, SwapsWholePairsOnly) {
    SchemeHarness h(bbmtest::ThisDevice(), Select(238));
    auto& s = static_cast<BBMgr_MTK6516&>(h.Build());
    // 0xEE stands behind the range. An odd length must leave the fifth byte alone and not swap it
    // with this one.
    uint8_t buf[6] = {1, 2, 3, 4, 5, 0xEE};
    s.SwapBuff(buf, 5);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 6), (std::vector<uint8_t>{2, 1, 4, 3, 5, 0xEE}));
    // Swapping the same pairs again restores the order.
    s.SwapBuff(buf, 4);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 0xEE}));
}

TEST(Mtk6516Memory, ListPagesLiveInHostMemoryAndAreReleased) {
    SchemeHarness h(bbmtest::ThisDevice(), Select(238));
    const uint64_t before = h.Host().memory().live_bytes();
    h.Build();
    // One list page of 2048 + 64 bytes for each of the four sockets.
    EXPECT_EQ(h.Host().memory().live_bytes() - before, 4u * 2112u);
    h.Build();  // a second scheme life starts from nothing
    // The same total after a second build, so the pages of the first scheme have been given back.
    EXPECT_EQ(h.Host().memory().live_bytes() - before, 4u * 2112u);
    const std::string text = bbmtest::DebugTextOf([&] { h.Destroy(); });
    EXPECT_EQ(h.Host().memory().live_bytes(), before);
    EXPECT_NE(text.find("BBMgr_MTK6516: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"), std::string::npos) << text;
}

TEST(Mtk6516Memory, ARefusedListPageIsAnError) {
    host::HostConfig cfg;
    // The third request is the one refused, so the build fails with some memory already handed
    // out.
    cfg.memory.fail_kth = 3;
    SchemeHarness h(bbmtest::ThisDevice(), cfg, Select(238));
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "No Enough memory allocated\n");
}

// ---------------------------------------------------------------- 242

TEST(SkipReedSolomon, OneMoreImageBlockWithPlainSkipping) {
    SchemeHarness h(bbmtest::ThisDevice(), Select(242));
    BadBlockMgr* s = nullptr;
    const auto dbg = bbmtest::DebugLinesOf([&] { s = &h.Build(); });
    // This scheme announces itself with a name of its own, yet its destructor lines, checked at
    // the end, are those of 238.
    EXPECT_TRUE(bbmtest::Contains(dbg, "BBMgr_Skip_With_Hamming_ECC::Initialize"));
    EXPECT_EQ(s->NumBlocksProgGet(), 1005u);
    EXPECT_EQ(s->NumBlocksReadGet(), 1005u);
    EXPECT_EQ(s->NeedBBMStyleErase(), 0);
    // Unlike 238 it leaves the selection alone, so the extra block is not selected by the scheme.
    EXPECT_TRUE(h.Host().selection().calls().empty());
    const auto scan = bbmtest::DebugLinesOf([&] { EXPECT_EQ(h.PowerUp({{3, 0x1}, {1002, 0x2}}), 0); });
    EXPECT_TRUE(bbmtest::Contains(scan, "m_bSetBBTable = 1"));
    // No marker text may appear in the scan output, since this scheme has no re-mark pages.
    for (const auto& l : scan) EXPECT_EQ(l.find("MARK"), std::string::npos) << l;
    // Logical 1004 skips like any other block here. One bad block below it moves index 0 and index
    // 1 to 1005, and the last device block has no special part.
    EXPECT_EQ(h.Translate(kRemark), (Phys{1005, 1005, 1004, 1004}));
    EXPECT_EQ(h.Translate(2), (Phys{2, 2, 2, 2}));
    EXPECT_EQ(h.Translate(3), (Phys{4, 3, 3, 3}));
    ImagePageInfo win = h.Window(1000, 8);
    Stamp(h, win, kRemark);
    // Pages 61 and 63 are filler and list in 238; here they must come from the image, after a scan
    // as well.
    for (uint32_t page : {0u, 61u, 63u}) {
        Page p = Get(*s, win, kRemark, page);
        EXPECT_EQ(p.mode, BadBlockMgr::DATA_MODE_GANG);
        EXPECT_TRUE(InWindow(win, p.ptr[0]));
        EXPECT_EQ(load_be32(p.ptr[0]), kRemark);
        EXPECT_EQ(load_be32(p.ptr[0] + 4), page);
    }
    EXPECT_TRUE(h.Reports().empty());
    const std::string text = bbmtest::DebugTextOf([&] { h.Destroy(); });
    EXPECT_NE(text.find("BBMgr_MTK6516: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"), std::string::npos) << text;
}

// The extra block walking past the device fails that socket alone: no 40.
TEST(SkipReedSolomon, TheExtraBlockFailsOnlyASocketWithoutRoom) {
    for (auto kind : {host::MisCompareConfig::kDefault, host::MisCompareConfig::kStop}) {
        host::HostConfig cfg;
        cfg.miscompare.kind = kind;
        SchemeHarness h(bbmtest::ThisDevice(), cfg, Select(242));
        h.Build();
        h.ClearLog();
        // Both answers of the host bring the same log line and report; they differ in whether the
        // scan returns 0 or 1.
        EXPECT_EQ(h.PowerUp(skipzones::Range(10, 20, 0x1)), kind == host::MisCompareConfig::kStop ? 1 : 0);
        EXPECT_EQ(skipzones::Count(h.Log(), "Not enough good blocks on Skt4, need:1005 good blocks"), 1);
        ASSERT_EQ(h.Reports().size(), 1u);
        EXPECT_EQ(h.Reports()[0].op, 6u);
        EXPECT_EQ(h.Reports()[0].mask, 0x01);
        EXPECT_EQ(h.Reports()[0].data, 1u);
        EXPECT_EQ(h.Translate(kRemark), (Phys{NO_BLOCK, 1004, 1004, 1004}));
        // Twenty bad blocks below move logical 1003 to 1023, the last block, which this scheme may
        // use for image data. Logical 1004 would need 1024.
        EXPECT_EQ(h.Translate(1003), (Phys{1023, 1003, 1003, 1003}));
    }
    SchemeHarness h(bbmtest::ThisDevice(), Select(242));
    h.Build();
    // With the extra block deselected in group 1 the socket passes, but the translation still has
    // no block to offer.
    h.Host().selection().set(1, kRemark, false);
    EXPECT_EQ(h.PowerUp(skipzones::Range(10, 20, 0x1)), 0);
    EXPECT_TRUE(h.Reports().empty());
    EXPECT_EQ(h.Translate(kRemark)[0], NO_BLOCK);
}

}  // namespace
