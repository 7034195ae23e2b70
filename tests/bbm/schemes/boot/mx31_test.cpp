// Skip_MX31: the boot area's first eight pages rewritten per socket into the
// four highest good blocks, with the gap below the boot area left out.
#include <gtest/gtest.h>

#include "bbm/schemes/boot/BBMgr_Skip_MX31.h"
#include "bbm/tables/SectorLayout528.h"
#include "tests/bbm/schemes/boot/boot_util.h"

namespace {

using namespace boottest;
using bbm::SectorLayout528;
using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;

uint64_t EntryA(uint32_t j) { return SectorLayout528::MainOffset(96 + 48 * j + 4); }
// The word four bytes after EntryA, holding the block number that the scheme translates for each
// socket unless the entry is unused.
uint64_t EntryB(uint32_t j) { return SectorLayout528::MainOffset(96 + 48 * j + 8); }

// Eight pages per block means that a boot block consists of rewritten pages only. With 64 blocks
// and 8 allowed bad ones, the boot area is 60 to 63 and the gap below it 52 to 59.
Geometry Small() {
    Geometry g;
    g.dev_blocks = 64;
    g.img_blocks = 64;
    g.pages_per_blk = 8;
    g.blk_bad_max = 8;
    return g;
}

// The boot block: random bytes, the signature, entries with B = 13, 63,
// an unused one, 0, and the rest unused.
void WriteBoot(SchemeHarness& h, uint32_t block) {
    for (uint32_t p = 0; p < 8; ++p) WriteImage(h, block, p, 0, ref::Random(2112, 100 + p));
    // Has to follow the random fill, which would otherwise overwrite the signature checked at
    // initialize.
    WriteImage(h, block, 0, 0, Bytes{0xB1, 0xB1, 0x0D, 0x40});
    // A value that is no block number, so a copy that kept the image's word at 52 would be
    // noticed.
    WriteLe32(h, block, 0, 52, 0xAAAAAAAA);
    const uint32_t a[4] = {1, 2, 255, 3};
    // 57 lies in the gap and would be refused in a used entry. Its first word is 255, so it has to
    // be accepted and kept as it is.
    const uint32_t b[4] = {13, 63, 57, 0};
    for (uint32_t j = 0; j < 16; ++j) {
        WriteLe32(h, block, 0, EntryA(j), j < 4 ? a[j] : 255);
        WriteLe32(h, block, 0, EntryB(j), j < 4 ? b[j] : 0xEEEEEEEE);
    }
}

class Mx31Small : public ::testing::Test {
protected:
    // The boot block is written before any test calls Build, because the scheme reads and checks
    // it while initializing.
    Mx31Small() : h(Small(), Select(134)) { WriteBoot(h, 60); }
    SchemeHarness h;
};

TEST_F(Mx31Small, SelectsTheSkipAreaAndTheBootAreaButNotTheGap) {
    h.Build();
    const auto& sel = h.Host().selection();
    for (uint32_t b = 0; b < 64; ++b) EXPECT_EQ(sel.selected(1, b), b < 52 || b >= 60) << b;
    EXPECT_EQ(sel.commits(), 1u);
    // Both counts run to the end of the device. The gap is left out by the selection and not by a
    // shorter count.
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 64u);
    EXPECT_EQ(h.Scheme()->NumBlocksReadGet(), 64u);
}

