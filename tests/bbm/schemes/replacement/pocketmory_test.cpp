// Samsung PocketMory: its BCH code, the VFL context of each bank and socket,
// the block map per area, the generated pages and the layout refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/schemes/replacement/BBMgr_SAM_PocketMory.h"
#include "core/include/ByteOrder.h"
#include "tests/bbm/schemes/replacement/OwnTablesTestUtil.h"
#include "tests/bbm/schemes/table_page/TablesTestUtil.h"

namespace {

using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;
using owntables::Cxt;
using owntables::Layout;
using owntables::Settings;
using ref::Bytes;
using tablestest::BadList;
using Pm = BBMgr_SAMSUNG_Pocketmory;

Bytes Parity(const Bytes& msg) {
    Bytes out(7);
    Pm::enc_reg(msg.data(), static_cast<uint32_t>(msg.size()), out.data());
    return out;
}

TEST(PocketMoryCode, WorkedValues) {
    EXPECT_EQ(ref::ToHex(Parity({0x61, 0x62, 0x63})), "86 94 10 26 25 40 C0");
    EXPECT_EQ(ref::ToHex(Parity(ref::Fill(512, 0xFF))), "D7 EC 33 C6 69 53 80");
    EXPECT_EQ(ref::ToHex(Parity(ref::Fill(512, 0x00))), "00 00 00 00 00 00 00");
}

TEST(PocketMoryCode, AgreesWithTheBitSerialDivision) {
    for (size_t n : {size_t{3}, size_t{44}, size_t{512}}) {
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            const Bytes msg = ref::Random(n, seed * 131 + static_cast<uint32_t>(n));
            EXPECT_EQ(ref::ToHex(Parity(msg)), ref::ToHex(owntables::PocketMoryParity(msg))) << n << " " << seed;
        }
    }
    // enc_mult is t(x) x^53 mod g: the parity of the one-byte message t.
    for (uint32_t t = 0; t < 256; ++t) {
        Bytes got(7);
        Pm::enc_mult(static_cast<uint8_t>(t), got.data());
        EXPECT_EQ(ref::ToHex(got), ref::ToHex(owntables::PocketMoryParity({static_cast<uint8_t>(t)}))) << t;
    }
}

std::string Hex(const uint8_t* p, size_t n) { return ref::ToHex(p, n); }

Geometry Device(uint32_t pages = 64) {
    Geometry g;
    g.pages_per_blk = pages;
    return g;
}

// The VFL page: the context, zeros to the end of the main area, the spare.
void ExpectContextPage(const uint8_t* page, const Bytes& cxt) {
    Bytes main(2048, 0x00);
    std::copy(cxt.begin(), cxt.end(), main.begin());
    EXPECT_EQ(Hex(page, 2048), Hex(main.data(), 2048));
    EXPECT_EQ(Hex(page + 2048, 64), ref::ToHex(owntables::PocketMorySpare(main.data(), true)));
}

TEST(PocketMory, OneBankContextPassesOverBadReserveBlocks) {
    SchemeHarness h(Device(), Settings(owntables::OneBank()));
    auto& s = static_cast<Pm&>(h.Build());
    // DUT 0: area 4 blocks 12 and 13, reserve block 27, area 7 block 100.
    ASSERT_EQ(h.PowerUp({{12, 0x1}, {13, 0x1}, {27, 0x1}, {100, 0x1}}), 0);
    Cxt want;
    want.nbad = want.half = 4;
    // Index 1 (reserve block 27) stays marked, so 13 takes index 2.
    want.list = {{0, 12}, {1, 0xFFFF}, {2, 13}, {3, 100}};
    want.bitmap = {{0, 0xBF}, {1, 0xF7}};
    EXPECT_EQ(Hex(s.Context(0, 0), Pm::kCxtBytes), ref::ToHex(want.Build()));
    EXPECT_EQ(Hex(s.Context(1, 0), Pm::kCxtBytes), ref::ToHex(Cxt{}.Build()));
    // Each bad block goes to the reserve block its index names, never to 27.
    EXPECT_EQ(h.Translate(12)[0], 26u);
    EXPECT_EQ(h.Translate(13)[0], 28u);
    EXPECT_EQ(h.Translate(100)[0], 29u);
    EXPECT_EQ(h.Translate(12)[1], 12u);
    EXPECT_EQ(h.Translate(200)[0], 200u);

    h.LoadPatternImage();
    ImagePageInfo win = h.Window(0, 1024);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    uint8_t* ptr[4] = {};
    s.PageDataGet(18, 0, mode, ptr, win);
    ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    ExpectContextPage(ptr[0], want.Build());
    ExpectContextPage(ptr[1], Cxt{}.Build());
}

