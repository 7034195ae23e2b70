// Pantech bad-block management on its own geometry (2048 blocks of 8 pages
// of 2048 + 64 bytes), and its refusal on this device.
#include <gtest/gtest.h>

#include "bbm/schemes/boot/BBMgr_PantechH9_Skip.h"
#include "tests/bbm/schemes/boot/boot_util.h"

namespace {

using namespace boottest;
using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;

Geometry PantechGeometry() {
    Geometry g;
    g.dev_blocks = 2048;
    g.img_blocks = 2048;
    g.pages_per_blk = 8;
    g.blk_bad_max = 40;
    return g;
}

std::string Sizes(uint32_t boot, uint32_t d1, uint32_t d2) {
    return Select(118) + "Pantech_Skip: Boot and DMSS Size (in blocks)=" + std::to_string(boot) +
           "\nPantech_Skip: Data 1 Size (in blocks)=" + std::to_string(d1) +
           "\nPantech_Skip: Data 2 Size (in blocks)=" + std::to_string(d2) + "\n";
}

const BBMgr_PantechH9_Skip& Pantech(SchemeHarness& h) { return *dynamic_cast<BBMgr_PantechH9_Skip*>(h.Scheme()); }
Bytes System(SchemeHarness& h, int s) {
    const uint8_t* p = Pantech(h).SystemBlock(s);
    return Bytes(p, p + 16384);
}
std::vector<uint32_t> Drive(const Bytes& sb, uint32_t d) {
    const uint32_t base = 2560 + 2048 * d;
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < Le32(sb, base + 8); ++i) out.push_back(Le32(sb, base + 12 + 4 * i));
    return out;
}

TEST(PantechOnThisDevice, Refused) {
    SchemeHarness h(bbmtest::ThisDevice(), Sizes(10, 20, 30));
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Pantech_Skip: device needs at least 2048 blocks, 2048 + 64-byte pages and 8 pages per block");
    EXPECT_TRUE(h.Host().selection().calls().empty());
}

TEST(PantechSelection, OnlyTheSizedPartOfEachPartition) {
    SchemeHarness h(PantechGeometry(), Sizes(10, 20, 30));
    h.Build();
    const auto& sel = h.Host().selection();
    for (uint32_t b = 0; b < 2048; ++b) {
        const bool off = (b >= 10 && b <= 383) || (b >= 404 && b <= 1023) || (b >= 1054 && b <= 2046);
        ASSERT_EQ(sel.selected(1, b), !off) << b;
    }
    EXPECT_EQ(sel.commits(), 1u);
    EXPECT_EQ(h.Scheme()->NumBlocksProgGet(), 2008u);
}

class PantechMap : public ::testing::Test {
protected:
    PantechMap() : h(PantechGeometry(), Sizes(10, 20, 30)) { h.Build(); }
    SchemeHarness h;
};