TEST_F(Mx31Small, TheEdgeCaseSocket) {
    h.Build();
    ASSERT_EQ(h.PowerUp({{5, 0x1}, {33, 0x1}, {61, 0x1}, {63, 0x1}, {2, 0x2}}), 0);
    // Socket 0 has 61 and 63 bad, so its four highest good blocks are 62, 60, 59 and 58. They are
    // filled in ascending order: logical 60 takes 58 and logical 63 takes 62.
    EXPECT_EQ(h.Translate(60), (Phys{58, 60, 60, 60}));
    EXPECT_EQ(h.Translate(61), (Phys{59, 61, 61, 61}));
    EXPECT_EQ(h.Translate(62), (Phys{60, 62, 62, 62}));
    EXPECT_EQ(h.Translate(63), (Phys{62, 63, 63, 63}));
    // The last block of the skip area: socket 0 passes 5 and 33 and reaches 53, socket 1 passes
    // only 2 and reaches 52.
    EXPECT_EQ(h.Translate(51), (Phys{53, 52, 51, 51}));
    for (uint32_t lb = 56; lb < 60; ++lb) EXPECT_EQ(h.Translate(lb), (Phys{NO_BLOCK, NO_BLOCK, NO_BLOCK, NO_BLOCK}));

    const auto* mx = dynamic_cast<BBMgr_Skip_MX31*>(h.Scheme());
    ASSERT_NE(mx, nullptr);
    const Bytes image = ImagePage(h, 60, 0);
    // 0x4200 is 16896, eight pages of 2112 bytes.
    const Bytes c0(mx->SocketCopy(0), mx->SocketCopy(0) + 0x4200);
    EXPECT_EQ(Le32(c0, 52), 54u);  // logical 52 by the skip walk
    EXPECT_EQ(Le32(c0, 68), 4u);
    EXPECT_EQ(Le32(c0, EntryB(0)), 14u);
    // 63 is in the boot area, so it follows the boot blocks down to 62 and not the walk upwards,
    // which would leave the device.
    EXPECT_EQ(Le32(c0, EntryB(1)), 62u);
    EXPECT_EQ(Le32(c0, EntryB(2)), 57u);  // A = 255: kept
    EXPECT_EQ(Le32(c0, EntryB(3)), 0u);
    // The unused entries keep the image's filler, so the loop over the sixteen entries must not
    // touch them.
    EXPECT_EQ(Le32(c0, EntryB(4)), 0xEEEEEEEEu);
    const Bytes c1(mx->SocketCopy(1), mx->SocketCopy(1) + 0x4200);
    EXPECT_EQ(Le32(c1, 52), 53u);
    EXPECT_EQ(Le32(c1, 68), 1u);
    EXPECT_EQ(Le32(c1, EntryB(0)), 14u);
    EXPECT_EQ(Le32(c1, EntryB(1)), 63u);
    EXPECT_EQ(Le32(c1, EntryB(3)), 0u);
    const Bytes c2(mx->SocketCopy(2), mx->SocketCopy(2) + 0x4200);
    EXPECT_EQ(Le32(c2, 52), 52u);
    EXPECT_EQ(Le32(c2, 68), 0u);
}

