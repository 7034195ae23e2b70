// The skip scheme with the block-0 map (247).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "bbm/schemes/zones/BBMgr_Skip_BBT.h"
#include "core/include/ByteOrder.h"
#include "tests/bbm/BbmTestUtil.h"
#include "tests/bbm/schemes/zones/SkipZonesTestUtil.h"

namespace {

using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;
using skipzones::Phys;
using skipzones::Select;

// Receives what PageDataGet hands out: the data mode and a pointer per socket. The tests read four
// separate pointers in SET mode, but just ptr[0] in GANG mode.
struct Page {
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    uint8_t* ptr[4] = {nullptr, nullptr, nullptr, nullptr};
};

// Wraps PageDataGet with fresh null pointers. The result holds pointers, not copies, and the map
// buffers are reused between requests, so check one page before asking for the next.
Page Get(BadBlockMgr& s, ImagePageInfo& win, uint32_t block, uint32_t page) {
    Page p;
    s.PageDataGet(block, page, p.mode, p.ptr, win);
    return p;
}

// 64 blocks of 4 pages of 2048 + 64 bytes, 8 allowed: F = 56, one map page.
Geometry Small64() {
    // F is 64 - 8 = 56. At two bytes an entry the full map takes 112 bytes, well inside one page
    // of 2048.
    Geometry g = bbmtest::ThisDevice();
    g.dev_blocks = 64;
    g.img_blocks = 64;
    g.pages_per_blk = 4;
    g.blk_bad_max = 8;
    return g;
}

// Decodes the first n map entries as 16-bit big-endian numbers. The caller must keep 2 * n within
// the page buffer.
std::vector<uint32_t> Entries(const uint8_t* page, uint32_t n) {
    std::vector<uint32_t> out;
    for (uint32_t k = 0; k < n; ++k) out.push_back(load_be16(page + 2 * k));
    return out;
}

TEST(SkipBbt, TheBlock0MapOfEachSocket) {
    SchemeHarness h(Small64(), Select(247, "Special partition end block=50\n"));
    BadBlockMgr& s = h.Build();
    EXPECT_EQ(s.NumBlocksProgGet(), 56u);
    EXPECT_EQ(static_cast<BBMgr_Skip_BBT&>(s).EndBlock(), 50u);
    // Each pair is a block and a socket mask: 0x1 marks blocks 5, 7 and 30 on DUT 0, and 0x4 marks
    // block 0 on DUT 2.
    EXPECT_EQ(h.PowerUp({{5, 0x1}, {7, 0x1}, {30, 0x1}, {0, 0x4}}), 0);
    ImagePageInfo win = h.Window(0, 8);
    Page p = Get(s, win, 0, 0);
    EXPECT_EQ(p.mode, BadBlockMgr::DATA_MODE_SET);
    const uint32_t bytes = h.Geo().PageBytes();
    // DUT 0: 53 entries 0, 1, 2, 3, 4, 6, 8, 9, ..., then 0xFFFF.
    std::vector<uint32_t> want;
    // The map lists the good blocks among 0 .. 55, so three bad ones leave 56 - 3 = 53 entries and
    // the last one is still block 55.
    for (uint32_t b = 0; want.size() < 53; ++b) {
        if (b != 5 && b != 7 && b != 30) want.push_back(b);
    }
    EXPECT_EQ(Entries(p.ptr[0], 53), want);
    EXPECT_EQ(p.ptr[0][0], 0x00);
    EXPECT_EQ(p.ptr[0][2 * 52], 0x00);
    EXPECT_EQ(p.ptr[0][2 * 52 + 1], 55);  // high byte first
    // Starts at byte 106, right behind entry 52, and runs through the spare bytes to the end of
    // the page.
    for (uint32_t i = 2 * 53; i < bytes; ++i) ASSERT_EQ(p.ptr[0][i], 0xFF) << i;
    // DUT 1: no bad blocks, all 56 entries i = i.
    std::vector<uint32_t> ident;
    for (uint32_t i = 0; i < 56; ++i) ident.push_back(i);
    EXPECT_EQ(Entries(p.ptr[1], 56), ident);
    for (uint32_t i = 2 * 56; i < bytes; ++i) ASSERT_EQ(p.ptr[1][i], 0xFF) << i;
    // DUT 2: block 0 bad, its map starts at 1 and keeps 55 entries.
    EXPECT_EQ(load_be16(p.ptr[2]), 1u);
    // Blocks 1 .. 55 are 55 entries, so index 54 is the last used one and index 55 is already
    // blank.
    EXPECT_EQ(load_be16(p.ptr[2] + 2 * 54), 55u);
    EXPECT_EQ(load_be16(p.ptr[2] + 2 * 55), 0xFFFFu);
    // Later pages of block 0 are blank.
    for (uint32_t page = 1; page < 4; ++page) {
        Page q = Get(s, win, 0, page);
        EXPECT_EQ(q.mode, BadBlockMgr::DATA_MODE_SET);
        for (int d = 0; d < 4; ++d) {
            for (uint32_t i = 0; i < bytes; ++i) ASSERT_EQ(q.ptr[d][i], 0xFF) << page;
        }
    }
    // Every other block is the image, plainly skipped.
    Page img = Get(s, win, 3, 1);
    EXPECT_EQ(img.mode, BadBlockMgr::DATA_MODE_GANG);
    // In gang mode the sockets share one pointer into the image window. The window starts at block
    // 0, so page 1 of block 3 lies three blocks and one page in.
    EXPECT_EQ(img.ptr[0], win.beg_data_p + 3 * h.Geo().BlockBytes() + bytes);
    EXPECT_EQ(h.Translate(0), (Phys{0, 0, 1, 0}));
    // DUT 0 skips its bad block 5. DUT 2 also lands on 6, because its bad block 0 moves everything
    // up by one.
    EXPECT_EQ(h.Translate(5), (Phys{6, 5, 6, 5}));
}

// The map's page buffers are rebuilt for every request: a shorter list
// leaves no stale entries.
TEST(SkipBbt, EveryScanRebuildsTheMap) {
    SchemeHarness h(Small64(), Select(247));
    BadBlockMgr& s = h.Build();
    ImagePageInfo win = h.Window(0, 8);
    h.PowerUp({{5, 0x1}, {7, 0x1}, {30, 0x1}});
    // The second scan drops blocks 7 and 30 on DUT 0, so its list grows from 53 to 55 entries.
    h.PowerUp({{5, 0x1}});
    Page p = Get(s, win, 0, 0);
    EXPECT_EQ(load_be16(p.ptr[0] + 2 * 5), 6u);
    // Entry 7 was block 9 after the first scan, with 5 and 7 skipped; with just 5 skipped it is 8.
    EXPECT_EQ(load_be16(p.ptr[0] + 2 * 7), 8u);
    // Index 54 was blank after the first scan and has to be filled now.
    EXPECT_EQ(load_be16(p.ptr[0] + 2 * 54), 55u);
    EXPECT_EQ(load_be16(p.ptr[0] + 2 * 55), 0xFFFFu);
}

// A map longer than one page runs over pages 0 .. G.
TEST(SkipBbt, AMapOverSeveralPages) {
    Geometry g = Small64();
    g.dev_blocks = 128;
    g.img_blocks = 128;
    g.pages_per_blk = 8;
    g.page_size = 64;  // 32 entries per page
    g.spare_size = 16;
    SchemeHarness h(g, Select(247));
    // 120 entries of two bytes are 240 bytes. With 64-byte pages they fill pages 0 .. 2 and the
    // first 24 entries of page 3.
    BadBlockMgr& s = h.Build();  // F = 120, G = 3
    h.PowerUp({{10, 0x2}, {11, 0x2}});
    ImagePageInfo win = h.Window(0, 4);
    for (uint32_t page = 0; page < 4; ++page) {
        Page p = Get(s, win, 0, page);
        const uint32_t first = page * 32;
        for (uint32_t k = 0; k < 32; ++k) {
            const uint32_t i = first + k;
            EXPECT_EQ(load_be16(p.ptr[0] + 2 * k), i < 120 ? i : 0xFFFFu) << i;
            // DUT 1 has 118 good blocks below 120. From index 10 on, entries are two higher
            // because 10 and 11 are left out: index 10 holds 12 and index 117 holds 119.
            EXPECT_EQ(load_be16(p.ptr[1] + 2 * k), i < 118 ? (i < 10 ? i : i + 2) : 0xFFFFu) << i;
        }
        // The entries continue on the next page's main area, so the 16 spare bytes stay blank even
        // on full map pages.
        for (uint32_t i = 64; i < 80; ++i) EXPECT_EQ(p.ptr[1][i], 0xFF);
    }
    // The page right after the map is blank, also for a socket without bad blocks.
    Page blank = Get(s, win, 0, 4);
    for (uint32_t i = 0; i < 80; ++i) EXPECT_EQ(blank.ptr[3][i], 0xFF);
}

// A setting text and the first block that is expected to be deselected; 64 stands for no
// deselection, as the device has 64 blocks.
struct EndCase {
    const char* setting;
    uint32_t end;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << "end " << c.end; }

class SkipBbtEnd : public ::testing::TestWithParam<EndCase> {};

// Block 0 carries the map, so it stays selected even with an end block of 0. Other blocks are
// selected just below the end block: with 50, block 49 is in and block 50 is out.
TEST_P(SkipBbtEnd, DeselectsFromTheEndBlockButKeepsBlock0) {
    const EndCase c = GetParam();
    SchemeHarness h(Small64(), Select(247, c.setting));
    h.Build();
    const auto& sel = h.Host().selection();
    for (uint32_t b = 0; b < 64; ++b) EXPECT_EQ(sel.selected(1, b), b == 0 || b < c.end) << b;
    EXPECT_EQ(sel.commits(), 1u);
    // A deselect call that the host ignored would leave the selection looking right by chance, so
    // the calls are checked as well as the result.
    for (const auto& call : sel.calls()) EXPECT_FALSE(call.ignored);
}

// Covers an absent setting, a normal end, an end of 0, and an end of 70000 that lies past the 64
// blocks and leaves the whole device selected.
INSTANTIATE_TEST_SUITE_P(SkipBbt, SkipBbtEnd,
                         ::testing::Values(EndCase{"", 64}, EndCase{"Special partition end block=50\n", 50},
                                           EndCase{"Special partition end block=0\n", 0},
                                           EndCase{"Special partition end block=70000\n", 64}));

TEST(SkipBbt, DevicesBeyond16BitBlockNumbersAreRefused) {
    Geometry g = Small64();
    // The last block of such a device is 65536, which needs 17 bits and cannot be written as a
    // two-byte map entry.
    g.dev_blocks = 65537;
    g.img_blocks = 16;
    g.page_size = 64;
    g.spare_size = 16;
    SchemeHarness h(g, Select(247));
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Not supported NAND GEOMETRY ");
}

// Makes the k-th host allocation fail for k = 1 .. 8 and expects the same error for each. Then a
// normal build is measured, and destroying it has to bring the live bytes back to the starting
// value.
TEST(SkipBbt, BuffersLiveInHostMemory) {
    for (uint32_t k = 1; k <= 8; ++k) {
        host::HostConfig cfg;
        cfg.memory.fail_kth = k;
        SchemeHarness h(Small64(), cfg, Select(247));
        const auto e = Raised([&] { h.Build(); });
        ASSERT_TRUE(e) << k;
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, "No Enough memory allocated\n");
    }
    SchemeHarness h(Small64(), Select(247));
    const uint64_t before = h.Host().memory().live_bytes();
    h.Build();
    uint64_t asked = 0;
    for (const auto& b : h.Host().memory().live_blocks()) asked += b.size;
    // Per socket, one buffer of 57 two-byte entries, one more than F = 56, and one of a full page
    // of 2112 bytes plus 100: 4 * 114 + 4 * 2212 = 9304 bytes. The sum is over requested sizes.
    EXPECT_EQ(asked, 4u * (57 * 2) + 4u * (2112 + 100));
    const std::string text = bbmtest::DebugTextOf([&] { h.Destroy(); });
    // Searched as one string, so the three destructor lines must follow each other directly,
    // ending with the base class.
    EXPECT_NE(text.find("BBMgr_Skip: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"), std::string::npos) << text;
    EXPECT_EQ(h.Host().memory().live_bytes(), before);
}

}  // namespace
