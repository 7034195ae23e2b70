// HYUNDAI: its Hamming code, replacements down from D - 3, the Bad Block
// Information page of both table blocks, the reserve running out, table
// blocks on 2048-block devices, and the refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/schemes/replacement/BBMgr_HyundaiTelecom.h"
#include "tests/bbm/codes/code_reference.h"
#include "tests/bbm/schemes/replacement/OwnTablesTestUtil.h"
#include "tests/bbm/schemes/table_page/TablesTestUtil.h"

namespace {

using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;
using ref::Bytes;
using tablestest::BadList;

const std::string kSel = tablestest::Sel(218);
// Three reserve blocks used up, then the pairs 5 to 1020, 9 to 1019 and 1021 to 0, the last being
// a bad reserve block without a replacement.
const Bytes kExample = ref::Hex("81 7E 03 00 05 00 FC 03 09 00 FB 03 FD 03 00 00");

// head must not be longer than n, since the copy does not check the length.
Bytes Padded(const Bytes& head, size_t n, uint8_t fill = 0xFF) {
    Bytes b(n, fill);
    std::copy(head.begin(), head.end(), b.begin());
    return b;
}

TEST(HyundaiCode, WorkedValues) {
    // The row with a single bit in byte 1 fixes the byte order: with 4-byte reversal the bit would
    // count as part of byte 2 and give other parity bits.
    const std::pair<Bytes, const char*> rows[] = {
        {Padded(kExample, 512), "C3 FF C3"},
        {Padded(ref::Hex("81 7E 00 00"), 512), "FF FF FF"},
        {ref::With(ref::Fill(512, 0), 1, 0x01), "A9 AA AA"},  // bytes in their order, not 4-byte reversed
        {ref::Fill(512, 0), "FF FF FF"},
    };
    for (const auto& r : rows) {
        uint8_t out[3];
        BBMgrHYUNDAI::Calculate_ECC(r.first.data(), out);
        EXPECT_EQ(ref::ToHex(out, 3), r.second);
    }
}

// Asks for a page over a window of the whole image. If the mode stays GANG, all sockets share
// ptr[0]; otherwise each socket has its own pointer. Tests that care which of the two happened
// pass mode_out.
uint8_t* Page(BadBlockMgr& s, SchemeHarness& h, uint32_t block, uint32_t page, int dut,
              BadBlockMgr::DATA_MODE_E* mode_out = nullptr) {
    ImagePageInfo win = h.Window(0, h.Geo().img_blocks);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    uint8_t* ptr[4] = {};
    s.PageDataGet(block, page, mode, ptr, win);
    if (mode_out != nullptr) *mode_out = mode;
    return mode == BadBlockMgr::DATA_MODE_GANG ? ptr[0] : ptr[dut];
}

TEST(Hyundai, TheWorkedExample) {
    SchemeHarness h(bbmtest::ThisDevice(), kSel);
    auto& s = static_cast<BBMgrHYUNDAI&>(h.Build());
    // 1024 - 20 - 2 = 1002. The reserve is 1002 to 1021, and the two blocks above it hold the
    // tables.
    EXPECT_EQ(s.RbaStart(), 1002u);
    EXPECT_EQ(s.Capacity(), 20u);
    EXPECT_EQ(s.NumBlocksProgGet(), 1024u);
    EXPECT_TRUE(tablestest::Logged(h, "Device Total Blocks=1024, Reserved Area Blocks = 20"));
    EXPECT_TRUE(tablestest::Logged(h, "User Block Start=0"));
    const host::Selection& sel = h.Host().selection();
    // The reserve is taken out of the selection, while the table blocks above it and the user
    // blocks below it stay in.
    for (uint32_t b = 1002; b < 1022; ++b) EXPECT_FALSE(sel.selected(1, b)) << b;
    EXPECT_TRUE(sel.selected(1, 1022));
    EXPECT_TRUE(sel.selected(1, 1023));
    EXPECT_TRUE(sel.selected(1, 1001));

    // All three are bad on socket 0 only. 1021 would be the first replacement, so block 5 moves on
    // to 1020 and block 9 to 1019.
    ASSERT_EQ(h.PowerUp({{5, 0x1}, {9, 0x1}, {1021, 0x1}}), 0);
    EXPECT_EQ(h.Translate(5)[0], 1020u);
    EXPECT_EQ(h.Translate(9)[0], 1019u);
    EXPECT_EQ(h.Translate(1021)[0], NO_BLOCK);  // a listed reserve block has no block
    EXPECT_EQ(h.Translate(1022)[0], 1022u);
    EXPECT_EQ(h.Translate(1023)[0], 1023u);
    // Replacement is per socket: socket 1 has no bad blocks and keeps block 5.
    EXPECT_EQ(h.Translate(5)[1], 5u);
    EXPECT_TRUE(h.Reports().empty());

    h.LoadPatternImage();
    // Only spare bytes 6 to 8 carry the code; all others must be 0xFF, not the image's spare data.
    Bytes spare(64, 0xFF);
    spare[6] = 0xC3;
    spare[7] = 0xFF;
    spare[8] = 0xC3;
    for (uint32_t block : {1022u, 1023u}) {
        BadBlockMgr::DATA_MODE_E mode;
        const uint8_t* p = Page(s, h, block, 0, 0, &mode);
        ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
        EXPECT_EQ(ref::ToHex(p, 2048), ref::ToHex(Padded(kExample, 2048)));
        EXPECT_EQ(ref::ToHex(p + 2048, 64), ref::ToHex(spare));
        // A socket without bad blocks still gets a table page, with a count of 0 and no pairs.
        const uint8_t* empty = Page(s, h, block, 0, 1);
        EXPECT_EQ(ref::ToHex(empty, 2048), ref::ToHex(Padded(ref::Hex("81 7E 00 00"), 2048)));
        EXPECT_EQ(ref::ToHex(empty + 2048 + 6, 3), "FF FF FF");
        // The table blocks' other pages are the image's.
        EXPECT_EQ(ref::ToHex(Page(s, h, block, 1, 0), 8), ref::ToHex(tablestest::PatternPage(h.Geo(), block, 1).data(), 8));
    }
}

TEST(Hyundai, NineteenUserBadBlocksAreServedTheTwentiethFailsTheSocket) {
    for (uint32_t count : {19u, 20u}) {
        host::HostConfig cfg;
        // With the stop answer a failed socket makes PowerUp return 1.
        cfg.miscompare.kind = host::MisCompareConfig::kStop;
        SchemeHarness h(bbmtest::ThisDevice(), cfg, kSel);
        auto& s = static_cast<BBMgrHYUNDAI&>(h.Build());
        BadList bad;
        // Mask 0x4 puts the blocks on socket 2: 100 to 118 in the first round, and 119 as well in
        // the second.
        for (uint32_t b = 100; b < 100 + count; ++b) bad.push_back({b, 0x4});
        EXPECT_EQ(h.PowerUp(bad), count == 20 ? 1 : 0);
        // The replacements run from 1021 down to 1003 for block 118. The last reserve block, 1002,
        // is not handed out although Capacity is 20.
        for (uint32_t i = 0; i < 19; ++i) EXPECT_EQ(h.Translate(100 + i)[2], 1021 - i) << i;
        if (count == 20) {
            EXPECT_TRUE(tablestest::Logged(h, "Not enough reserved blocks for bad block 119 on Skt2"));
            // The failure costs only block 119 its place; the nineteen before it keep theirs.
            EXPECT_EQ(h.Translate(119)[2], NO_BLOCK);
            ASSERT_EQ(h.Reports().size(), 1u);
            EXPECT_EQ(h.Reports()[0].mask, 0x4);
        } else {
            EXPECT_TRUE(h.Reports().empty());
        }
        // The page is still built: the unserved block's pair names 0.
        h.LoadPatternImage();
        const uint8_t* p = Page(s, h, 1022, 0, 2);
        EXPECT_EQ(p[2], 19);  // reserve blocks consumed
        // Pair 18 starts at 4 + 4 * 18 = 76 and reads block 118 (0x76) and replacement 1003
        // (0x3EB), both low byte first.
        EXPECT_EQ(ref::ToHex(p + 4 + 4 * 18, 4), "76 00 EB 03");
        if (count == 20) {
            EXPECT_EQ(ref::ToHex(p + 4 + 4 * 19, 4), "77 00 00 00");
        }
    }
}

TEST(Hyundai, TwoThousandBlocksPutTheTablesAt2046And2047) {
    Geometry g;
    g.dev_blocks = g.img_blocks = 2048;
    g.pages_per_blk = 4;
    // Asks for more than the scheme allows: BlkBadMax comes out as 40, that is 20 for each 1024
    // blocks.
    g.blk_bad_max = 60;
    host::HostConfig cfg;
    cfg.miscompare.kind = host::MisCompareConfig::kStop;
    SchemeHarness h(g, cfg, kSel);
    auto& s = static_cast<BBMgrHYUNDAI&>(h.Build());
    // R = D - 20 (D / 1024) - 2 as the layout defines it.
    EXPECT_EQ(s.RbaStart(), 2006u);
    EXPECT_EQ(s.Capacity(), 40u);
    EXPECT_EQ(s.BlkBadMax(), 40u);
    // A bad table block fails its socket; a stop answer makes the result 1,
    // and the map is still completed.
    EXPECT_EQ(h.PowerUp({{5, 0x3}, {2047, 0x2}}), 1);
    EXPECT_TRUE(tablestest::Logged(h, "Not enough blocks for bad block table area 2047 on DUT3 \n"));
    // Only block 2047 on socket 1 (DUT3 in the log) loses its place. Its other table block is not
    // needed for block 5, which still gets 2045, D - 3, on both sockets.
    EXPECT_EQ(h.Translate(2046)[0], 2046u);
    EXPECT_EQ(h.Translate(2047)[0], 2047u);
    EXPECT_EQ(h.Translate(2047)[1], NO_BLOCK);
    EXPECT_EQ(h.Translate(5)[0], 2045u);
    EXPECT_EQ(h.Translate(5)[1], 2045u);
}

TEST(Hyundai, TableBlocksAreTheLastTwoOnAnyDevice) {
    Geometry g;
    g.dev_blocks = g.img_blocks = 1536;
    g.pages_per_blk = 4;
    SchemeHarness h(g, kSel);
    h.Build();
    // 1536 / 1024 is 1 in whole numbers, so the reserve has 20 blocks, and the tables are the last
    // two blocks of the device.
    EXPECT_TRUE(h.Host().selection().selected(1, 1534));
    EXPECT_TRUE(h.Host().selection().selected(1, 1535));
    // 1022 is a table block on a 1024-block device but an ordinary user block here, so it must be
    // replaced like any other.
    ASSERT_EQ(h.PowerUp({{1022, 0x1}}), 0);
    EXPECT_EQ(h.Translate(1534)[0], 1534u);
    EXPECT_EQ(h.Translate(1535)[0], 1535u);
    EXPECT_EQ(h.Translate(1022)[0], 1533u);  // R = 1536 - 20 - 2 = 1514, replacements from 1533 down
}

TEST(Hyundai, Refusals) {
    struct Case {
        Geometry g;
        const char* text;
    };
    // Each geometry changes one value from the defaults, so that a single check can refuse it.
    Geometry small_spare;
    small_spare.spare_size = 32;
    Geometry big_image;
    // One block more than the device has.
    big_image.img_blocks = 1025;
    for (const Case& c : {Case{small_spare, "Spare area too small for this bad block scheme"},
                          Case{big_image, "Image blks exceed device blks"}}) {
        SchemeHarness h(c.g, kSel);
        const auto e = Raised([&] { h.Build(); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, c.text);
    }
}

TEST(Hyundai, SecondInitializeKeepsItsBuffers) {
    // The last list holds two replaced blocks and 1022, which is a table block.
    owntables::ExpectSecondInitializeKeeps(bbmtest::ThisDevice(), kSel, {{5, 0x1}, {9, 0x3}}, {5, 9, 1022});
}

}  // namespace
