// "Boot Rom": the operator's reserved block area, replacements from its top
// or its bottom, the table marks from E - R and the BCH parity of the
// table page, through the scheme-level harness.
#include <gtest/gtest.h>

#include "tests/bbm/BbmTestUtil.h"
#include "tests/bbm/schemes/flashfx_monahans/MonahansTestUtil.h"

namespace {

using namespace montest;
using ref::ToHex;

const std::string kR10 = "RBA area: Number of blocks=10\n";

TEST(BootRom, DirectionsAndPlacesOfTheArea) {
    const std::string up = kR10 + "Reserved block direction=0\n";
    const std::vector<TableCase> cases = {
        {"top-down by default", kR10, {{100, 1}}, {{100, 1023}}, {{100, 1023}}},
        {"top-down when 1", kR10 + "Reserved block direction=1\n", {{100, 1}}, {{100, 1023}}, {{100, 1023}}},
        {"bottom-up", up, {{100, 1}}, {{100, 1014}}, {{100, 1014}}},
        {"only 1 is top-down", kR10 + "Reserved block direction=2\n", {{100, 1}}, {{100, 1014}}, {{100, 1014}}},
        {"bottom-up past a bad area block", up, {{100, 1}, {1014, 1}}, {{100, 1015}, {1014, 0xFFFF}},
         {{100, 1015}, {1014, 1016}}},
        // E = 510: the table marks from 500 on, translation relocates anyway.
        {"area at 500 top-down", kR10 + "RBA area: Start block=500\n", {{100, 1}, {505, 1}},
         {{100, 509}, {505, 0xFFFF}}, {{100, 509}, {505, 508}}},
        {"area at 500 bottom-up", up + "RBA area: Start block=500\n", {{100, 1}, {505, 1}},
         {{100, 500}, {505, 0xFFFF}}, {{100, 500}, {505, 501}}},
        // S = 1020, E stays 1024: four blocks above S, marks from 1014.
        {"area at 1020 bottom-up", up + "RBA area: Start block=1020\n", {{100, 1}, {101, 1}, {1015, 1}},
         {{100, 1020}, {101, 1021}, {1015, 0xFFFF}}, {{100, 1020}, {101, 1021}, {1015, 1022}}},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = Make(225, c.settings);
        h->Build();
        ASSERT_EQ(h->PowerUp(c.bad), 0);
        EXPECT_EQ(ToHex(Slice(TablePage(*h, 0), 0, 44)), ToHex(Table(10, c.table)));
        for (const auto& t : c.translations) EXPECT_EQ(h->Translate(t.first)[0], t.second) << t.first;
        EXPECT_EQ(h->Scheme()->NumBlocksProgGet(), 1014u);
        EXPECT_TRUE(h->Reports().empty());
    }
}

TEST(BootRom, AreaAtTheDeviceEndTooSmallBottomUpFailsTheSocket) {
    auto h = Make(225, kR10 + "Reserved block direction=0\nRBA area: Start block=1020\n");
    h->Build();
    ASSERT_EQ(h->PowerUp({{100, 0x3}, {101, 0x1}, {102, 0x1}, {103, 0x1}, {104, 0x1}}), 0);
    EXPECT_TRUE(tablestest::Logged(*h, "Found too many bad blocks: 5, on DUT4, max allowed is 4 \n"));
    ASSERT_EQ(h->Reports().size(), 1u);
    EXPECT_EQ(h->Reports()[0].op, 6u);
    EXPECT_EQ(h->Reports()[0].mask, 0x1);
    EXPECT_EQ(h->Reports()[0].data, 1u);
    EXPECT_EQ(h->Translate(100), (Phys{NO_BLOCK, 1020, 100, 100}));
    EXPECT_EQ(h->Translate(1), (Phys{NO_BLOCK, 1, 1, 1}));
    const Handed t = PageOut(*h, 0, 63);
    EXPECT_TRUE(t.page[0].empty());
    EXPECT_FALSE(t.page[1].empty());
}

TEST(BootRom, TopDownFromAnAreaAtTheEndGoesOnBelowIt) {
    // E - 1 downwards with floor 0: five replacements from a four-block area.
    auto h = Make(225, kR10 + "RBA area: Start block=1020\n");
    h->Build();
    ASSERT_EQ(h->PowerUp({{100, 1}, {101, 1}, {102, 1}, {103, 1}, {104, 1}}), 0);
    EXPECT_EQ(h->Translate(104)[0], 1019u);
    EXPECT_TRUE(h->Reports().empty());
}

TEST(BootRom, TablePageParityOfTheOneBadTable) {
    auto h = Make(225, kR10);
    h->Build();
    ASSERT_EQ(h->PowerUp({{100, 0x1}}), 0);
    const Bytes page = TablePage(*h, 0);
    EXPECT_EQ(ToHex(Slice(page, 0, 8)), "4E 52 01 00 64 00 FF 03");
    EXPECT_EQ(ToHex(Slice(page, 2048 + 32, 30)),
              "83 57 8A 37 26 2C 72 41 89 74 A1 5B E0 D9 C8 1C 73 C9 F2 D9 8B B0 D6 5B 0C F6 92 24 B5 84");
    EXPECT_EQ(ToHex(Slice(page, 2048 + 62, 2)), "FF FF");
    EXPECT_TRUE(BootRomCodeword(page));
}

TEST(BootRom, SixteenBitCodesTheBufferAsItStands) {
    // The parity over the buffer unchanged, stored in target order: the
    // scheme's own description, not a codeword in the target's view.
    const Bytes buffer = DistinctPage(2112, 3);
    auto h = Make(225, kR10, Device(true), buffer);
    h->Build();
    ASSERT_EQ(h->PowerUp({{100, 0x1}}), 0);
    const Bytes page = TablePage(*h, 0);
    EXPECT_EQ(ToHex(Slice(Exchanged(page), 0, 8)), "4E 52 01 00 64 00 FF 03");
    EXPECT_EQ(ToHex(Slice(page, 2048 + 32, 30)), ToHex(Exchanged(BootRomStoredParity(page))));
    EXPECT_EQ(Slice(page, 2048 + 62, 2), Slice(buffer, 2048 + 62, 2));
}

TEST(BootRom, PrintsEachSocketsFoundCount) {
    auto h = Make(225, kR10);
    h->Build();
    // The text has no line break of its own.
    const std::string text = bbmtest::DebugTextOf([&] { h->PowerUp({{5, 0x1}, {6, 0x5}}); });
    EXPECT_NE(text.find("m_usBadBlkFound[skt] 2m_usBadBlkFound[skt] 0m_usBadBlkFound[skt] 1m_usBadBlkFound[skt] 0"),
              std::string::npos)
        << text;
}

}  // namespace
