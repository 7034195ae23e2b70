// Motorola NAND on the 64-block example: data blocks in place, replacements
// from the reserve, five table blocks in the five highest good blocks.
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/schemes/table_page/BBMgr_Motorola_NAND.h"
#include "tests/bbm/codes/code_reference.h"
#include "tests/bbm/schemes/table_page/TablesTestUtil.h"

namespace {

using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;
using namespace tablestest;

// Of 64 blocks 8 are reserve, which leaves 56 logical blocks: data in 0 to 50 and the tables in 51
// to 55. In 16-bit mode the sizes count words, so a page has 2112 bytes in both widths.
Geometry Example(uint8_t width = 8) {
    Geometry g;
    g.dev_blocks = 64;
    g.img_blocks = 64;
    g.pages_per_blk = 4;
    g.blk_bad_max = 8;
    g.data_width = width;
    if (width == 16) {
        g.page_size = 1024;
        g.spare_size = 32;
    }
    return g;
}

std::unique_ptr<SchemeHarness> Make(const Geometry& g, const std::string& extra = "", host::HostConfig cfg = {}) {
    auto h = std::make_unique<SchemeHarness>(g, cfg, Sel(174) + extra);
    h->Host().set_device(nullptr, g.dev_blocks);
    h->LoadPatternImage();
    return h;
}

TEST(Motorola, TheExampleDevice) {
    const Geometry g = Example();
    auto h = Make(g);
    BadBlockMgr& s = h->Build();
    EXPECT_EQ(s.NumBlocksProgGet(), 56u);
    // DUT 0 has bad blocks among the data, in the reserve and at the very top, so both searches
    // have to skip some. DUT 1 has none and serves as the clean case.
    const BadList bad = {{5, 0x1}, {7, 0x1}, {10, 0x4}, {50, 0x1}, {60, 0x1}, {62, 0x8}, {63, 0x1}};
    ASSERT_EQ(h->PowerUp(bad), 0);
    // Replacements and table blocks.
    EXPECT_EQ(h->Translate(5), (Phys{51, 5, 5, 5}));
    EXPECT_EQ(h->Translate(7), (Phys{52, 7, 7, 7}));
    EXPECT_EQ(h->Translate(10), (Phys{10, 10, 51, 10}));
    EXPECT_EQ(h->Translate(50), (Phys{53, 50, 50, 50}));
    // Table blocks are taken downwards from the top, past bad ones. DUT 0 skips 63 and 60 and so
    // uses 62, 61, 59, 58 and 57.
    EXPECT_EQ(h->Translate(51), (Phys{62, 63, 63, 63}));
    EXPECT_EQ(h->Translate(52), (Phys{61, 62, 62, 61}));
    EXPECT_EQ(h->Translate(53), (Phys{59, 61, 61, 60}));
    EXPECT_EQ(h->Translate(54), (Phys{58, 60, 60, 59}));
    EXPECT_EQ(h->Translate(55), (Phys{57, 59, 59, 58}));
    // The selection: table blocks on, the reserve erased and never programmed.
    const auto& calls = h->Host().selection().calls();
    std::vector<std::string> seen;
    for (const auto& c : calls) {
        seen.push_back(c.kind == host::Selection::Call::kCommit
                           ? "commit"
                           : std::to_string(c.group) + ":" + std::to_string(c.block) + (c.value ? "+" : "-"));
    }
    // Group 1 is the program selection and group 0 the erase selection. The comparison is on the
    // exact order, with the commit last.
    std::vector<std::string> want = {"1:51+", "1:52+", "1:53+", "1:54+", "1:55+"};
    for (uint32_t b = 56; b < 64; ++b) {
        want.push_back("0:" + std::to_string(b) + "+");
        want.push_back("1:" + std::to_string(b) + "-");
    }
    want.push_back("commit");
    EXPECT_EQ(seen, want);

    const ProgramRun run = RunProgram(*h, bad);
    EXPECT_TRUE(run.faults.empty()) << run.faults.front();
    // Data blocks in place with the image, a bad one on its replacement.
    EXPECT_EQ(*run.Page(0, 51, 2), PatternPage(g, 5, 2));
    EXPECT_EQ(*run.Page(0, 6, 0), PatternPage(g, 6, 0));
    // The last four spare bytes identify the table block; the order is that of logical blocks 51
    // to 55.
    const char* markers[5] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};
    const uint32_t dut0[5] = {62, 61, 59, 58, 57};
    for (int t = 0; t < 5; ++t) {
        const Bytes& p = *run.Page(0, dut0[t], 0);
        EXPECT_EQ(p[2048], 0xFF);
        EXPECT_EQ(p[2049], 0x00);
        EXPECT_EQ(std::string(p.begin() + 2108, p.end()), markers[t]);
        // Page 1 of every table block is the blank page.
        EXPECT_EQ(*run.Page(0, dut0[t], 1), Bytes(2112, 0xFF)) << t;
    }
    const Bytes& bbt = *run.Page(0, 62, 0);
    Bytes main(2048, 0xFF);
    // Two bits a block, lowest block in the lowest bits, cleared when bad. Byte 1 covers blocks 4
    // to 7, and clearing 5 and 7 gives 0x33.
    main[1] = 0x33;
    main[12] = 0xCF;
    // Blocks 60 and 63 are the outer pairs of this byte. Bad reserve blocks are listed here
    // although they get no replacement.
    main[15] = 0x3C;
    EXPECT_EQ(Bytes(bbt.begin(), bbt.begin() + 2048), main);
    // All cleared bits lie in the first 512 bytes, so only the first three-byte code is not zero.
    EXPECT_EQ(ref::ToHex(bbt.data() + 2048 + 40, 12), "01 01 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(ref::ToHex(bbt.data() + 2048, 2), "FF 00");
    // BBT0 and BBT1 carry the same table with their own markers.
    EXPECT_EQ(Bytes(run.Page(0, 59, 0)->begin(), run.Page(0, 59, 0)->begin() + 2108),
              Bytes(bbt.begin(), bbt.begin() + 2108));
    const Bytes& bbm = *run.Page(0, 58, 0);
    Bytes map(2048, 0xFF);
    // Two bytes a block, holding the replacement's index counted from block 51. Block 5 sits at
    // bytes 10 and 11 with index 0, block 7 at 14 with index 1 and block 50 at 100 with index 2.
    map[10] = 0x00;
    map[11] = 0x00;
    map[14] = 0x01;
    map[15] = 0x00;
    map[100] = 0x02;
    map[101] = 0x00;
    EXPECT_EQ(Bytes(bbm.begin(), bbm.begin() + 2048), map);
    uint8_t code[3];
    ECC_Hamming_3BYTE(map.data(), 1, code);
    EXPECT_EQ(ref::ToHex(bbm.data() + 2048 + 40, 3), ref::ToHex(code, 3));
    EXPECT_EQ(Bytes(run.Page(0, 57, 0)->begin(), run.Page(0, 57, 0)->begin() + 2108),
              Bytes(bbm.begin(), bbm.begin() + 2108));
    EXPECT_EQ(std::string(run.Page(0, 57, 0)->begin() + 2108, run.Page(0, 57, 0)->end()), "m1Bb");
    // A socket without bad blocks: tables of 0xFF, no map entry.
    const Bytes& clean = *run.Page(1, 63, 0);
    EXPECT_EQ(Bytes(clean.begin(), clean.begin() + 2048), Bytes(2048, 0xFF));
    EXPECT_EQ(Bytes(run.Page(1, 60, 0)->begin(), run.Page(1, 60, 0)->begin() + 2048), Bytes(2048, 0xFF));
    // DUT 2's one replacement is entry 0 of its map.
    EXPECT_EQ(ref::ToHex(run.Page(2, 60, 0)->data() + 20, 2), "00 00");
    EXPECT_EQ(h->PowerUp(bad), 0);
}

TEST(Motorola, SixteenBitWordsAndCodePairs) {
    const Geometry g = Example(16);
    auto h = Make(g);
    BadBlockMgr& s = h->Build();
    ASSERT_EQ(h->PowerUp({{5, 0x1}, {9, 0x1}}), 0);
    ImagePageInfo win = h->Window(0, g.img_blocks);
    BadBlockMgr::DATA_MODE_E mode;
    uint8_t* ptr[4];
    s.PageDataGet(51, 0, mode, ptr, win);  // NFI
    ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    // Words are stored high byte first. Block 5 clears bits 10 and 11 of the first word (F3FF),
    // block 9 bits 2 and 3 of the second (FFF3).
    EXPECT_EQ(ref::ToHex(ptr[0], 4), "F3 FF FF F3");
    uint8_t c[3], d[3];
    ECC_Hamming_3BYTE(ptr[0], 2, c);
    ECC_Hamming_3BYTE(ptr[0] + 512, 2, d);
    // The codes of two neighbouring 512-byte parts form the six bytes c0 c1 c2 d0 d1 d2, which are
    // then swapped in pairs like the other words.
    const uint8_t want[6] = {c[1], c[0], d[0], c[2], d[2], d[1]};
    EXPECT_EQ(ref::ToHex(ptr[0] + 2048 + 40, 6), ref::ToHex(want, 6));
    s.PageDataGet(54, 0, mode, ptr, win);  // BBM0: replacements 51, 52 as big-endian words
    EXPECT_EQ(ref::ToHex(ptr[0] + 10, 2), "00 00");
    EXPECT_EQ(ref::ToHex(ptr[0] + 18, 2), "00 01");
}

TEST(Motorola, MarkDescriptor) {
    {
        auto h = Make(Example());
        BadBlockMgr& s = h->Build();
        EXPECT_EQ(s.HasSpecialBBmark(), 1);
        const uint16_t* c = s.GetSpecialBBmark();
        // The descriptor is indexed by spare offset, as the cases below show by moving the entry
        // with the configured offset.
        EXPECT_EQ(c[0], 3);
        EXPECT_EQ(c[5], 0);
        EXPECT_EQ(c[63], 15);
    }
    {
        auto h = Make(Example(), "Special BB Mark Valid=1\nBad Block Marker Offset=7\n");
        const uint16_t* c = h->Build().GetSpecialBBmark();
        EXPECT_EQ(c[7], 3);
    }
    {
        auto h = Make(Example(16), "Special BB Mark Valid=1\nBad Block Marker Offset=2\nBad Block Mark Masks=2\n");
        const uint16_t* c = h->Build().GetSpecialBBmark();
        EXPECT_EQ(c[0], 5);
        EXPECT_EQ(c[2], 5);
    }
    {
        // Entry 63 already holds 15 in the default descriptor, and a marker offset of 63 is
        // refused.
        auto h = Make(Example(), "Special BB Mark Valid=1\nBad Block Marker Offset=63\n");
        const auto e = Raised([&] { h->Build(); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, "Invalid setting for \"BB Marker Offset\"");
    }
}

TEST(Motorola, RefusesImagesTheLayoutCannotHold) {
    struct Row {
        uint32_t img;
        const char* text;
    };
    // Size 65 exceeds the 64 device blocks. Size 13 less the 8 reserve blocks leaves 5, just the
    // tables and no data block.
    const Row rows[] = {{65, "Image blks exceed device blks"}, {13, "Image blks too few for the table blocks"}};
    for (const Row& r : rows) {
        Geometry g = Example();
        g.img_blocks = r.img;
        SchemeHarness h(g, Sel(174));
        const auto e = Raised([&] { h.Build(); });
        ASSERT_TRUE(e) << r.img;
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, r.text);
    }
    Geometry ok = Example();
    ok.img_blocks = 14;
    SchemeHarness h(ok, Sel(174));
    // The count stays at the image's 14, though only logical blocks 0 to 5 have a place.
    EXPECT_EQ(h.Build().NumBlocksProgGet(), 14u);
    // img - max logical blocks: data block 0, then the five table blocks.
    EXPECT_EQ(h.Translate(0)[0], 0u);
    // No PowerUp has run, so Build alone already gives the translation of a device without bad
    // blocks: 63 - 4 = 59.
    EXPECT_EQ(h.Translate(5)[0], 59u);  // BBM1, the fifth-highest good block
    EXPECT_EQ(h.Translate(6)[0], NO_BLOCK);
}

TEST(Motorola, MoreThanOneBlockOfMapIsRefused) {
    Geometry g = Example();
    // At two bytes a block the map of 8200 blocks takes 16400 bytes, while the four pages of a
    // block have 4 * 2048 = 8192 main bytes.
    g.dev_blocks = 8200;
    g.img_blocks = 64;
    SchemeHarness h(g, Sel(174));
    h.Build();
    // Build accepts this geometry; the refusal comes at power-up, even with no bad block listed.
    const auto e = Raised([&] { h.PowerUp({}); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->text, "BBM table is larger than one block");
}

}  // namespace