TEST(PocketMory, TwoBanksKeepEachBanksAreaSevenApart) {
    SchemeHarness h(Device(), Settings(owntables::TwoBanks()));
    auto& s = static_cast<Pm&>(h.Build());
    ASSERT_EQ(s.Banks(), 2u);
    ASSERT_EQ(h.PowerUp({{11, 0x1}, {524, 0x1}, {812, 0x1}, {1023, 0x1}}), 0);
    Cxt bank0;
    bank0.nbad = bank0.half = 1;
    bank0.list = {{0, 11}};
    bank0.bitmap = {{0, 0xBF}};
    Cxt bank1;
    bank1.bank = 1;
    bank1.nbad = bank1.half = 3;
    bank1.list = {{0, 12}, {1, 300}, {2, 511}};
    bank1.bitmap = {{0, 0xBF}, {4, 0xFB}, {7, 0xFE}};
    EXPECT_EQ(Hex(s.Context(0, 0), Pm::kCxtBytes), ref::ToHex(bank0.Build()));
    EXPECT_EQ(Hex(s.Context(0, 1), Pm::kCxtBytes), ref::ToHex(bank1.Build()));
    EXPECT_EQ(h.Translate(11)[0], 26u);
    EXPECT_EQ(h.Translate(524)[0], 538u);
    EXPECT_EQ(h.Translate(812)[0], 539u);
    EXPECT_EQ(h.Translate(1023)[0], 540u);
    EXPECT_EQ(h.Translate(600)[0], 600u);

    h.LoadPatternImage();
    ImagePageInfo win = h.Window(0, 1024);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    uint8_t* ptr[4] = {};
    s.PageDataGet(530, 0, mode, ptr, win);
    ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    ExpectContextPage(ptr[0], bank1.Build());
}

struct MapCase {
    const char* what;
    Layout layout;
    std::vector<uint32_t> bad;  // DUT 0
    uint32_t logical;
    uint32_t physical;
};

Layout AreaFourHigh() {
    // Area 4 above the modulus (D / 2) of the list search.
    return {{{0, 0, 1, 0}, {1, 3, 1, 0}, {4, 9, 4, 0}, {600, 607, 8, 0}, {608, 615, 8, 0}, {616, 635, 20, 0},
             {636, 1023, 388, 0}}};
}

// Two banks with the TOC (500, End 600) reaching past bank 0's last block.
Layout TocAtBankEnd() {
    return {{{0, 0, 1, 0x01000000}, {500, 600, 1, 0}, {501, 502, 2, 0}, {503, 504, 2, 0}, {505, 506, 2, 0},
             {507, 509, 3, 0}, {510, 511, 2, 0}}};
}

std::vector<uint32_t> Blocks(uint32_t first, uint32_t last) {
    std::vector<uint32_t> v;
    for (uint32_t b = first; b <= last; ++b) v.push_back(b);
    return v;
}

Layout TwoPlanes() {
    Layout l = owntables::OneBank();
    l[0][3] = 0x00010000;
    return l;
}

class PocketMoryMap : public ::testing::TestWithParam<MapCase> {};

TEST_P(PocketMoryMap, Case) {
    const MapCase& c = GetParam();
    SchemeHarness h(Device(), Settings(c.layout));
    h.Build();
    BadList bad;
    for (uint32_t b : c.bad) bad.push_back({b, 0x1});
    h.PowerUp(bad);
    EXPECT_EQ(h.Translate(c.logical)[0], c.physical);
    EXPECT_EQ(h.Translate(c.logical)[1], c.logical);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PocketMoryMap,
    ::testing::Values(MapCase{"toc_first_good", owntables::OneBank(), {1}, 1, 2},
                      MapCase{"toc_bad_up_to_end_minus_one", owntables::OneBank(), {1, 2}, 1, 3},
                      MapCase{"toc_all_bad_keeps_end", owntables::OneBank(), {1, 2, 3}, 1, 3},
                      MapCase{"pair_skipped", owntables::OneBank(), {5}, 4, 6},
                      MapCase{"pair_moved_down", owntables::OneBank(), {5}, 7, 9},
                      MapCase{"pair_beyond_last_keeps_identity", owntables::OneBank(), {5}, 8, 8},
                      MapCase{"all_four_units_bad", owntables::OneBank(), {19, 21, 23, 25}, 18, 18},
                      MapCase{"first_good_unit_two_planes", TwoPlanes(), {18}, 18, 19},
                      MapCase{"area4_not_in_list", AreaFourHigh(), {604}, 604, 604},
                      MapCase{"area7_replaced", owntables::OneBank(), {46}, 46, 26},
                      MapCase{"reserve_block_itself", owntables::OneBank(), {30}, 30, 30},
                      MapCase{"toc_search_kept_in_its_bank", TocAtBankEnd(), Blocks(500, 511), 500, 511}),
    [](const ::testing::TestParamInfo<MapCase>& i) { return std::string(i.param.what); });

