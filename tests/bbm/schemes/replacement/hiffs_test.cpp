// HIFFS sector table at the scheme interface: the worked copies and sums,
// the limits of the 120-entry table, the refusals and the logical reserve
// blocks that have no block of their own.
#include <gtest/gtest.h>

#include "bbm/schemes/replacement/BBMgr_TD_HIFFS.h"
#include "core/include/ByteOrder.h"
#include "tests/bbm/codes/code_reference.h"
#include "tests/bbm/schemes/table_page/TablesTestUtil.h"

namespace {

using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;
using namespace tablestest;

// The cast is unchecked, so h must have been set up with Sel(214), as in the tests here that use
// it.
BBMgr_TD_HIFFS& Scheme(SchemeHarness& h) { return *static_cast<BBMgr_TD_HIFFS*>(h.Scheme()); }

// The table starts with a 12-byte header followed by 4-byte entries. Entry u stands for physical
// block R + u, where R = min(D, I) - B - 2 is the start of the reserve: with R = 1002, entry 19 is
// block 1021.
std::string Entry(const uint8_t* table, uint32_t u) { return ref::ToHex(table + 12 + 4 * u, 4); }

// Returns socket d's page 0 of map copy k. The mode goes in as GANG and must come back as SET,
// because the sockets have different tables. The bytes are copied out so that two copies can be
// compared whatever the scheme does with its buffer on the next call.
Bytes MapPage(SchemeHarness& h, int k, int d) {
    ImagePageInfo w = h.Window(0, h.Geo().img_blocks);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    uint8_t* ptr[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
    h.Scheme()->PageDataGet(Scheme(h).MapLogical(k), 0, mode, ptr, w);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    return Bytes(ptr[d], ptr[d] + h.Geo().PageBytes());
}

// Changes only B and the image size I. The default of 1024 makes the image as long as the device,
// so that R follows from B alone.
Geometry WithMax(uint32_t bad_max, uint32_t img = 1024) {
    Geometry g = bbmtest::ThisDevice();
    g.blk_bad_max = bad_max;
    g.img_blocks = img;
    return g;
}

TEST(Hiffs, WorkedExampleCopiesAndSums) {
    SchemeHarness h(bbmtest::ThisDevice(), Sel(214));
    h.LoadPatternImage();
    h.Build();
    // The two logical map blocks are selected once Build is done, before any power-up.
    EXPECT_TRUE(h.Host().SectorEnableGet(1, 1002));
    EXPECT_TRUE(h.Host().SectorEnableGet(1, 1003));
    // Each pair is a block and a socket mask, so all three blocks are bad on socket 0 only. 1021
    // lies in the reserve: it is marked bad in the table and is not replaced.
    ASSERT_EQ(h.PowerUp({{5, 0x1}, {9, 0x1}, {1021, 0x1}}), 0);
    const Bytes c1 = MapPage(h, 0, 0);
    const Bytes c2 = MapPage(h, 1, 0);
    // Byte 4 holds the copy index: 1 here, 0 in the other copy.
    EXPECT_EQ(ref::ToHex(c2.data(), 12), "0E C7 B3 5D 01 00 00 00 00 00 00 00");
    // Entries 0 and 1 are blocks 1002 and 1003, which hold the map itself.
    EXPECT_EQ(Entry(c2.data(), 0), "FC FF FF 00");
    EXPECT_EQ(Entry(c2.data(), 1), "FC FF FF 00");
    EXPECT_EQ(Entry(c2.data(), 19), "F9 FF FF 00");
    // A reserve block in use names the block it replaces. Replacements are handed out from the
    // top, so block 5 gets 1023 (entry 21) and block 9 gets 1022 (entry 20).
    EXPECT_EQ(Entry(c2.data(), 20), "09 00 00 00");
    EXPECT_EQ(Entry(c2.data(), 21), "05 00 00 00");
    EXPECT_EQ(Entry(c2.data(), 22), "FF FF FF FF");
    // The sum is stored low byte first. The two sums differ by one because the copies differ by
    // one in byte 4.
    EXPECT_EQ(ref::ToHex(c2.data() + 508, 4), "9B C6 B3 71");
    EXPECT_EQ(ref::ToHex(c1.data() + 508, 4), "9A C6 B3 71");
    EXPECT_EQ(BBMgr_TD_HIFFS::SectorTableSum(c1.data()) , load_le32(c1.data() + 508));
    // Apart from the copy index and the sum that covers it, the two copies must match byte for
    // byte.
    for (size_t i = 0; i < c1.size(); ++i) {
        if (i == 4 || (i >= 508 && i < 512)) continue;
        ASSERT_EQ(c1[i], c2[i]) << i;
    }
    EXPECT_EQ(c1[4], 0);
    // The 120 entries end at 12 + 4 * 120 = 492. The gap up to the sum at 508 is zero, unlike the
    // unused entries, which are all ones.
    for (size_t i = 492; i < 508; ++i) EXPECT_EQ(c2[i], 0) << i;
    for (size_t i = 512; i < c2.size(); ++i) ASSERT_EQ(c2[i], 0xFF) << i;
    EXPECT_EQ(h.Translate(5)[0], 1023u);
    EXPECT_EQ(h.Translate(9)[0], 1022u);
    EXPECT_EQ(h.Translate(1003)[0], 1003u);
    EXPECT_EQ(h.Translate(1002)[0], 1002u);
    // No bad blocks: both map blocks, the rest of the reserve free.
    const Bytes none = MapPage(h, 1, 1);
    EXPECT_EQ(Entry(none.data(), 0), "FC FF FF 00");
    EXPECT_EQ(Entry(none.data(), 1), "FC FF FF 00");
    // Entries 2 to 21 are the free blocks 1004 to 1023. From entry 22 on there is no block behind
    // an entry, which gives it a fourth FF byte where a free block has 00.
    for (uint32_t u = 2; u <= 21; ++u) EXPECT_EQ(Entry(none.data(), u), "FF FF FF 00") << u;
    for (uint32_t u = 22; u < 120; ++u) EXPECT_EQ(Entry(none.data(), u), "FF FF FF FF") << u;
}

// The map blocks are the first two good reserve blocks of each socket.
TEST(Hiffs, MapBlocksSkipBadReserveBlocks) {
    SchemeHarness h(bbmtest::ThisDevice(), Sel(214));
    h.Build();
    // Mask 0x3 makes 1003 bad on sockets 0 and 1, so the two sockets must choose different map
    // blocks.
    ASSERT_EQ(h.PowerUp({{1002, 0x1}, {1003, 0x3}, {1004, 0x1}}), 0);
    // The first good block goes to copy 1 and the second to copy 0. Socket 0 passes over 1002 to
    // 1004 and takes 1005 and 1006; socket 1 passes over 1003 only and takes 1002 and 1004.
    EXPECT_EQ(Scheme(h).MapBlock(0, 1), 1005u);
    EXPECT_EQ(Scheme(h).MapBlock(0, 0), 1006u);
    EXPECT_EQ(Scheme(h).MapBlock(1, 1), 1002u);
    EXPECT_EQ(Scheme(h).MapBlock(1, 0), 1004u);
    // Logical 1003 is copy 0 and logical 1002 is copy 1, so translation must agree with MapBlock.
    EXPECT_EQ(h.Translate(1003)[0], 1006u);
    EXPECT_EQ(h.Translate(1002)[1], 1002u);
    const Bytes t = MapPage(h, 0, 0);
    EXPECT_EQ(Entry(t.data(), 0), "F9 FF FF 00");
    // Entries 3 and 4 are blocks 1005 and 1006, so the map mark moves with the chosen blocks.
    EXPECT_EQ(Entry(t.data(), 3), "FC FF FF 00");
    EXPECT_EQ(Entry(t.data(), 4), "FC FF FF 00");
}

// Logical reserve blocks other than the map blocks share their blocks with
// the replacements: no block.
TEST(Hiffs, LogicalReserveBlocksHaveNoBlock) {
    SchemeHarness h(bbmtest::ThisDevice(), Sel(214));
    h.Build();
    ASSERT_EQ(h.PowerUp({{5, 0x1}}), 0);
    // Block 5's data goes to physical 1023 on socket 0, yet logical 1023 has no block there, nor
    // on the sockets without a bad block.
    for (uint32_t b : {1004u, 1010u, 1023u}) {
        const auto p = h.Translate(b);
        for (int d = 0; d < 4; ++d) EXPECT_EQ(p[d], NO_BLOCK) << b;
    }
    // 1001 is the last block below the reserve and still maps to itself.
    EXPECT_EQ(h.Translate(1001)[0], 1001u);
}

// One B with one bad list. When fails is set, line is the log text expected for socket 0;
// otherwise it is not looked at.
struct LimitCase {
    const char* name;
    uint32_t bad_max;
    BadList bad;
    bool fails;
    const char* line;
};

class HiffsLimit : public ::testing::TestWithParam<LimitCase> {};

// Entries reach index B + 1: 118 fits the 120 entries; with 119 the first
// replacement (D - 1) or a bad top block falls beyond them.
TEST_P(HiffsLimit, TableEntriesBeyondTheTableFailTheSocket) {
    const LimitCase c = GetParam();
    SchemeHarness h(WithMax(c.bad_max), Sel(214));
    h.Build();
    // PowerUp returns 0 even when the socket fails, so the failure has to be looked for in the
    // reports and the log.
    EXPECT_EQ(h.PowerUp(c.bad), 0);
    EXPECT_EQ(h.Reports().size(), c.fails ? 1u : 0u);
    if (c.fails) {
        // Mask 0x1 is socket 0, which the log calls Skt4: the log numbers count down as the index
        // goes up.
        EXPECT_EQ(h.Reports()[0].mask, 0x1);
        EXPECT_EQ(h.Reports()[0].data, 1);
        EXPECT_TRUE(Logged(h, c.line));
    }
    // The page is built for a failed socket too. Entry 120 would start at byte 492, so the zero
    // gap and a matching sum show that nothing was written past the table.
    const Bytes t = MapPage(h, 1, 0);
    EXPECT_EQ(BBMgr_TD_HIFFS::SectorTableSum(t.data()), load_le32(t.data() + 508));
    for (size_t i = 492; i < 508; ++i) EXPECT_EQ(t[i], 0) << i;
}

// With B = 118, R is 904 and block 1023 is entry 119, the last one. With B = 119, R is 903: 1023
// becomes entry 120 and fails, whether it is bad itself or replaces block 5, while 1022 is entry
// 119 and still fits.
INSTANTIATE_TEST_SUITE_P(
    Hiffs, HiffsLimit,
    ::testing::Values(LimitCase{"Max118", 118, {{5, 0x1}, {1023, 0x1}}, false, ""},
                      LimitCase{"Max119UserBlock", 119, {{5, 0x1}}, true, "Sector table too small for bad block 5 on Skt4"},
                      LimitCase{"Max119TopBlock", 119, {{1023, 0x1}}, true,
                                "Sector table too small for bad block 1023 on Skt4"},
                      LimitCase{"Max119Inside", 119, {{1022, 0x1}}, false, ""},
                      LimitCase{"Max120", 120, {{5, 0x1}}, true, "Sector table too small for bad block 5 on Skt4"}),
    [](const auto& i) { return std::string(i.param.name); });

// Both refusals raise the same code and text, so logged tells them apart: only a B above 120 also
// writes the error line.
struct RefusalCase {
    const char* name;
    Geometry g;
    bool logged;
};

class HiffsRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(HiffsRefusal, TooManyBadBlocksAllowed) {
    const RefusalCase c = GetParam();
    SchemeHarness h(c.g, Sel(214));
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Too many bad block allowed");
    EXPECT_EQ(Logged(h, "ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #" +
                            std::to_string(c.g.blk_bad_max) + "\n"),
              c.logged);
}

INSTANTIATE_TEST_SUITE_P(Hiffs, HiffsRefusal,
                         ::testing::Values(RefusalCase{"Max121", WithMax(121), true},
                                           // min(D, I) = 21 < B + 2: the map blocks would lie below block 0.
                                           RefusalCase{"ImageTooSmall", WithMax(20, 21), false}),
                         [](const auto& i) { return std::string(i.param.name); });

// 22 - 20 - 2 = 0, so the reserve starts exactly at block 0, with copy 1 in block 0 and copy 0 in
// block 1.
TEST(Hiffs, SmallestImageBuilds) {
    SchemeHarness h(WithMax(20, 22), Sel(214));
    EXPECT_FALSE(Raised([&] { h.Build(); }).has_value());
    EXPECT_EQ(Scheme(h).MapLogical(0), 1u);
    EXPECT_EQ(Scheme(h).MapLogical(1), 0u);
}

}  // namespace
