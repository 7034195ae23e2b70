// Skip_MX51 on its own geometry (4096 + 224-byte pages), and its refusal on
// this device.
#include <gtest/gtest.h>

#include "bbm/schemes/boot/BBMgr_Skip_MX51.h"
#include "bbm/tables/SectorLayout528.h"
#include "tests/bbm/schemes/boot/boot_util.h"

namespace {

using namespace boottest;
using bbm::SectorLayout538;
using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;

// The first word of entry j; 255 marks the entry as unused. The sum counts main bytes, and the
// layout turns it into an offset in a page made of 538-byte units.
uint64_t EntryA(uint32_t j) { return SectorLayout538::MainOffset(96 + 48 * j + 4); }
uint64_t EntryB(uint32_t j) { return SectorLayout538::MainOffset(96 + 48 * j + 8); }

// A page is 4320 bytes: eight units of 538 and 16 bytes after them. Four such pages make the 17280
// bytes of one socket's boot copy. The gap is again 52 to 59.
Geometry Mx51Geometry() {
    Geometry g;
    g.dev_blocks = 64;
    g.img_blocks = 64;
    g.pages_per_blk = 4;
    g.blk_bad_max = 8;
    g.page_size = 4096;
    g.spare_size = 224;
    return g;
}

// The boot block with the edge case's entries B = 3, 13, 23 (unused), 33,
// 43, 50, 0, ...; the BADT page in page 0 of block 50.
void WriteImageFor(SchemeHarness& h, const char* badt = "BADT") {
    for (uint32_t p = 0; p < 4; ++p) WriteImage(h, 60, p, 0, ref::Random(4320, 200 + p));
    WriteImage(h, 60, 0, 0, Bytes{0xB1, 0xB1, 0x0D, 0x40});
    const uint32_t b[7] = {3, 13, 23, 33, 43, 50, 0};
    for (uint32_t j = 0; j < 16; ++j) {
        // Entry 2 is unused but still holds 23, to show that its number is kept. Entry 6 is used
        // and holds 0, to show that block 0 is translated like the others.
        WriteLe32(h, 60, 0, EntryA(j), j == 2 || j >= 7 ? 255 : 1);
        WriteLe32(h, 60, 0, EntryB(j), j < 7 ? b[j] : 0);
    }
    WriteImage(h, 50, 0, 0, ref::Random(4320, 250));
    // Replaces the first four random bytes. A test can pass another four-character signature to
    // get an image with a wrong one.
    WriteImage(h, 50, 0, 0, Bytes(badt, badt + 4));
}

class Mx51 : public ::testing::Test {
protected:
    Mx51() : h(Mx51Geometry(), Config(), Select(177)) {}
    // The image must be complete before Build, which checks the signature and the entries in it.
    void Start() {
        WriteImageFor(h);
        h.Build();
    }
    const BBMgr_Skip_MX51& Scheme() { return *dynamic_cast<BBMgr_Skip_MX51*>(h.Scheme()); }
    SchemeHarness h;
};

TEST(Mx51OnThisDevice, RefusedWithItsOwnText) {
    SchemeHarness h(bbmtest::ThisDevice(), Select(177));
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 40u);
    EXPECT_EQ(e->text, "BBM Skip_MX51 only support device with 4096 + 224 bytes page size.");
    EXPECT_TRUE(LogHas(h, "BBM Skip_MX51 only support device with 4096 + 224 bytes page size."));
    // The constructor already refuses these, before the page size is looked at. With 48 bytes per
    // step, 2 and 3 would mean bytes 96 and 144, beyond a 64-byte spare area.
    for (const char* v : {"0", "2", "3"}) {
        SchemeHarness hv(bbmtest::ThisDevice(), Select(177) + "Bad Block Marker Offset=" + v + "\n");
        const auto ev = Raised([&] { hv.ConstructOnly(); });
        ASSERT_TRUE(ev) << v;
        EXPECT_EQ(ev->code, 553u);
        EXPECT_EQ(ev->text, "Invalid setting for \"BB Marker Offset\"");
    }
}

TEST(Mx51Selection, GapOffFromItsFirstBlockBootAreaOnRestAsTheUserChose) {
    host::HostConfig cfg = Config();
    cfg.blocks = std::vector<host::BlockRange>{{0, 9}, {11, 59}};  // 10 and 60..63 left out by the user
    SchemeHarness h(Mx51Geometry(), cfg, Select(177));
    WriteImageFor(h);
    h.Build();
    const auto& sel = h.Host().selection();
    // The boot area comes on although the user left it out, and the gap goes off although the user
    // chose it. Elsewhere the user's choice stands, so 10 remains off.
    for (uint32_t b = 0; b < 64; ++b) EXPECT_EQ(sel.selected(1, b), b != 10 && (b < 52 || b >= 60)) << b;
    EXPECT_EQ(sel.commits(), 1u);
}