TEST(PocketMory, UnitsAndPlanesInTheContext) {
    {
        SchemeHarness h(Device(), Settings(owntables::OneBank()));
        auto& s = static_cast<Pm&>(h.Build());
        ASSERT_EQ(h.PowerUp({{19, 0x1}, {21, 0x1}, {23, 0x1}, {25, 0x1}}), 0);
        Cxt want;
        want.nbad = want.half = 4;
        want.units = {{1, 1, 1, 1}};
        EXPECT_EQ(Hex(s.Context(0, 0), Pm::kCxtBytes), ref::ToHex(want.Build()));
    }
    {
        SchemeHarness h(Device(), Settings(TwoPlanes()));
        auto& s = static_cast<Pm&>(h.Build());
        // Area 5 is read every second block; 19 is not looked at.
        ASSERT_EQ(h.PowerUp({{12, 0x1}, {18, 0x1}, {19, 0x1}, {100, 0x1}}), 0);
        Cxt want;
        want.first_entry = 23;
        want.current = 0;
        want.nbad = 3;
        want.half = 2;
        want.list = {{0, 12}, {1, 100}};
        want.bitmap = {{0, 0xBF}, {1, 0xF7}};
        want.units = {{1, 0, 0, 0}};
        EXPECT_EQ(Hex(s.Context(0, 0), Pm::kCxtBytes), ref::ToHex(want.Build()));
    }
}

TEST(PocketMory, TooFewTocOrReserveBlocksFailTheSocket) {
    {
        SchemeHarness h(Device(), Settings(owntables::OneBank()));
        h.Build();
        EXPECT_EQ(h.PowerUp({{1, 0x2}, {2, 0x2}, {3, 0x2}}), 0);
        EXPECT_TRUE(tablestest::Logged(h, "Not enough blocks in TOC on DUT3 \n"));
        ASSERT_EQ(h.Reports().size(), 1u);
        EXPECT_EQ(h.Reports()[0].mask, 0x2);
    }
    {
        // A stop answer makes the result 1; the map is still completed.
        host::HostConfig cfg;
        cfg.miscompare.kind = host::MisCompareConfig::kStop;
        SchemeHarness h(Device(), cfg, Settings(owntables::OneBank()));
        h.Build();
        EXPECT_EQ(h.PowerUp({{1, 0x1}, {2, 0x1}, {3, 0x1}, {12, 0x1}}), 1);
        EXPECT_EQ(h.Translate(12)[0], 26u);
    }
    {
        // Nineteen bad reserve blocks leave one (45) for two bad area-4 blocks.
        Geometry g = Device();
        g.blk_bad_max = 40;
        host::HostConfig cfg;
        cfg.miscompare.kind = host::MisCompareConfig::kStop;
        SchemeHarness h(g, cfg, Settings(owntables::OneBank()));
        h.Build();
        BadList bad = {{10, 0x1}, {11, 0x1}};
        for (uint32_t b = 26; b < 45; ++b) bad.push_back({b, 0x1});
        EXPECT_EQ(h.PowerUp(bad), 1);
        EXPECT_TRUE(tablestest::Logged(h, "Not enough blocks in VFS reserved area on DUT4 \n"));
        EXPECT_EQ(h.Translate(10)[0], 45u);
        EXPECT_NE(h.Translate(11)[0], 26u);
    }
}

TEST(PocketMory, BadSystemBlockStopsBeforeMapping) {
    host::HostConfig cfg;
    cfg.miscompare.kind = host::MisCompareConfig::kStop;
    SchemeHarness h(Device(), cfg, Settings(owntables::TwoBanks()));
    h.Build();
    EXPECT_EQ(h.PowerUp({{512, 0x2}}), 1);
    EXPECT_TRUE(tablestest::Logged(h, "System block is bad, 512 bad block in socket 3 \n"));
    EXPECT_EQ(h.Translate(5)[0], NO_BLOCK);
}

TEST(PocketMory, EndSettingsAtTheDeviceSize) {
    Layout at_d = owntables::OneBank();
    at_d[6][1] = 1024;  // End(7) = D: its pad reaches block 1024, which is never named
    Layout open = owntables::OneBank();
    open[0][1] = 0xFFFFFFFFu;
    for (const Layout& l : {at_d, open}) {
        SchemeHarness h(Device(), Settings(l));
        EXPECT_FALSE(Raised([&] { h.Build(); }));
        for (const auto& c : h.Host().selection().calls()) EXPECT_FALSE(c.ignored) << c.block;
    }
    Layout past = owntables::OneBank();
    past[2][1] = 1025;
    SchemeHarness h(Device(), Settings(past));
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Partition End Address exceeds device size.");
}

