// "Datalight FlashFX Pro 3.0" through the scheme-level harness: the map
// page, where the map pair goes and which reserved block replaces which
// user block, the sockets it cannot serve, the 16-bit page and mark, and
// its refusals.
#include <gtest/gtest.h>

#include "tests/bbm/schemes/flashfx_monahans/FlashFxTestUtil.h"

namespace {

using bbmtest::Raised;
using ffxtest::Bytes;
using ffxtest::Geometry;
using ffxtest::SchemeHarness;
using ref::ToHex;

constexpr uint32_t kMapLog = 1000;  // 1024 image blocks - 24 reserved

// With no bad blocks the map pages sit in logical blocks 1000 and 1001, straight after the user
// blocks. The two copies may differ in bytes 14 and 15 alone, which are FF FF in the second.
TEST(FlashFxV3, MapPageOnThisDeviceAndItsCopies) {
    auto h = ffxtest::Make(76);
    BadBlockMgr& s = h->Build();
    ASSERT_EQ(h->PowerUp({}), 0);
    EXPECT_EQ(s.BlkBadMax(), 24u);
    const Bytes c0 = ffxtest::HandedMapPage(*h, kMapLog, 0, 0);
    const Bytes c1 = ffxtest::HandedMapPage(*h, kMapLog, 0, 1);
    EXPECT_EQ(ToHex(c0), ToHex(ffxtest::MapPage(ffxtest::ThisDeviceHeader(0), 2112, 2048, {{0, 0x7FFFFFFF}, {1, 0x7FFFFFFF}})));
    size_t differ = 0;
    for (size_t i = 0; i < c0.size(); ++i) {
        if (c0[i] != c1[i]) {
            EXPECT_TRUE(i == 14 || i == 15) << i;
            ++differ;
        }
    }
    EXPECT_EQ(differ, 2u);
    EXPECT_EQ(ToHex(montest::Slice(c1, 14, 2)), "FF FF");
    // The rest of a map block is erased, one page for all sockets.
    const auto rest = montest::PageOut(*h, kMapLog, 1);
    EXPECT_EQ(rest.mode, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_EQ(rest.page[2], Bytes(2112, 0xFF));
    // Programming covers the 1000 user blocks and the two map blocks; reading covers the user
    // blocks alone.
    EXPECT_EQ(s.NumBlocksProgGet(), 1002u);
    EXPECT_EQ(s.NumBlocksReadGet(), 1000u);
    // The logged size counts the spare as well: 2112 bytes by 64 pages by 1000 blocks is
    // 135168000.
    EXPECT_TRUE(tablestest::Logged(*h, "Max user data size = " + std::to_string(2112 * 64 * 1000) + " bytes"));
}

// The whole list is compared, so an additional selection, a missing one or a commit before the
// second map block fails the test.
TEST(FlashFxV3, SelectsTheTwoMapBlocks) {
    auto h = ffxtest::Make(76);
    h->Build();
    EXPECT_EQ(montest::Offs(*h), (std::vector<std::string>{"1+1000", "1+1001", "commit"}));
}

// Entries are indexed downwards from the top block, so entry i describes physical block 1023 - i.
// The value 0x7FFFFFFF marks a map block, 0x7FFFFFFE a bad one, and 0x80000000 plus a number says
// which user block is replaced; entries not listed are free. Translations pair a logical block
// with its expected physical one.
struct Placement {
    const char* name;
    tablestest::BadList bad;  // DUT 0
    uint32_t map_lower;
    std::map<uint32_t, uint32_t> entries;
    std::vector<std::pair<uint32_t, uint32_t>> translations;
};

TEST(FlashFxV3, MapPairAndReplacements) {
    // In the third case 1022 is bad, so 1023 has no good neighbour and the pair drops to
    // 1020/1021. The stranded 1023 is not wasted: it takes block 5, and block 9 takes 1019, the
    // next good block below the pair. In entries that is 0 for block 5, 1 bad, 2 and 3 map, 4 for
    // block 9.
    const std::vector<Placement> cases = {
        {"no bad blocks", {}, 1022, {{0, 0x7FFFFFFF}, {1, 0x7FFFFFFF}}, {{0, 0}, {999, 999}, {1000, 1022}, {1001, 1023}}},
        {"top bad", {{1023, 1}}, 1021, {{0, 0x7FFFFFFE}, {1, 0x7FFFFFFF}, {2, 0x7FFFFFFF}}, {{1000, 1021}, {1001, 1022}}},
        {"top good, next bad: the top replaces the first bad user block",
         {{5, 1}, {9, 1}, {1022, 1}},
         1020,
         {{0, 0x80000005}, {1, 0x7FFFFFFE}, {2, 0x7FFFFFFF}, {3, 0x7FFFFFFF}, {4, 0x80000009}},
         {{5, 1023}, {9, 1019}, {6, 6}, {1000, 1020}, {1001, 1021}}},
        {"bad user blocks ascending from the top",
         {{5, 1}, {9, 1}, {100, 1}},
         1022,
         {{0, 0x7FFFFFFF}, {1, 0x7FFFFFFF}, {2, 0x80000005}, {3, 0x80000009}, {4, 0x80000064}},
         {{5, 1021}, {9, 1020}, {100, 1019}}},
        {"bad reserved blocks are passed over",
         {{7, 1}, {1020, 1}, {1021, 1}},
         1022,
         {{0, 0x7FFFFFFF}, {1, 0x7FFFFFFF}, {2, 0x7FFFFFFE}, {3, 0x7FFFFFFE}, {4, 0x80000007}},
         {{7, 1019}}},
    };
    for (const Placement& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = ffxtest::Make(76);
        h->Build();
        ASSERT_EQ(h->PowerUp(c.bad), 0);
        EXPECT_TRUE(h->Reports().empty());
        // Logical 1000 goes to the lower block of the pair and 1001 to the upper one, although the
        // map indexes run the other way.
        EXPECT_EQ(h->Translate(kMapLog)[0], c.map_lower);
        EXPECT_EQ(h->Translate(kMapLog + 1)[0], c.map_lower + 1);
        for (int copy = 0; copy < 2; ++copy) {
            // The handed page and the translation come from the same power-up and have to agree: a
            // map that names other blocks than those really used would mislead the reader on the
            // target.
            EXPECT_EQ(ToHex(ffxtest::HandedMapPage(*h, kMapLog, 0, copy)),
                      ToHex(ffxtest::MapPage(ffxtest::ThisDeviceHeader(copy), 2112, 2048, c.entries)));
        }
        for (const auto& t : c.translations) EXPECT_EQ(h->Translate(t.first)[0], t.second) << t.first;
        // The other sockets have no bad blocks.
        EXPECT_EQ(h->Translate(kMapLog)[1], 1022u);
        EXPECT_EQ(h->Translate(5)[2], 5u);
    }
}

// Mask 0x4 is bit 2, socket 2 counted from 0. The index is the entry number from the top, 1023 -
// 1021 = 2, not the block number.
TEST(FlashFxV3, ReservedAreaBadPostsItsIndex) {
    auto h = ffxtest::Make(76);
    h->Build();
    ASSERT_EQ(h->PowerUp({{1021, 0x4}}), 0);
    EXPECT_TRUE(tablestest::Logged(*h, "RBA area bad blocks - Skt:2 Index:2"));
}

// The expected line names the socket counted from 1, so mask 0x2 appears as DUT2, whereas the
// index in translations and pages for the same socket is 1.
struct Unserved {
    const char* name;
    tablestest::BadList bad;
    std::string line;
};

// For n = 12 the bad blocks are 1001, 1003 up to 1023. The good reserved blocks are then 1000,
// 1002 up to 1022, and no two of them are neighbours.
tablestest::BadList Alternating(uint32_t n) {
    tablestest::BadList b;
    for (uint32_t i = 0; i < n; ++i) b.push_back({1001 + 2 * i, 0x2});
    return b;
}

TEST(FlashFxV3, ASocketWithoutRoomIsReportedAndLeftOut) {
    tablestest::BadList many;
    // Blocks 10 to 32 are 23 bad user blocks. With the two map blocks they need 25 places, one
    // more than the 24 reserved.
    for (uint32_t b = 10; b < 33; ++b) many.push_back({b, 0x2});
    const std::vector<Unserved> cases = {
        {"more bad blocks than the reserve holds beside the map", many,
         "Reserved block array too small, need:23 blocks on DUT2 \n"},
        // Twelve bad blocks on alternate reserved blocks leave no free pair
        // for the map: the map pages would land on bad or replacement blocks.
        {"no adjacent free pair", Alternating(12), "Reserved block array too small, need:12 blocks on DUT2 \n"},
    };
    for (const Unserved& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = ffxtest::Make(76);
        h->Build();
        // Power-up still returns 0 here: one socket without room is reported and dropped while the
        // others go on.
        ASSERT_EQ(h->PowerUp(c.bad), 0);
        EXPECT_TRUE(tablestest::Logged(*h, c.line));
        ASSERT_EQ(h->Reports().size(), 1u);
        EXPECT_EQ(h->Reports()[0].op, 6u);
        EXPECT_EQ(h->Reports()[0].mask, 0x2);
        EXPECT_EQ(h->Reports()[0].data, 1);
        // The left-out socket gets NO_BLOCK for every block tried, a good user block and the map
        // pair included, so nothing is placed on it by a partly built table.
        for (uint32_t b : {0u, 10u, kMapLog, kMapLog + 1}) {
            const auto p = h->Translate(b);
            EXPECT_EQ(p[1], NO_BLOCK) << b;
            EXPECT_NE(p[0], NO_BLOCK) << b;
        }
        // The socket is skipped in the page data as well: its map page is empty while socket 0
        // still gets one.
        const auto page = montest::PageOut(*h, kMapLog, 0);
        EXPECT_TRUE(page.page[1].empty());
        EXPECT_FALSE(page.page[0].empty());
        // The next power-up serves the socket again.
        ASSERT_EQ(h->PowerUp({}), 0);
        // The exclusion lasts for one power-up; a clean bad list brings the map pair back to its
        // usual place.
        EXPECT_EQ(h->Translate(kMapLog)[1], 1022u);
    }
}

// The bad list is the one that returns 0 above. The changed host answer alone turns the same
// report into a nonzero return.
TEST(FlashFxV3, AHostAnswerNoAsksTheCoreToStop) {
    host::HostConfig cfg;
    cfg.miscompare.kind = host::MisCompareConfig::kStop;
    auto h = ffxtest::Make(76, "", montest::Device(), cfg);
    h->Build();
    EXPECT_NE(h->PowerUp(Alternating(12)), 0);
}

// Bad block 5 adds entry 2 to the map, so the byte exchange is checked on a replacement entry as
// well as on the header.
TEST(FlashFxV3, SixteenBitPageAndSpecialMark) {
    auto h = ffxtest::Make(76, "", montest::Device(true));
    BadBlockMgr& s = h->Build();
    ASSERT_EQ(h->PowerUp({{5, 1}}), 0);
    EXPECT_EQ(s.HasSpecialBBmark(), 1);
    const uint16_t* m = s.GetSpecialBBmark();
    ASSERT_NE(m, nullptr);
    // The mark is handed out as a bare pointer, and the comparison reads seven words from it; the
    // null check before it has to stop the test first.
    EXPECT_EQ(std::vector<uint16_t>(m, m + 7), (std::vector<uint16_t>{3, 0, 3, 0, 0, 0, 15}));
    const Bytes got = ffxtest::HandedMapPage(*h, kMapLog, 0, 0);
    const Bytes want = ffxtest::MapPage(ffxtest::ThisDeviceHeader(0), 2112, 2048,
                                        {{0, 0x7FFFFFFF}, {1, 0x7FFFFFFF}, {2, 0x80000005}});
    EXPECT_EQ(ToHex(got), ToHex(montest::Exchanged(want)));

    // An 8-bit device has no special mark, and both calls must say so together: 0 from one and a
    // null pointer from the other.
    auto h8 = ffxtest::Make(76);
    BadBlockMgr& s8 = h8->Build();
    EXPECT_EQ(s8.HasSpecialBBmark(), 0);
    EXPECT_EQ(s8.GetSpecialBBmark(), nullptr);
}

TEST(FlashFxV3, SmallPagesGiveTheByteSizedBlockCode) {
    Geometry g = montest::Device();
    // Thirty-two pages of 512 bytes make a 16384-byte block, a size whose code is the byte count
    // itself and not an exponent.
    g.page_size = 512;
    g.spare_size = 16;
    g.pages_per_blk = 32;
    auto h = ffxtest::Make(76, "", g);
    h->Build();
    ASSERT_EQ(h->PowerUp({}), 0);
    const Bytes page = ffxtest::HandedMapPage(*h, kMapLog, 0, 0);
    ASSERT_EQ(page.size(), 528u);
    // 16384-byte blocks: code 0x4000 (parity bit clear), page field 512.
    EXPECT_EQ(ToHex(montest::Slice(page, 8, 24)),
              "E8 03 00 80 00 40 00 00 E8 03 00 80 00 40 00 02 FF FF 18 80 18 80 FF FF");
    // The entries start at byte 32, so the last of the 120, number 119, fills bytes 508 to 511 and
    // ends exactly at the spare.
    EXPECT_EQ(ToHex(montest::Slice(page, 32 + 4 * 119, 4)), "FF FF FF FF");
    EXPECT_EQ(ToHex(montest::Slice(page, 512, 16)), ToHex(Bytes(16, 0xFF)));
}

TEST(FlashFxV3, Refusals) {
    struct Case {
        const char* name;
        Geometry geo;
        uint32_t img;
        host::HostConfig cfg;
        std::string text;
    };
    // A 512-byte page has room for 120 map entries, which the reserve of an 8192-block image
    // exceeds.
    Geometry big = montest::Device();
    big.dev_blocks = 8192;
    big.page_size = 512;
    big.spare_size = 16;
    host::HostConfig no_map;
    // The map array has 504 entries of four bytes, 2016 in all, just over this limit, so Build
    // gets through and the allocation at power-up is the one that fails.
    no_map.memory.fail_above = 2000;  // the map array of a power-up
    const std::vector<Case> cases = {
        {"image beyond the device", montest::Device(), 1025, {}, "Image blks exceed device blks"},
        {"image below the reserve and its map", montest::Device(), 25, {}, "Image blks less than RBA blks"},
        {"reserve larger than the map", big, 8192, {}, "Map table is too small for the RBA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = ffxtest::Make(76, "", c.geo, c.cfg);
        // The image size is checked during Build, so it has to be set between making the harness
        // and building the scheme.
        h->Params().img_blocks = c.img;
        const auto e = Raised([&] { h->Build(); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, c.text);
        EXPECT_EQ(e->file, "..\\BBMgr_Datalight_v3");
    }
    auto ok = ffxtest::Make(76);
    // The smallest accepted image is the 24 reserved blocks plus the two of the map, 26; the table
    // above refuses 25.
    ok->Params().img_blocks = 26;
    EXPECT_FALSE(Raised([&] { ok->Build(); }).has_value());

    auto h = ffxtest::Make(76, "", montest::Device(), no_map);
    h->Build();
    const auto e = Raised([&] { h->PowerUp({}); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->text, "Malloc is not successful.");
}

TEST(FlashFxV3, AFailedMarkAllocationIsAnErrorNotANullDescriptor) {
    host::HostConfig cfg;
    cfg.memory.fail_from = 1;  // host memory: the mark is its first request
    // The 16-bit device is needed here: on an 8-bit one there is no mark to allocate memory for.
    auto h = ffxtest::Make(76, "", montest::Device(true), cfg);
    const auto e = Raised([&] { h->Build(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Malloc is not successful.");
    EXPECT_EQ(e->file, "..\\BBMgr_Datalight_v3");
}

// User and map blocks alike move full pages, 2048 main bytes plus 64 spare.
TEST(FlashFxV3, WordsPerPage) {
    auto h = ffxtest::Make(76);
    BadBlockMgr& s = h->Build();
    EXPECT_EQ(s.NumWordsProgPerPageGet(3, 0), 2112u);
    EXPECT_EQ(s.NumWordsProgPerPageGet(kMapLog, 0), 2112u);
    EXPECT_EQ(s.NumWordsReadPerPageGet(3, 0), 2112u);
}

}  // namespace
