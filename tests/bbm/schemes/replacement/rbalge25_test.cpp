// RBALGE25 on a 2048-block device: its BCH code over GF(2^14), the table page
// in physical block 0 with the parity of every sector, the shifted block map,
// the reserve from the device end down to 1985, and the refusal of devices
// that cannot hold the layout.
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/codes/Bch4m14_code.h"
#include "bbm/schemes/replacement/BBMgr_RBA_LGE25.h"
#include "tests/bbm/schemes/replacement/OwnTablesTestUtil.h"
#include "tests/bbm/schemes/table_page/TablesTestUtil.h"

namespace {

using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;
using ref::Bytes;
using tablestest::BadList;

Bytes SectorParity(const Bytes& sector) {
    Bytes out(7);
    BBMgrRBALGE25::nand_calculate_ecc_BRCM_bch(sector.data(), out.data());
    return out;
}

Bytes WithFill(Bytes sector) {
    sector.insert(sector.end(), 9, 0xFF);
    return sector;
}

TEST(Rbalge25Code, WorkedValues) {
    Bytes abc(512, 0);
    abc[0] = 'a';
    abc[1] = 'b';
    abc[2] = 'c';
    EXPECT_EQ(ref::ToHex(SectorParity(ref::Fill(512, 0xFF))), "5A 5C A9 0D 3F 49 C0");
    EXPECT_EQ(ref::ToHex(SectorParity(ref::Fill(512, 0x00))), "EE 94 23 4B A3 78 19");
    EXPECT_EQ(ref::ToHex(SectorParity(abc)), "A6 77 7B 01 68 12 00");
    // The shared parameter set over any message: only all zeros give zero.
    Bytes zero(7, 0xAA);
    bch4m14::Parity(Bytes(521, 0).data(), 521, zero.data());
    EXPECT_EQ(ref::ToHex(zero), "00 00 00 00 00 00 00");
}

TEST(Rbalge25Code, AgreesWithTheBitSerialDivision) {
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        const Bytes sector = ref::Random(512, seed * 977);
        EXPECT_EQ(ref::ToHex(SectorParity(sector)), ref::ToHex(owntables::Brcm14Parity(WithFill(sector)))) << seed;
        const Bytes msg = ref::Random(521, seed * 31);
        Bytes got(7);
        bch4m14::Parity(msg.data(), msg.size(), got.data());
        EXPECT_EQ(ref::ToHex(got), ref::ToHex(owntables::Brcm14Parity(msg))) << seed;
    }
}

Geometry G2048(uint32_t bad_max = 40) {
    Geometry g;
    g.dev_blocks = g.img_blocks = 2048;
    g.pages_per_blk = 4;
    g.blk_bad_max = bad_max;
    return g;
}

const std::string kSel = tablestest::Sel(271);

uint8_t* Page(BadBlockMgr& s, SchemeHarness& h, uint32_t block, uint32_t page, int dut,
              BadBlockMgr::DATA_MODE_E* mode_out = nullptr) {
    ImagePageInfo win = h.Window(0, h.Geo().img_blocks);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    uint8_t* ptr[4] = {};
    s.PageDataGet(block, page, mode, ptr, win);
    if (mode_out != nullptr) *mode_out = mode;
    return mode == BadBlockMgr::DATA_MODE_GANG ? ptr[0] : ptr[dut];
}

// The table page: the head, zeros, and in each sector's spare group nine
// 0xFF bytes and the sector's parity.
Bytes TablePage(const Bytes& head) {
    Bytes p(2112, 0x00);
    std::copy(head.begin(), head.end(), p.begin());
    for (int k = 0; k < 4; ++k) {
        std::memset(p.data() + 2048 + 16 * k, 0xFF, 9);
        const Bytes par = owntables::Brcm14Parity(WithFill(Bytes(p.begin() + 512 * k, p.begin() + 512 * (k + 1))));
        std::copy(par.begin(), par.end(), p.begin() + 2048 + 16 * k + 9);
    }
    return p;
}

TEST(Rbalge25, NoBadBlocks) {
    SchemeHarness h(G2048(), kSel);
    BadBlockMgr& s = h.Build();
    EXPECT_EQ(s.NumBlocksProgGet(), 1984u);
    EXPECT_EQ(s.BlkBadMax(), 40u);
    EXPECT_TRUE(tablestest::Logged(h, "Device Total Blocks=2048, Reserved Area Blocks = 64"));
    EXPECT_TRUE(tablestest::Logged(h, "User Block Start=1"));
    const host::Selection& sel = h.Host().selection();
    EXPECT_TRUE(sel.selected(1, 1976));
    EXPECT_TRUE(sel.selected(1, 1983));
    for (uint32_t b = 1984; b < 2048; ++b) EXPECT_FALSE(sel.selected(1, b)) << b;

    ASSERT_EQ(h.PowerUp({}), 0);
    EXPECT_EQ(h.Translate(0)[0], 1u);
    EXPECT_EQ(h.Translate(1975)[3], 1976u);
    EXPECT_EQ(h.Translate(1976)[0], 0u);
    EXPECT_EQ(h.Translate(1983)[0], 1984u);
    h.LoadPatternImage();
    BadBlockMgr::DATA_MODE_E mode;
    const uint8_t* p = Page(s, h, 1976, 0, 0, &mode);
    ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    const Bytes want = TablePage(ref::Hex("A7 A5 92 81 00 00 00 00 FF 07 00 00"));
    EXPECT_EQ(ref::ToHex(p, 2112), ref::ToHex(want));
    // Sectors 1..3 hold zeros: the worked parity of a zero sector.
    EXPECT_EQ(ref::ToHex(p + 2048 + 16 + 9, 7), "EE 94 23 4B A3 78 19");
    // The table block's other pages stay erased; other blocks are the image.
    for (uint32_t pg = 1; pg < 4; ++pg) {
        EXPECT_EQ(Page(s, h, 1976, pg, 0, &mode), nullptr);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    }
    EXPECT_EQ(Page(s, h, 1975, 0, 0)[3], 0xB7);  // the pattern's block number
}