TEST_F(PantechMap, EachPartitionWalkedFromItsOwnStart) {
    ASSERT_EQ(h.PowerUp({{3, 0x1}, {5, 0x1}, {390, 0x1}, {1030, 0x1}, {1500, 0x1}, {0, 0x2}, {384, 0x2},
                         {385, 0x2}, {12, 0x4}, {390, 0x4}, {391, 0x4}}),
              0);
    const uint32_t first[10] = {0, 1, 2, 4, 6, 7, 8, 9, 10, 11};
    for (uint32_t lb = 0; lb < 10; ++lb) EXPECT_EQ(h.Translate(lb)[0], first[lb]) << lb;
    EXPECT_EQ(h.Translate(384)[0], 384u);
    EXPECT_EQ(h.Translate(389)[0], 389u);
    EXPECT_EQ(h.Translate(390)[0], 391u);
    EXPECT_EQ(h.Translate(403)[0], 404u);
    EXPECT_EQ(h.Translate(1029)[0], 1029u);
    EXPECT_EQ(h.Translate(1030)[0], 1031u);
    EXPECT_EQ(h.Translate(1500)[0], 1502u);
    EXPECT_EQ(h.Translate(2007)[0], 2009u);
    const auto e = Raised([&] { h.Translate(10); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "A bad block (unused) padding sector is being translated.");

    const Bytes sb0 = System(h, 0);
    EXPECT_EQ(ToHexOf(Slice(sb0, 2560, 20)), "4F 4B 4E 46 53 31 53 30 02 00 00 00 30 00 00 00 50 00 00 00");
    EXPECT_EQ(Drive(sb0, 1), (std::vector<uint32_t>{6240}));
    EXPECT_EQ(Drive(sb0, 2), (std::vector<uint32_t>{16480, 24000}));

    EXPECT_EQ(h.Translate(0)[1], 1u);
    EXPECT_EQ(h.Translate(384)[1], 386u);
    const Bytes sb1 = System(h, 1);
    EXPECT_EQ(Drive(sb1, 0), (std::vector<uint32_t>{0}));
    EXPECT_EQ(Drive(sb1, 1), (std::vector<uint32_t>{6144, 6160}));

    // Block 12 lies beyond the boot size: met by no walk, listed nowhere.
    EXPECT_EQ(h.Translate(390)[2], 392u);
    const Bytes sb2 = System(h, 2);
    EXPECT_TRUE(Drive(sb2, 0).empty());
    EXPECT_EQ(Drive(sb2, 1), (std::vector<uint32_t>{6240, 6256}));
    EXPECT_TRUE(Drive(System(h, 3), 2).empty());
}

TEST_F(PantechMap, SystemBlockAndItsPagesOnDevice) {
    ASSERT_EQ(h.PowerUp({{3, 0x1}}), 0);
    const Bytes sb = System(h, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sb.data())), "OKNFS_SYS_FAT_100S");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sb.data() + 15872)), "OKNFS_SYS_FAT_100S");
    EXPECT_EQ(ToHexOf(Slice(sb, 512, 16)), "03 00 00 00 0D 00 00 00 0B 00 00 00 FF FF FF FF");
    EXPECT_EQ(ToHexOf(Slice(sb, 528, 16)), "01 00 01 00 10 00 00 00 F0 17 00 00 FF FF FF FF");
    EXPECT_EQ(ToHexOf(Slice(sb, 692, 12)), "01 00 01 00 00 18 00 00 00 28 00 00");
    EXPECT_EQ(ToHexOf(Slice(sb, 856, 12)), "01 00 01 00 00 40 00 00 00 40 00 00");
    EXPECT_EQ(std::string(sb.begin() + 2560 + 2040, sb.begin() + 2560 + 2048), "OKNFS1S0");

    for (uint32_t page = 0; page < 8; ++page) {
        const PageData d = GetPage(h, 0, page);
        ASSERT_EQ(d.mode, BadBlockMgr::DATA_MODE_SET);
        EXPECT_EQ(d.ptr[2], Pantech(h).PageImage(2) + 2112 * page);
        const Bytes& p = d.bytes[0];
        if (page == 0) {
            EXPECT_EQ(ToHexOf(Slice(p, 0, 4)), "46 4E 4B 4F");
            EXPECT_EQ(ToHexOf(Slice(p, 528, 12)), "00 00 00 03 00 00 00 0D 00 00 00 0B");
            EXPECT_EQ(ToHexOf(Slice(p, 520, 8)), "03 BF B9 D0 61 D9 44 CC");
        }
        if (page < 2) {
            EXPECT_EQ(ToHexOf(Slice(p, 2048, 4)), "FF FF FF FF");
        }
        // Every sector is its 520 bytes, groups reversed, and their code.
        for (uint32_t k = 0; k < 4; ++k) {
            Bytes w(520, 0xFF);
            for (uint32_t j = 0; j < 512; ++j) w[j] = sb[2048 * page + 512 * k + j];
            if (page < 2 && k == 0) {
                for (uint32_t j = 0; j < 4; ++j) w[512 + j] = sb[2048 * page + 2000 + j];
            }
            for (uint32_t j = 0; j < 520; ++j) ASSERT_EQ(p[528 * k + j], w[4 * (j / 4) + 3 - j % 4]) << page << k << j;
        }
    }
    const PageData other = GetPage(h, 1, 0);
    EXPECT_EQ(other.mode, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_EQ(other.ptr[0], ImagePtr(h, 1, 0));
    // Pages past the block are refused.
    const auto e = Raised([&] { GetPage(h, 0, 8); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 40u);
}

TEST(PantechPages, DataBytes2000To2003TravelInSectorZerosSpare) {
    // 370 bad blocks in the boot area: drive 0's list reaches system-block
    // bytes 4048..4051, that is bytes 2000..2003 of page 1.
    Geometry g = PantechGeometry();
    g.blk_bad_max = 400;
    SchemeHarness h(g, Sizes(10, 0, 0));
    h.Build();
    BadList bad;
    for (uint32_t b = 1; b <= 370; ++b) bad.push_back({b, 0x1});
    ASSERT_EQ(h.PowerUp(bad), 0);
    EXPECT_EQ(h.Translate(9)[0], 379u);
    EXPECT_EQ(ToHexOf(Slice(System(h, 0), 4048, 4)), "20 17 00 00");  // 16 x 370
    const Bytes p = GetPage(h, 0, 1).bytes[0];
    EXPECT_EQ(ToHexOf(Slice(p, 512, 4)), "00 00 17 20");
    EXPECT_EQ(ToHexOf(Slice(p, 2048, 4)), "FF FF FF FF");
}

struct BadPantech {
    const char* what;
    std::string settings;
    uint32_t max;
    const char* text;
};
class PantechRefusal : public ::testing::TestWithParam<BadPantech> {};
TEST_P(PantechRefusal, RefusedAtInitialize) {
    Geometry g = PantechGeometry();
    g.blk_bad_max = GetParam().max;
    SchemeHarness h(g, GetParam().settings);
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, GetParam().text);
}
INSTANTIATE_TEST_SUITE_P(
    Settings, PantechRefusal,
    ::testing::Values(BadPantech{"boot", Sizes(385, 0, 0), 40, "Too many bytes in Boot and DMSS Code"},
                      BadPantech{"data1", Sizes(0, 641, 0), 40, "Data 1 Size too large"},
                      BadPantech{"data2", Sizes(0, 0, 1024), 40, "Data 2 Size too large"},
                      BadPantech{"missing", Select(118) + "Pantech_Skip: Boot and DMSS Size (in blocks)=1\n", 40,
                                 "Missing parameter: Pantech_Skip: Data 1 Size (in blocks)"},
                      BadPantech{"list room", Sizes(1, 1, 1), 508, "Parameter out of range: BB: max allowed"}),
    [](const ::testing::TestParamInfo<BadPantech>& i) { return ref::RowName(i.index, i.param.what); });

TEST(PantechWalks, FullPartitionsAndAnEmptyBootArea) {
    SchemeHarness full(PantechGeometry(), Sizes(384, 0, 0));
    full.Build();
    const auto e = Raised([&] { full.PowerUp({{100, 0x8}}); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Device Block in block map exceeds device FS start.");

    SchemeHarness empty(PantechGeometry(), Sizes(0, 5, 5));
    empty.Build();
    EXPECT_TRUE(empty.Host().selection().selected(1, 0));
    ASSERT_EQ(empty.PowerUp({}), 0);
    const auto e0 = Raised([&] { empty.Translate(0); });
    ASSERT_TRUE(e0);
    EXPECT_EQ(e0->text, "A bad block (unused) padding sector is being translated.");
    empty.Destroy();
    EXPECT_EQ(empty.Host().memory().live_bytes(), 0u);
}

}  // namespace