TEST(PocketMory, PadsAreDeselectedPerBank) {
    SchemeHarness h(Device(), Settings(owntables::TwoBanks()));
    h.Build();
    host::Selection& sel = h.Host().selection();
    // Pads 2..3 and 8..9 in both banks; the unit blocks and block 0 selected.
    for (uint32_t b : {2u, 3u, 8u, 9u, 514u, 515u, 520u, 521u}) EXPECT_FALSE(sel.selected(1, b)) << b;
    for (uint32_t b : {0u, 1u, 4u, 18u, 512u, 530u, 1023u}) EXPECT_TRUE(sel.selected(1, b)) << b;
    EXPECT_GE(sel.commits(), 1u);
}

struct Refusal {
    const char* what;
    Layout layout;
    Geometry geometry;
};

Layout With(Layout l, int area, int field, uint32_t v) {
    l[area][field] = v;
    return l;
}

Geometry Pages(uint32_t main, uint32_t spare) {
    Geometry g;
    g.page_size = main;
    g.spare_size = spare;
    return g;
}

class PocketMoryRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(PocketMoryRefusal, OutOfRange) {
    SchemeHarness h(GetParam().geometry, Settings(GetParam().layout));
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "PocketMory area settings out of range");
}

Layout BanksBeyondMap() {
    Layout l = owntables::TwoBanks();
    l[6][1] = 600;  // bank 1's logical range would end at 1200
    l[6][2] = 555;
    return l;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PocketMoryRefusal,
    ::testing::Values(Refusal{"overlap", With(owntables::OneBank(), 1, 2, 4), Device()},
                      Refusal{"area7_past_its_end", With(owntables::OneBank(), 6, 2, 979), Device()},
                      Refusal{"reserve_over_800", With(With(owntables::OneBank(), 6, 0, 827), 6, 2, 197), Device()},
                      Refusal{"area5_over_8", With(owntables::OneBank(), 5, 0, 27), Device()},
                      Refusal{"bank_beyond_map", BanksBeyondMap(), Device()},
                      Refusal{"main_too_small", owntables::OneBank(), Pages(512, 16)},
                      Refusal{"spare_too_small", owntables::OneBank(), Pages(2048, 32)},
                      Refusal{"wrapping_length", With(owntables::OneBank(), 3, 2, 0xFFFFFFF8u), Device()}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.what); });

TEST(PocketMory, BlankImagePagesStayErasedGeneratedPagesNever) {
    SchemeHarness h(Device(), Settings(owntables::OneBank()));
    auto& s = h.Build();
    ASSERT_EQ(h.PowerUp({}), 0);
    h.LoadImage({});
    ImagePageInfo win = h.Window(0, 1024);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SET;
    uint8_t* ptr[4] = {};
    s.PageDataGet(5, 3, mode, ptr, win);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_EQ(ptr[0], nullptr);
    s.PageDataGet(18, 0, mode, ptr, win);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    for (int d = 0; d < 4; ++d) EXPECT_NE(ptr[d], nullptr);
    // Data in the image goes out as it is.
    Bytes img(size_t{2112} * 64 * 6, 0xFF);
    img[size_t{2112} * (5 * 64 + 3) + 100] = 0x42;
    h.LoadImage(img);
    win = h.Window(0, 1024);
    s.PageDataGet(5, 3, mode, ptr, win);
    ASSERT_NE(ptr[0], nullptr);
    EXPECT_EQ(ptr[0][100], 0x42);
}

TEST(PocketMory, UnitStatePageOn128PageBlocks) {
    SchemeHarness h(Device(128), Settings(owntables::TwoBanks()));
    auto& s = h.Build();
    ASSERT_EQ(h.PowerUp({{19, 0x1}, {512 + 21, 0x4}}), 0);
    h.LoadPatternImage();
    ImagePageInfo win = h.Window(0, 1024);
    const uint8_t units[2][4][4] = {{{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
                                    {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}}};
    for (uint32_t bank = 0; bank < 2; ++bank) {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
        uint8_t* ptr[4] = {};
        s.PageDataGet(512 * bank, 126, mode, ptr, win);
        ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
        for (int d = 0; d < 4; ++d) {
            Bytes main(2048, 0xFF);
            std::memcpy(main.data(), units[bank][d], 4);
            EXPECT_EQ(Hex(ptr[d], 2048), ref::ToHex(main)) << bank << " " << d;
            EXPECT_EQ(Hex(ptr[d] + 2048, 64), ref::ToHex(owntables::PocketMorySpare(main.data(), false)));
        }
        // The page before it is the image's.
        s.PageDataGet(512 * bank, 125, mode, ptr, win);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    }
}

TEST(PocketMory, SecondInitializeKeepsItsBuffers) {
    owntables::ExpectSecondInitializeKeeps(Device(), Settings(owntables::TwoBanks()), {{11, 0x1}, {524, 0x2}}, {11, 524, 18});
}

}  // namespace