TEST(Rbalge25, WorkedExampleWithTwoBadBlocks) {
    SchemeHarness h(G2048(), kSel);
    BadBlockMgr& s = h.Build();
    ASSERT_EQ(h.PowerUp({{5, 0x1}, {9, 0x1}}), 0);
    EXPECT_EQ(h.Translate(4)[0], 2047u);
    EXPECT_EQ(h.Translate(8)[0], 2046u);
    EXPECT_EQ(h.Translate(4)[1], 5u);
    EXPECT_EQ(h.Translate(5)[0], 6u);
    h.LoadPatternImage();
    const uint8_t* p = Page(s, h, 1976, 0, 0);
    const Bytes want = TablePage(
        ref::Hex("A7 A5 92 81 02 00 00 00 FD 07 00 00 05 00 00 00 FF 07 00 00 09 00 00 00 FE 07 00 00"));
    EXPECT_EQ(ref::ToHex(p, 2112), ref::ToHex(want));
}

struct ReserveCase {
    const char* what;
    std::vector<uint32_t> bad;  // DUT 0
    uint32_t logical;
    uint32_t physical;
    const char* head;  // bytes 0..11 of the table page
    const char* line;  // nullptr: the socket does not fail
};

std::vector<uint32_t> Run(uint32_t first, uint32_t n) {
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < n; ++i) v.push_back(first + i);
    return v;
}

std::vector<uint32_t> Plus(std::vector<uint32_t> v, uint32_t b) {
    v.push_back(b);
    return v;
}

class Rbalge25Reserve : public ::testing::TestWithParam<ReserveCase> {};

TEST_P(Rbalge25Reserve, Case) {
    const ReserveCase& c = GetParam();
    host::HostConfig cfg;
    cfg.miscompare.kind = host::MisCompareConfig::kStop;
    SchemeHarness h(G2048(64), cfg, kSel);
    BadBlockMgr& s = h.Build();
    BadList bad;
    for (uint32_t b : c.bad) bad.push_back({b, 0x1});
    EXPECT_EQ(h.PowerUp(bad), c.line != nullptr ? 1 : 0);
    EXPECT_EQ(h.Translate(c.logical)[0], c.physical);
    if (c.line != nullptr) {
        EXPECT_TRUE(tablestest::Logged(h, c.line));
    } else {
        EXPECT_TRUE(h.Reports().empty());
    }
    h.LoadPatternImage();
    EXPECT_EQ(ref::ToHex(Page(s, h, 1976, 0, 0), 12), c.head);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rbalge25Reserve,
    ::testing::Values(
        ReserveCase{"bad_reserve_block_passed", {5, 2047}, 4, 2046, "A7 A5 92 81 02 00 00 00 FD 07 00 00", nullptr},
        ReserveCase{"reserve_down_to_1985", Run(100, 63), 161, 1985, "A7 A5 92 81 3F 00 00 00 C0 07 00 00", nullptr},
        ReserveCase{"block_1984_never_handed_out", Run(100, 64), 162, NO_BLOCK, "A7 A5 92 81 40 00 00 00 C0 07 00 00",
                    "Not enough reserved blocks for bad block 163 on Skt4"},
        ReserveCase{"bad_1984", {5, 1984}, 1983, NO_BLOCK, "A7 A5 92 81 01 00 00 00 FE 07 00 00",
                    "Not enough reserved blocks for bad block 1984 on Skt4"},
        ReserveCase{"bad_1984_passed_over_by_the_run", Plus(Run(100, 62), 1984), 160, 1986,
                    "A7 A5 92 81 3E 00 00 00 C1 07 00 00", "Not enough reserved blocks for bad block 1984 on Skt4"}),
    [](const ::testing::TestParamInfo<ReserveCase>& i) { return std::string(i.param.what); });

TEST(Rbalge25, BadBlockZero) {
    SchemeHarness h(G2048(), kSel);
    h.Build();
    h.PowerUp({{0, 0x2}});
    EXPECT_TRUE(tablestest::Logged(h, "Block 0 is bad on Skt3"));
    EXPECT_TRUE(tablestest::Logged(h, "0 block is bad block on DUT3 \n"));
    EXPECT_EQ(h.Translate(1976)[1], NO_BLOCK);
    EXPECT_EQ(h.Translate(1976)[0], 0u);
}

TEST(Rbalge25, RefusesDevicesThatCannotHoldTheLayout) {
    Geometry small_pages = G2048();
    small_pages.page_size = 512;
    small_pages.spare_size = 16;
    Geometry just_short = G2048();
    just_short.dev_blocks = just_short.img_blocks = 1985;
    for (const Geometry& g : {bbmtest::ThisDevice(), small_pages, just_short}) {
        SchemeHarness h(g, kSel);
        const auto e = Raised([&] { h.Build(); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, "RBALGE25 needs more than 1985 blocks and 2048+64 byte pages");
    }
    Geometry least = G2048();
    least.dev_blocks = least.img_blocks = 1986;
    SchemeHarness h(least, kSel);
    EXPECT_FALSE(Raised([&] { h.Build(); }));
}

TEST(Rbalge25, SecondInitializeKeepsItsBuffers) {
    owntables::ExpectSecondInitializeKeeps(G2048(), kSel, {{5, 0x1}, {9, 0x3}}, {4, 8, 1976});
}

}  // namespace
