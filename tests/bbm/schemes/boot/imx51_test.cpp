// Skip_iMX51_2Kpage: SMP partitions shape the selection; per socket the two
// table pages in page 0 of the last two logical blocks.
#include <gtest/gtest.h>

#include "bbm/schemes/boot/BBMgr_Skip_iMX51_2Kpage.h"
#include "tests/bbm/schemes/boot/boot_util.h"

namespace {

using namespace boottest;
using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;

constexpr uint32_t kB = 131072;  // 64 pages of 2048 bytes

// With at most 8 bad blocks out of 64, the skip area is logical 0 to 55; 62 and 63 are left for
// the tables and 56 to 61 have no place on the device.
Geometry Small() {
    Geometry g;
    g.dev_blocks = 64;
    g.img_blocks = 64;
    g.pages_per_blk = 64;
    g.blk_bad_max = 8;
    return g;
}

// The edge case's two partitions: 0 .. 10 B - 1 (length 6 B + 100) and
// 20 B .. 40 B - 1 (length 15 B).
std::string TwoPartitions() {
    // The odd 100 bytes in the first length make it need a seventh block, which tests rounding up.
    // The second length is an exact 15 blocks.
    return Select(197) + "SMP Partition Number=2\n" + "SMP Partition 1 Start=0\n" +
           "SMP Partition 1 End=" + std::to_string(10 * kB - 1) + "\n" +
           "SMP Partition 1 Length=" + std::to_string(6 * kB + 100) + "\n" +
           "SMP Partition 2 Start=" + std::to_string(20 * kB) + "\n" +
           "SMP Partition 2 End=" + std::to_string(40 * kB - 1) + "\n" +
           "SMP Partition 2 Length=" + std::to_string(15 * kB) + "\n";
}

const BBMgr_Skip_iMX51_2Kpage& Tables(SchemeHarness& h) {
    return *dynamic_cast<BBMgr_Skip_iMX51_2Kpage*>(h.Scheme());
}
// Copy 0 is the page served for logical 62 and copy 1 the one for logical 63. The bytes are copied
// out, so a result stays as it was when a later scan rebuilds the tables.
Bytes Table(SchemeHarness& h, int s, uint32_t copy) {
    const uint8_t* p = Tables(h).TablePage(s, copy);
    return Bytes(p, p + 2112);
}

TEST(IMx51Selection, PartitionsChooseTheProgrammedBlocks) {
    host::HostConfig cfg = Config();
    cfg.blocks = std::vector<host::BlockRange>{{0, 11}, {13, 63}};  // 12 left out by the user
    SchemeHarness h(Small(), cfg, TwoPartitions());
    h.Build();
    const auto& sel = h.Host().selection();
    for (uint32_t b = 0; b < 64; ++b) {
        // Blocks 0 to 6 hold the first length rounded up, and 7 to 9 are that partition's unused
        // tail. 10 to 19 lie between the partitions and follow the user, so 12 stays off. 20 to 34
        // hold the second length. 35 to 61 are off even though the user chose them, and the two
        // table blocks are on.
        const bool on = b <= 6 || (b >= 10 && b <= 19 && b != 12) || (b >= 20 && b <= 34) || b >= 62;
        EXPECT_EQ(sel.selected(1, b), on) << b;
    }
    // The whole change to the selection has to be committed in one go, not once per partition.
    EXPECT_EQ(sel.commits(), 1u);
}

TEST(IMx51Tables, EachSocketsBitsInBothPagesWithTheirCodes) {
    SchemeHarness h(Small(), Config(), TwoPartitions());
    h.Build();
    // An empty map before any scan.
    for (uint32_t c = 0; c < 2; ++c) {
        const Bytes t = Table(h, 0, c);
        EXPECT_EQ(Slice(t, 0, 512), Bytes(512, 0xFF));
        // Signature, the byte 01, three bytes of FF and eight code bytes. The codes are written
        // out here, so this check does not depend on ImxWordsRef, which the later ones use.
        EXPECT_EQ(ToHexOf(Slice(t, 512, 16)), c == 0 ? "31 74 62 42 01 FF FF FF 25 50 13 AD 3D 2D FF 4F"
                                                     : "42 62 74 30 01 FF FF FF 53 63 F5 8A C1 18 FF 8F");
        EXPECT_EQ(Slice(t, 528, 2112 - 528), Bytes(2112 - 528, 0xFF));
    }
    ASSERT_EQ(h.PowerUp({{4, 0x2}, {5, 0x5}, {7, 0x1}, {33, 0x1}, {61, 0x1}, {63, 0x9}}), 0);
    for (uint32_t c = 0; c < 2; ++c) {
        const Bytes t0 = Table(h, 0, c);
        // Byte 1 covers blocks 4 to 7. Bad 5 clears bits 2 and 3, bad 7 clears bits 6 and 7, and
        // 0x33 remains.
        EXPECT_EQ(t0[1], 0x33);
        EXPECT_EQ(t0[8], 0xF3);
        // Byte 15 covers blocks 60 to 63, where 61 and 63 are bad on socket 0. The table therefore
        // lists blocks in the table area as well as those in the skip area.
        EXPECT_EQ(t0[15], 0x33);
        EXPECT_EQ(Table(h, 1, c)[1], 0xFC);  // bad 4 on one socket,
        EXPECT_EQ(Table(h, 2, c)[1], 0xF3);  // 5 on another: only their own bits
        EXPECT_EQ(Table(h, 3, c)[15], 0x3F);
        for (int s = 0; s < 4; ++s) {
            const Bytes t = Table(h, s, c);
            EXPECT_EQ(ToHexOf(Slice(t, 520, 8)), ToHexOf(ImxWordsRef(t.data(), 520, 4, 8))) << s << c;
        }
    }
    // A second scan starts from an empty map.
    ASSERT_EQ(h.PowerUp({{6, 0x1}}), 0);
    // Only block 6 is clear in byte 1, giving 0xCF; with 5 and 7 left over from the first scan it
    // would be 0x03. Byte 8 is back to 0xFF because 33 is gone too.
    EXPECT_EQ(Table(h, 0, 1)[1], 0xCF);
    EXPECT_EQ(Table(h, 0, 1)[8], 0xFF);
}

TEST(IMx51Tables, TableBlocksOnTheTwoHighestGoodBlocksAndServedThere) {
    SchemeHarness h(Small(), Config(), TwoPartitions());
    h.Build();
    ASSERT_EQ(h.PowerUp({{63, 0x1}, {61, 0x2}, {62, 0x2}}), 0);
    EXPECT_EQ(h.Translate(63), (Phys{62, 63, 63, 63}));
    // Socket 1 has 61 and 62 bad, so its second highest good block is 60. Socket 0 lost 63 and
    // moves both tables down by one.
    EXPECT_EQ(h.Translate(62), (Phys{61, 60, 62, 62}));
    EXPECT_EQ(h.Translate(55), (Phys{55, 55, 55, 55}));
    EXPECT_EQ(h.Translate(56), (Phys{NO_BLOCK, NO_BLOCK, NO_BLOCK, NO_BLOCK}));
    const PageData mirror = GetPage(h, 62, 0);
    ASSERT_EQ(mirror.mode, BadBlockMgr::DATA_MODE_SET);
    EXPECT_EQ(ToHexOf(Slice(mirror.bytes[0], 512, 4)), "31 74 62 42");
    const PageData main = GetPage(h, 63, 0);
    EXPECT_EQ(ToHexOf(Slice(main.bytes[3], 512, 4)), "42 62 74 30");
    // Blocks 61 and 62 clear bits 2 to 5 of byte 15, so 0xFF becomes 0xC3.
    EXPECT_EQ(main.bytes[1][15], 0xC3);
    const PageData later = GetPage(h, 63, 1);
    // Only page 0 of a table block is the scheme's; from page 1 on, the sockets share the image's
    // page.
    EXPECT_EQ(later.mode, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_EQ(later.ptr[0], ImagePtr(h, 63, 1));
}

// A socket whose skip area would reach its lower table block is failed
// alone when a block that does not fit is selected.
TEST(IMx51Tables, SkipAreaStaysBelowTheTableBlocks) {
    // The length fills all 56 blocks of the skip area, so logical 54 and 55 are selected and the
    // shortage counts.
    SchemeHarness h(Small(), Config(),
                    Select(197) + "SMP Partition Number=1\nSMP Partition 1 Start=0\nSMP Partition 1 End=" +
                        std::to_string(56 * kB - 1) + "\nSMP Partition 1 Length=" + std::to_string(56 * kB) + "\n");
    h.Build();
    h.ClearLog();
    // DUT 0: eight bad blocks low down, so logical 55 would walk to 63.
    BadList bad;
    for (uint32_t b = 1; b <= 8; ++b) bad.push_back({b, 0x1});
    // Zero although socket 0 fails: the other three sockets can go on.
    EXPECT_EQ(h.PowerUp(bad), 0);
    EXPECT_EQ(h.Translate(54)[0], NO_BLOCK);
    EXPECT_EQ(h.Translate(55)[0], NO_BLOCK);
    // Eight bad blocks below it move logical 53 to 61, the last block under the tables. 54 would
    // land on 62, which holds the lower table, so it gets no block.
    EXPECT_EQ(h.Translate(53)[0], 61u);
    EXPECT_EQ(h.Translate(62)[0], 62u);
    EXPECT_EQ(h.Translate(63)[0], 63u);
    // The 58 are 56 selected blocks plus the two tables, while the socket has 64 - 8 = 56 good
    // ones. Sockets are numbered backwards in messages: DUT 0 is Skt4.
    EXPECT_TRUE(LogHas(h, "Not enough good blocks on Skt4, need:58 good blocks"));
    ASSERT_EQ(h.Reports().size(), 1u);
    EXPECT_EQ(h.Reports()[0].mask, 0x1);
}

struct Bad197 {
    const char* what;
    std::string settings;
    uint32_t code;
    const char* text;
};
class IMx51Refusal : public ::testing::TestWithParam<Bad197> {};

TEST_P(IMx51Refusal, RefusedAtInitialize) {
    SchemeHarness h(Small(), Config(), GetParam().settings);
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, GetParam().code);
    EXPECT_EQ(e->text, GetParam().text);
}

// One partition given in bytes, with an inclusive end. The 64-bit parameters let a case name
// addresses past the device without wrapping; extra carries further setting lines, each ending in
// a newline.
std::string One(uint64_t start, uint64_t end, uint64_t length, const std::string& extra = "") {
    return Select(197) + extra + "SMP Partition Number=1\nSMP Partition 1 Start=" + std::to_string(start) +
           "\nSMP Partition 1 End=" + std::to_string(end) + "\nSMP Partition 1 Length=" + std::to_string(length) +
           "\n";
}
// Partitions of two blocks, each with a length of one. Seventeen of them take only 34 of the 64
// blocks, so the count alone can be the reason for a refusal.
std::string Many(uint32_t n) {
    std::string s = Select(197) + "SMP Partition Number=" + std::to_string(n) + "\n";
    for (uint32_t i = 1; i <= n; ++i) {
        s += "SMP Partition " + std::to_string(i) + " Start=" + std::to_string((i - 1) * 2 * kB) + "\n";
        s += "SMP Partition " + std::to_string(i) + " End=" + std::to_string(i * 2 * kB - 1) + "\n";
        s += "SMP Partition " + std::to_string(i) + " Length=" + std::to_string(kB) + "\n";
    }
    return s;
}

// Each case breaks one rule, mostly at its edge. An end of 65 * kB - 1 falls in block 64, the
// first one past the device; a length of 4 * kB + 1 is one byte more than its partition holds;
// mark offset 64 is the first position after a 64-byte spare area.
INSTANTIATE_TEST_SUITE_P(
    Settings, IMx51Refusal,
    ::testing::Values(
        Bad197{"17 partitions", Many(17), 553, "Parameter out of range: SMP Partition Number"},
        Bad197{"no partition", Many(0), 553, "Parameter out of range: SMP Partition Number"},
        Bad197{"end block equal to the device", One(0, 65ull * kB - 1, kB), 553,
               "Partition End Address exceeds device size."},
        Bad197{"end of all ones", One(0, 0xFFFFFFFFull, kB), 553, "Partition End Address exceeds device size."},
        Bad197{"start after end", One(5 * kB, 3 * kB - 1, 0), 553, "Parameter out of range: SMP Partition 1 Start"},
        Bad197{"length over the size", One(0, 4 * kB - 1, 4 * kB + 1), 553,
               "Parameter out of range: SMP Partition 1 Length"},
        Bad197{"missing setting", Select(197) + "SMP Partition Number=1\nSMP Partition 1 Start=0\n", 553,
               "Missing parameter: SMP Partition 1 End"},
        Bad197{"mark offset at the spare size", One(0, 4 * kB - 1, kB, "Bad Block Marker Offset=64\n"), 553,
               "Invalid setting for \"BB Marker Offset\""}),
    [](const ::testing::TestParamInfo<Bad197>& i) { return ref::RowName(i.index, i.param.what); });

TEST(IMx51Geometry, OtherMainAreasAndLargeDevicesAreRefused) {
    Geometry g = Small();
    g.page_size = 4096;
    g.spare_size = 128;
    // The partition is four whole blocks in this geometry, so nothing but the page size is left to
    // refuse.
    SchemeHarness h(g, Config(), One(0, 4ull * 64 * 4096 - 1, 64 * 4096));
    auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 40u);
    EXPECT_EQ(e->text, "BBM Skip_iMX51_2Kpage only support device with 2048 bytes page size.");