TEST_F(Mx31Small, CodesOfTheFirstThreePagesOnly) {
    h.Build();
    ASSERT_EQ(h.PowerUp({{5, 0x1}}), 0);
    for (uint32_t page = 0; page < 8; ++page) {
        const Bytes image = ImagePage(h, 60, page);
        const PageData d = GetPage(h, 60, page);
        ASSERT_EQ(d.mode, BadBlockMgr::DATA_MODE_SET);
        for (int s = 0; s < 4; ++s) {
            const Bytes& p = d.bytes[s];
            for (uint32_t u = 0; u < 4; ++u) {
                const uint8_t* unit = p.data() + 528 * u;
                // The image pages are random, so their own code bytes would not match computed
                // ones. That separates pages 0 to 2, which get new codes, from pages 3 to 7, which
                // must keep the image's.
                if (page < 3) {
                    EXPECT_EQ(ToHexOf(Slice(p, 528 * u + 518, 3)), ToHexOf(Nfc24Bytes(unit))) << page << u;
                    EXPECT_EQ(ToHexOf(Slice(p, 528 * u + 521, 2)), ToHexOf(Nfc3Bytes(unit + 512))) << page << u;
                } else {
                    EXPECT_EQ(Slice(p, 528 * u + 518, 5), Slice(image, 528 * u + 518, 5)) << page << u;
                }
            }
            if (page > 0) {
                // Apart from the codes, later pages are the image's.
                for (size_t i = 0; i < p.size(); ++i) {
                    const size_t in_unit = i % 528;
                    // Bytes 518 to 522 of a unit are the codes already compared above: three for
                    // the main bytes and two for the spare.
                    if (page < 3 && in_unit >= 518 && in_unit < 523) continue;
                    ASSERT_EQ(p[i], image[i]) << page << " " << i;
                }
            }
        }
        // The same pages for all four boot blocks.
        for (uint32_t b = 61; b < 64; ++b) EXPECT_EQ(GetPage(h, b, page).ptr, d.ptr);
    }
    const PageData later = GetPage(h, 60, 7);
    EXPECT_EQ(later.mode, BadBlockMgr::DATA_MODE_SET);
    Geometry g = Small();
    // A ninth page is the first one after the rewritten area, and it has to come from the image
    // even in a boot block.
    g.pages_per_blk = 9;
    SchemeHarness h9(g, Select(134));
    WriteBoot(h9, 60);
    h9.Build();
    ASSERT_EQ(h9.PowerUp({}), 0);
    const PageData p8 = GetPage(h9, 60, 8);
    EXPECT_EQ(p8.mode, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_EQ(p8.ptr[0], ImagePtr(h9, 60, 8));
}

TEST_F(Mx31Small, EveryScanStartsFromTheImagesPages) {
    h.Build();
    ASSERT_EQ(h.PowerUp({{5, 0x1}}), 0);
    ASSERT_EQ(h.PowerUp({{7, 0x1}, {8, 0x1}}), 0);
    const auto* mx = dynamic_cast<BBMgr_Skip_MX31*>(h.Scheme());
    const Bytes c0(mx->SocketCopy(0), mx->SocketCopy(0) + 0x4200);
    // Both ways of carrying over the first scan would give 16: walking 13 over 5, 7 and 8, or
    // walking the already rewritten 14 over 7 and 8.
    EXPECT_EQ(Le32(c0, EntryB(0)), 15u);  // 13 walked over 7 and 8, not over 5 as well
    EXPECT_EQ(Le32(c0, 68), 2u);
}

TEST_F(Mx31Small, MarkOffsetSettingAndReleasedMaps) {
    SchemeHarness h1(bbmtest::ThisDevice(), Select(134) + "Bad Block Marker Offset=1\n");
    // The setting is checked in the constructor, so no image or full build is needed here.
    h1.ConstructOnly();
    // A setting of 1 means byte 48 of the spare area. The second geometry has only 16 spare bytes,
    // so the same setting is refused there.
    EXPECT_EQ(h1.Scheme()->GetBadBlockMarkOffset(), 48u);
    Geometry g = Small();
    g.page_size = 512;
    g.spare_size = 16;
    SchemeHarness h2(g, Select(134) + "Bad Block Marker Offset=1\n");
    const auto e = Raised([&] { h2.ConstructOnly(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Invalid setting for \"BB Marker Offset\"");

    h.Build();
    h.Destroy();
    EXPECT_EQ(h.Host().memory().live_bytes(), 0u);
}

// One word patched into an otherwise good boot block, and the error expected from it. A null text
// means that the error must carry none, which is not the same as an empty one.
struct Mx31Bad {
    const char* what;
    uint64_t offset;
    uint32_t value;
    uint32_t code;
    const char* text;  // null: no text
};
// code 0: accepted.
class Mx31Refusal : public ::testing::TestWithParam<Mx31Bad> {};

TEST_P(Mx31Refusal, CheckedAtInitialize) {
    const Mx31Bad& c = GetParam();
    SchemeHarness h(Small(), Select(134));
    WriteBoot(h, 60);
    // Written after the good boot block, so the patched word is the only difference from an image
    // that is accepted.
    WriteLe32(h, 60, 0, c.offset, c.value);
    const auto e = Raised([&] { h.Build(); });
    if (c.code == 0) {
        EXPECT_FALSE(e) << c.what;
        return;
    }
    ASSERT_TRUE(e) << c.what;
    EXPECT_EQ(e->code, c.code) << c.what;
    EXPECT_EQ(e->has_text, c.text != nullptr) << c.what;
    if (c.text != nullptr) {
        EXPECT_EQ(e->text, c.text) << c.what;
    }
}
// The signature value is stored low byte first as B0 B1 0D 40, wrong in its first byte only. 64 is
// the first number past the device and 52 the first block of the gap. Entry 5 has 255 in its first
// word, so even all ones must pass.
INSTANTIATE_TEST_SUITE_P(
    Image, Mx31Refusal,
    ::testing::Values(Mx31Bad{"signature", 0, 0x400DB1B0u, 40, nullptr},
                      Mx31Bad{"B beyond the device", EntryB(0), 64, 40, "Block number 64 in boot structure exceeds device"},
                      Mx31Bad{"B in the gap", EntryB(1), 52, 40, "Block number 52 in boot structure exceeds device"},
                      Mx31Bad{"unused entry not examined", EntryB(5), 0xFFFFFFFFu, 0, nullptr}),
    [](const ::testing::TestParamInfo<Mx31Bad>& i) { return ref::RowName(i.index, i.param.what); });

TEST(Mx31Setup, WorkSpaceImageAndGeometryAreChecked) {
    // One byte less than five areas of eight pages, 84479 bytes.
    SchemeHarness small_ws(Small(), Config(5 * 0x4200 - 1), Select(134));
    WriteBoot(small_ws, 60);
    auto e = Raised([&] { small_ws.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 545u);
    EXPECT_EQ(e->text, "Work Space not large enough, check Database !!!");

    Geometry g = Small();
    // The image covers blocks 0 to 59, so the first boot block is the first one it lacks.
    g.img_blocks = 60;  // the image ends before the boot area
    SchemeHarness short_img(g, Select(134));
    e = Raised([&] { short_img.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 40u);
    EXPECT_EQ(e->text, "Image does not hold block 60");

    Geometry p4 = Small();
    // Four pages cannot hold the eight pages of the boot area. The refusal names the geometry
    // although no boot block was written, so this check comes before the one on the signature.
    p4.pages_per_blk = 4;
    SchemeHarness few_pages(p4, Select(134));
    e = Raised([&] { few_pages.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Not supported NAND GEOMETRY ");
}

}  // namespace