TEST_F(Mx51, BootCopiesRewrittenPerSocket) {
    Start();
    // The number held by entry 5 of the boot block. It is a logical block, which each socket
    // translates for itself.
    EXPECT_EQ(Scheme().BadtBlock(), 50u);
    ASSERT_EQ(h.PowerUp({{5, 0x1}, {33, 0x1}, {61, 0x1}, {63, 0x1}, {0, 0x2}, {1, 0x2}}), 0);
    EXPECT_EQ(h.Translate(60), (Phys{58, 60, 60, 60}));
    EXPECT_EQ(h.Translate(63), (Phys{62, 63, 63, 63}));
    EXPECT_EQ(h.Translate(56), (Phys{NO_BLOCK, NO_BLOCK, NO_BLOCK, NO_BLOCK}));
    // Socket 0 passes bad 5 from 13 on and also bad 33 from 33 on: 3 stays, 13 becomes 14, 33
    // becomes 35 and 50 becomes 52.
    const uint32_t want0[7] = {3, 14, 23, 35, 45, 52, 0};
    // Blocks 0 and 1 are bad, so each used entry moves up by two, block 0 included. The unused 23
    // stays.
    const uint32_t want1[7] = {5, 15, 23, 35, 45, 52, 2};
    const uint32_t want2[7] = {3, 13, 23, 33, 43, 50, 0};
    for (int s = 0; s < 3; ++s) {
        const Bytes c(Scheme().SocketCopy(s), Scheme().SocketCopy(s) + 17280);
        EXPECT_EQ(ToHexOf(Slice(c, 40, 4)), "02 00 00 CB");
        // Logical 52, the first block of the gap, by the same walk: two bad blocks lie below it on
        // socket 0 and on socket 1, and none on socket 2.
        EXPECT_EQ(Le32(c, 52), s == 0 ? 54u : s == 1 ? 54u : 52u);
        EXPECT_EQ(Le32(c, 56), 1u);
        EXPECT_EQ(Le32(c, 60), 1u);
        EXPECT_EQ(Le32(c, 68), s == 0 ? 4u : s == 1 ? 2u : 0u);
        for (uint32_t j = 0; j < 7; ++j) {
            const uint32_t want = s == 0 ? want0[j] : s == 1 ? want1[j] : want2[j];
            EXPECT_EQ(Le32(c, EntryB(j)), want) << s << " " << j;
        }
        for (uint32_t u = 0; u < 8; ++u) {
            const Bytes code = Slice(c, 538 * u + 524, 14);
            // The last entry ends before main byte 1024, so the rewritten fields all lie in the
            // first two units. Only their codes are new; the other six units keep the image's
            // random ones.
            if (u < 2) {
                EXPECT_EQ(ToHexOf(code), ToHexOf(ImxWordsRef(c.data() + 538 * u, 524, 8, 14))) << s << u;
            } else {
                EXPECT_EQ(code, Slice(ImagePage(h, 60, 0), 538 * u + 524, 14)) << s << u;
            }
        }
    }
    const PageData d = GetPage(h, 62, 3);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_SET);
    // Pages of a copy lie one after the other, so page 3 starts at 12960. Logical 62 is served
    // from the same copy as the other boot blocks.
    EXPECT_EQ(d.ptr[1], Scheme().SocketCopy(1) + 3 * 4320);
}

TEST_F(Mx51, BadtPageListsEachSocketsBlocks) {
    Start();
    ASSERT_EQ(h.PowerUp({{5, 0x1}, {33, 0x1}, {61, 0x1}, {63, 0x1}, {7, 0x4}}), 0);
    const Bytes image = ImagePage(h, 50, 0);
    const PageData d = GetPage(h, 50, 0);
    ASSERT_EQ(d.mode, BadBlockMgr::DATA_MODE_SET);
    const Bytes& p0 = d.bytes[0];
    // The signature, the count 4, then the blocks 5, 33, 61 and 63 as little-endian words in
    // ascending order. The list includes bad blocks of the boot area.
    EXPECT_EQ(ToHexOf(Slice(p0, 0, 24)), "42 41 44 54 04 00 00 00 05 00 00 00 21 00 00 00 3D 00 00 00 3F 00 00 00");
    // The 24 bytes written fall in the first unit, so that is the only one with a new code. The
    // two checks below make sure that the rest is still the image's.
    EXPECT_EQ(ToHexOf(Slice(p0, 524, 14)), ToHexOf(ImxWordsRef(p0.data(), 524, 8, 14)));
    EXPECT_EQ(Slice(p0, 24, 500), Slice(image, 24, 500));
    EXPECT_EQ(Slice(p0, 538, 4320 - 538), Slice(image, 538, 4320 - 538));
    EXPECT_EQ(d.bytes[1], image);  // no bad blocks: the image's page
    EXPECT_EQ(ToHexOf(Slice(d.bytes[2], 4, 8)), "01 00 00 00 07 00 00 00");
    // Only page 0 of this block carries a list, so page 1 is shared by the sockets.
    const PageData other = GetPage(h, 50, 1);
    EXPECT_EQ(other.mode, BadBlockMgr::DATA_MODE_GANG);
}