    Geometry big = Small();
    // At two bits per block the 512 main bytes of a table unit describe 2048 blocks, and 4096
    // would need twice that. The small image and the two-page blocks only keep the test light.
    big.dev_blocks = 4096;
    big.img_blocks = 64;
    big.pages_per_blk = 2;
    SchemeHarness hb(big, Config(), One(0, 4ull * 4096 - 1, 4096));
    e = Raised([&] { hb.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Not supported NAND GEOMETRY ");

    // Offset 63 is the last byte of the spare area and has to be accepted, the counterpart of the
    // refused 64 above.
    SchemeHarness ok(Small(), Config(), One(0, 4 * kB - 1, kB, "Bad Block Marker Offset=63\n"));
    ok.Build();
    EXPECT_EQ(ok.MarkOffset(), 63u);
    ok.Destroy();
    EXPECT_EQ(ok.Host().memory().live_bytes(), 0u);
}

}  // namespace

namespace {

TEST(IMx51Allocation, ARefusedTableBufferIsReportedAndNothingLeaks) {
    host::HostConfig cfg = boottest::Config();
    cfg.memory.fail_kth = 5;  // the four maps pass, the table buffer is refused
    bbmtest::SchemeHarness h(Small(), cfg, One(0, 4 * kB - 1, kB));
    const auto e = bbmtest::Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "No Enough memory allocated\n");
    // The four maps were obtained before the refusal, so they still have to be given back although
    // the build never finished.
    h.Destroy();
    EXPECT_EQ(h.Host().memory().live_bytes(), 0u);
}

}  // namespace