// The signature check runs after the scan, where the host's answer counts;
// the page service never reports.
class Mx51Signature : public ::testing::TestWithParam<bool> {};

TEST_P(Mx51Signature, WrongBadtSignatureReportsEachSocketWithBadBlocks) {
    const bool stop = GetParam();
    host::HostConfig cfg = Config();
    // With the stop answer the scan itself has to return 1; otherwise it reports the sockets and
    // still returns 0.
    if (stop) cfg.miscompare.kind = host::MisCompareConfig::kStop;
    SchemeHarness h(Mx51Geometry(), cfg, Select(177));
    WriteImageFor(h, "BADX");
    h.Build();
    h.ClearLog();
    EXPECT_EQ(h.PowerUp({{5, 0x1}, {9, 0x4}}), stop ? 1 : 0);
    // Messages number the sockets backwards: DUT 0 is SKT4 and DUT 2 is SKT2. DUT 1, which is
    // SKT3, has no bad blocks and is therefore not reported.
    EXPECT_TRUE(LogHas(h, "BBT Signature is not correct in SKT4"));
    EXPECT_EQ(LogHas(h, "BBT Signature is not correct in SKT2"), true);
    EXPECT_FALSE(LogHas(h, "BBT Signature is not correct in SKT3"));
    ASSERT_EQ(h.Reports().size(), 2u);
    EXPECT_EQ(h.Reports()[0].op, 6u);
    EXPECT_EQ(h.Reports()[0].mask, 0x1);
    EXPECT_EQ(h.Reports()[0].data, 1u);
    EXPECT_EQ(h.Reports()[1].mask, 0x4);
    const PageData d = GetPage(h, 50, 0);
    // With a wrong signature no list is written, so even the two sockets with bad blocks get the
    // image's page.
    for (int s = 0; s < 4; ++s) EXPECT_EQ(d.bytes[s], ImagePage(h, 50, 0)) << s;
    // Still the two reports from the scan, so asking for the page added none.
    EXPECT_EQ(h.Reports().size(), 2u);
}
INSTANTIATE_TEST_SUITE_P(HostAnswer, Mx51Signature, ::testing::Bool());

TEST(Mx51Descriptor, PositionsAndTheirLimit) {
    SchemeHarness h(Mx51Geometry(), Config(),
                    Select(177) + "Bad Block Marker Offset=2\nSpecial BB Mark Valid=1\n");
    WriteImageFor(h);
    BadBlockMgr& s = h.Build();
    // Two steps of 48 bytes, which fits in the 224 spare bytes. The 199 used further down would be
    // byte 9552 and has to be refused.
    EXPECT_EQ(h.MarkOffset(), 96u);
    const uint16_t* d = s.GetSpecialBBmark();
    EXPECT_EQ(d[0], 3);
    EXPECT_EQ(d[2], 3);
    EXPECT_EQ(d[5], 0);
    EXPECT_EQ(d[199], 15);
    SchemeHarness far(Mx51Geometry(), Config(),
                      Select(177) + "Bad Block Marker Offset=199\nSpecial BB Mark Valid=1\n");
    WriteImageFor(far);
    const auto e = Raised([&] { far.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Invalid setting for \"BB Marker Offset\"");
}

TEST(Mx51Setup, ImageAndWorkSpaceAreChecked) {
    // One byte short of five areas of 17280 bytes.
    SchemeHarness ws(Mx51Geometry(), Config(5 * 17280 - 1), Select(177));
    WriteImageFor(ws);
    auto e = Raised([&] { ws.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 545u);

    SchemeHarness sig(Mx51Geometry(), Config(), Select(177));
    WriteImageFor(sig);
    // Changes only the fourth signature byte, from 0x40 to 0x41, so all four bytes have to be
    // compared. The error carries no text here; the explanation is in the log.
    WriteImage(sig, 60, 0, 3, Bytes{0x41});
    e = Raised([&] { sig.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 40u);
    EXPECT_FALSE(e->has_text);
    EXPECT_TRUE(LogHas(sig, "Wrong DPS Signature in data file"));

    SchemeHarness gap(Mx51Geometry(), Config(), Select(177));
    WriteImageFor(gap);
    // Entry 4 is in use and 55 lies in the gap, so the number is refused although it is below the
    // device's 64 blocks.
    WriteLe32(gap, 60, 0, EntryB(4), 55);
    e = Raised([&] { gap.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 40u);
    EXPECT_EQ(e->text, "Block number 55 in boot structure exceeds device");

    SchemeHarness released(Mx51Geometry(), Config(), Select(177));
    WriteImageFor(released);
    released.Build();
    released.Destroy();
    EXPECT_EQ(released.Host().memory().live_bytes(), 0u);
}

}  // namespace
