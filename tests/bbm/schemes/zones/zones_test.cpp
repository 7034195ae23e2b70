// The 1000-logical-block zone schemes (21, 54): one zone on this device,
// further zones on synthetic geometries of 2048 blocks and more.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "bbm/schemes/zones/BBMgr_1000_Logical_Block_Skip.h"
#include "bbm/schemes/zones/BBMgr_1000_Logical_Block_Skip_2.h"
#include "tests/bbm/BbmTestUtil.h"
#include "tests/bbm/schemes/zones/SkipZonesTestUtil.h"

namespace {

using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;
using skipzones::BadList;
using skipzones::Phys;
using skipzones::Select;

// A device with small pages, so thousands of blocks stay cheap. The image is as large as the
// device and does not limit the counts, and the default limit of 40 lets a test list more bad
// blocks than one zone can absorb.
Geometry Zoned(uint32_t blocks, uint32_t max = 40) {
    Geometry g;
    g.dev_blocks = blocks;
    g.img_blocks = blocks;
    g.pages_per_blk = 2;
    g.blk_bad_max = max;
    g.page_size = 512;
    g.spare_size = 16;
    return g;
}

// One logical block and the physical block expected on all four sockets, which are free of bad
// blocks in this test.
struct MapCase {
    uint32_t id;
    uint32_t logical;
    uint32_t physical;
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << "id " << c.id << " logical " << c.logical; }

class ZoneMap : public ::testing::TestWithParam<MapCase> {};

TEST_P(ZoneMap, PlacesLogicalBlocksInTheirZones) {
    const MapCase c = GetParam();
    // 4096 blocks make four whole zones of 1024.
    SchemeHarness h(Zoned(4096), Select(c.id));
    h.Build();
    h.PowerUp({});
    EXPECT_EQ(h.Translate(c.logical), (Phys{c.physical, c.physical, c.physical, c.physical}));
}

// In scheme 21 zone 0 takes 1001 logical blocks and the later zones 1000, so they start at logical
// 1001, 2001 and 3001. In scheme 54 each zone takes 1000: logical 3999 is block 999 of zone 3, at
// 3072 + 999 = 4071.
INSTANTIATE_TEST_SUITE_P(Zones, ZoneMap,
                         ::testing::Values(MapCase{21, 0, 0}, MapCase{21, 1000, 1000}, MapCase{21, 1001, 1024},
                                           MapCase{21, 2000, 2023}, MapCase{21, 2001, 2048}, MapCase{21, 3001, 3072},
                                           MapCase{54, 999, 999}, MapCase{54, 1000, 1024}, MapCase{54, 1999, 2023},
                                           MapCase{54, 2000, 2048}, MapCase{54, 3999, 4071}));

// Bad blocks count only from the zone's first block: a bad block in zone 0
// moves nothing in zone 1, one in zone 1 moves nothing in zone 0.
TEST(ZoneWalk, BadBlocksCountOnlyInsideTheirZone) {
    SchemeHarness h(Zoned(2048), Select(21));
    h.Build();
    // Block 5 is bad on DUT 0 in zone 0, and block 1030 is bad on DUT 1 in zone 1.
    h.PowerUp({{5, 0x1}, {1030, 0x2}});
    EXPECT_EQ(h.Translate(4), (Phys{4, 4, 4, 4}));
    EXPECT_EQ(h.Translate(5), (Phys{6, 5, 5, 5}));
    // The last logical block of zone 0 moves up by one on DUT 0 and is still inside the zone.
    EXPECT_EQ(h.Translate(1000), (Phys{1001, 1000, 1000, 1000}));
    // Zone 1 starts at 1024 on DUT 0 as well; the shift from block 5 ends with zone 0.
    EXPECT_EQ(h.Translate(1001), (Phys{1024, 1024, 1024, 1024}));
    // Logical 1007 is the seventh block of zone 1, so its plain position is 1030, which is bad on
    // DUT 1.
    EXPECT_EQ(h.Translate(1007), (Phys{1030, 1031, 1030, 1030}));

    SchemeHarness h2(Zoned(2048), Select(54));
    h2.Build();
    h2.PowerUp({{5, 0x1}, {1030, 0x2}});
    EXPECT_EQ(h2.Translate(999), (Phys{1000, 999, 999, 999}));
    EXPECT_EQ(h2.Translate(1000), (Phys{1024, 1024, 1024, 1024}));
    // Scheme 54 starts zone 1 one logical block earlier, so 1006 is the block that meets the bad
    // one.
    EXPECT_EQ(h2.Translate(1006), (Phys{1030, 1031, 1030, 1030}));
}

// On a socket the zone check fails, the blocks that do not fit their zone
// have no block there: no walk past the device, none into the next zone.
struct UnfitCase {
    uint32_t id;
    uint32_t zone;
    uint32_t bad;  // listed blocks in that zone on DUT 2, from its block 10
    uint32_t logical;
    uint32_t dut2;  // DUT 2's block; the other DUTs keep the plain position
};

void PrintTo(const UnfitCase& c, std::ostream* os) {
    *os << "id " << c.id << " zone " << c.zone << " bad " << c.bad << " logical " << c.logical;
}

class ZoneUnfit : public ::testing::TestWithParam<UnfitCase> {};

// Overfills one zone on DUT 2 and checks a logical block at its edge. The other sockets have no
// bad blocks and must give the plain position.
TEST_P(ZoneUnfit, BlocksThatDoNotFitTheirZoneHaveNoBlock) {
    const UnfitCase c = GetParam();
    // For zone 0 the device ends with the zone, so a walk that goes too far would leave the
    // device. For zone 1 another zone follows, so it would run into that one instead.
    SchemeHarness h(Zoned(c.zone == 0 ? 1024 : 3072), Select(c.id));
    BadBlockMgr& s = h.Build();
    h.PowerUp(skipzones::Range(c.zone * 1024 + 10, c.bad, 0x4));
    // Scheme 21 puts one more logical block into zone 0, which the zone number and the plain
    // position have to allow for.
    const uint32_t extra = c.id == 21 ? 1 : 0;
    // The first test keeps logical 0 from wrapping around in the unsigned subtraction. For scheme
    // 21, logical 1000 gives 999 / 1000 = 0 and is still in zone 0.
    const uint32_t zone = c.logical < extra ? 0 : (c.logical - extra) / 1000;
    // Each earlier zone leaves 24 blocks unused, less the extra one of zone 0. For scheme 21,
    // logical 2000 is in zone 1 and gives 2000 + 24 - 1 = 2023.
    const uint32_t plain = c.logical + 24 * zone - (zone == 0 ? 0 : extra);
    // The block has to be one the scheme really offers, so that NO_BLOCK comes from the zone and
    // not from a number out of range.
    ASSERT_LT(c.logical, s.NumBlocksProgGet());
    EXPECT_EQ(h.Translate(c.logical), (Phys{plain, plain, c.dut2, plain}));
}

// With 25 bad blocks a zone has 999 good ones. Scheme 54 then fits logical 0 .. 998 in zone 0,
// with 998 on block 1023, and 999 has no block. Logical 2000 starts the next zone and stays at
// 2048.
INSTANTIATE_TEST_SUITE_P(
    Zones, ZoneUnfit,
    ::testing::Values(UnfitCase{54, 0, 25, 999, NO_BLOCK}, UnfitCase{54, 0, 25, 998, 1023},
                      UnfitCase{21, 0, 24, 1000, NO_BLOCK}, UnfitCase{21, 0, 24, 999, 1023},
                      UnfitCase{54, 1, 25, 1999, NO_BLOCK}, UnfitCase{54, 1, 25, 2000, 2048},
                      UnfitCase{21, 1, 25, 2000, NO_BLOCK}, UnfitCase{21, 1, 25, 1999, 2047}));

// Device blocks, image blocks and the count that both the program and the read side must report.
struct CountCase {
    uint32_t id;
    uint32_t blocks;
    uint32_t img;
    uint32_t count;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << "id " << c.id << " D " << c.blocks << " img " << c.img; }

class ZoneCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(ZoneCounts, ProgramAndReadCounts) {
    const CountCase c = GetParam();
    Geometry g = c.blocks == 1024 ? bbmtest::ThisDevice() : Zoned(c.blocks);
    g.img_blocks = c.img;
    SchemeHarness h(g, Select(c.id));
    BadBlockMgr& s = h.Build();
    EXPECT_EQ(s.NumBlocksProgGet(), c.count);
    EXPECT_EQ(s.NumBlocksReadGet(), c.count);
}

// A smaller image limits the count, as 500 shows. A partial zone adds all its blocks: 2500 - 2048
// = 452 on top of 2001 or 2000 gives 2453 and 2452.
INSTANTIATE_TEST_SUITE_P(Zones, ZoneCounts,
                         ::testing::Values(CountCase{21, 1024, 1024, 1001}, CountCase{54, 1024, 1024, 1000},
                                           CountCase{21, 1024, 500, 500}, CountCase{21, 2048, 2048, 2001},
                                           CountCase{54, 2048, 2048, 2000}, CountCase{21, 2500, 2500, 2453},
                                           CountCase{54, 2500, 2500, 2452}));

// This device is one zone: the last logical block of each scheme sits on the
// last good block of the zone even with a full list.
TEST(ZoneWalk, ThisDeviceIsOneZone) {
    SchemeHarness h(bbmtest::ThisDevice(), Select(21));
    BadBlockMgr& s = h.Build();
    EXPECT_EQ(static_cast<BBMgr_1000_Logical_Block_Skip&>(s).Zones(), 1u);
    // Twenty bad blocks in a row, 100 .. 119, on DUT 3.
    BadList bad = skipzones::Range(100, 20, 0x8);
    EXPECT_EQ(h.PowerUp(bad), 0);
    EXPECT_EQ(h.Translate(1000), (Phys{1000, 1000, 1000, 1020}));
    EXPECT_EQ(h.Translate(99), (Phys{99, 99, 99, 99}));
    // Logical 100 has to pass the whole run and lands on 120, while 99 just before it does not
    // move.
    EXPECT_EQ(h.Translate(100), (Phys{100, 100, 100, 120}));
}

// A walk past the device raises 40 on any socket (the partial zone past the
// last whole zone has no spares).
TEST(ZoneWalk, AWalkPastTheDeviceRaises40) {
    for (uint32_t id : {21u, 54u}) {
        // 2100 blocks are two whole zones plus 52 blocks, and those 52 are all used for data.
        SchemeHarness h(Zoned(2100), Select(id), 0xD);  // DUT 1 not populated
        BadBlockMgr& s = h.Build();
        s.NewDevicesNotify();
        // Reports the bad block on the socket that is not populated, to show that the walk covers
        // it too.
        s.ReportBadBlock(0x2, 2060);
        // This block belongs on 2099, the last block of the device. Skipping 2060 pushes it to
        // 2100, which does not exist.
        const uint32_t last = s.NumBlocksProgGet() - 1;
        const auto e = Raised([&] { h.Translate(last); });
        ASSERT_TRUE(e) << id;
        EXPECT_EQ(e->code, 40u);
        EXPECT_FALSE(e->has_text);
        // The largest 32-bit number must end in the same error and not wrap around to a valid
        // block.
        const auto e2 = Raised([&] { h.Translate(0xFFFFFFFFu); });
        ASSERT_TRUE(e2) << id;
        EXPECT_EQ(e2->code, 40u);
    }
}

TEST(ZoneInit, FewerThan1024BlocksAreRefused) {
    for (uint32_t id : {21u, 54u}) {
        Geometry g = bbmtest::ThisDevice();
        // One block less than a whole zone.
        g.dev_blocks = 1023;
        g.img_blocks = 1023;
        SchemeHarness h(g, Select(id));
        const auto e = Raised([&] { h.Build(); });
        ASSERT_TRUE(e) << id;
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, "Device does not contain the correct number of blocks for this method");
    }
}

// ---------------------------------------------------------------- zone checks

struct ZoneCheckCase {
    uint32_t id;
    uint32_t zone;
    uint32_t bad;  // listed blocks in that zone on DUT 2
    bool fails;
};

void PrintTo(const ZoneCheckCase& c, std::ostream* os) {
    *os << "id " << c.id << " zone " << c.zone << " bad " << c.bad;
}

class ZoneCheck : public ::testing::TestWithParam<ZoneCheckCase> {};

// Fills one zone on DUT 2 up to or past the threshold and checks the log line and the report to
// the host. The power-up result stays 0 either way, since the other sockets can go on.
TEST_P(ZoneCheck, AZoneWithTooManyBadBlocksFailsThatSocketAlone) {
    const ZoneCheckCase c = GetParam();
    SchemeHarness h(Zoned(2048), Select(c.id));
    h.Build();
    // Drops the lines written while building, so the counts below cover the scan alone.
    h.ClearLog();
    BadList bad = skipzones::Range(c.zone * 1024 + 10, c.bad, 0x4);
    // This block is in zone 1 too, but on DUT 0. It must not be added to the count of DUT 2.
    bad.push_back({1500, 0x1});
    EXPECT_EQ(h.PowerUp(bad), 0);
    const std::string line =
        "Too many bad blocks in DUT3 (Zone " + std::to_string(c.zone) + ": " + std::to_string(c.bad) + " blks)";
    if (c.fails) {
        EXPECT_EQ(skipzones::Count(h.Log(), line), 1);
        ASSERT_EQ(h.Reports().size(), 1u);
        EXPECT_EQ(h.Reports()[0].op, 6u);
        // The mask names just DUT 2, which the log line calls DUT3 because it counts from 1.
        EXPECT_EQ(h.Reports()[0].mask, 0x04);
        EXPECT_EQ(h.Reports()[0].address, 0u);
        EXPECT_EQ(h.Reports()[0].data, 1u);
    } else {
        EXPECT_EQ(skipzones::Count(h.Log(), line), 0);
        EXPECT_TRUE(h.Reports().empty());
    }
}

// The pairs sit on both sides of the threshold: scheme 21 accepts 22 bad blocks in zone 1 and
// fails 23, scheme 54 accepts 24 and fails 25. The zone 0 cases use the same failing counts.
INSTANTIATE_TEST_SUITE_P(Zones, ZoneCheck,
                         ::testing::Values(ZoneCheckCase{21, 1, 23, true}, ZoneCheckCase{21, 1, 22, false},
                                           ZoneCheckCase{21, 0, 23, true}, ZoneCheckCase{54, 1, 25, true},
                                           ZoneCheckCase{54, 1, 24, false}, ZoneCheckCase{54, 0, 25, true}));

// Only the first failing zone of a socket is reported; the host's stop answer
// makes the scan result 1.
TEST(ZoneCheck, OneReportPerSocketAndTheStopAnswerIsHonoured) {
    for (uint32_t id : {21u, 54u}) {
        // The limit of 80 leaves room for the 60 bad blocks listed on DUT 1.
        SchemeHarness h(Zoned(4096, 80), skipzones::StopHost(), Select(id));
        h.Build();
        h.ClearLog();
        // Blocks 1100 .. 1129 are in zone 1 and 2100 .. 2129 in zone 2, so both zones are over the
        // threshold. The one report names zone 1, the first of them.
        BadList bad = skipzones::Join(skipzones::Range(1100, 30, 0x2), skipzones::Range(2100, 30, 0x2));
        EXPECT_EQ(h.PowerUp(bad), 1) << id;
        ASSERT_EQ(h.Reports().size(), 1u);
        EXPECT_EQ(h.Reports()[0].mask, 0x02);
        EXPECT_EQ(skipzones::Count(h.Log(), "Too many bad blocks in DUT2 (Zone 1: 30 blks)"), 1);
    }
}

// ------------------------------------------------------------ mark offset

struct MarkCase {
    uint32_t id;
    uint32_t page_words;
    const char* setting;
    uint32_t offset;
    bool refused;
};

void PrintTo(const MarkCase& c, std::ostream* os) {
    *os << "id " << c.id << " words " << c.page_words << " " << c.setting;
}

class ZoneMarkOffset : public ::testing::TestWithParam<MarkCase> {};

TEST_P(ZoneMarkOffset, MarkerOffsetSetting) {
    const MarkCase c = GetParam();
    Geometry g = bbmtest::ThisDevice();
    g.page_size = c.page_words;
    SchemeHarness h(g, Select(c.id, c.setting));
    const auto e = Raised([&] { h.Build(); });
    if (c.refused) {
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, "Invalid setting for \"BB Marker Offset\"");
        // A refused setting must leave no scheme behind.
        EXPECT_EQ(h.Scheme(), nullptr);
    } else {
        ASSERT_FALSE(e) << e->text;
        EXPECT_EQ(h.MarkOffset(), c.offset);
    }
}

// For scheme 21 the value 1 gives offset 53 on 2048-size pages and is refused on 512-size ones,
// while 2 or no setting gives 0. Scheme 54 keeps 0 even with the value 1.
INSTANTIATE_TEST_SUITE_P(Zones, ZoneMarkOffset,
                         ::testing::Values(MarkCase{21, 2048, "Bad Block Marker Offset=1\n", 53, false},
                                           MarkCase{21, 512, "Bad Block Marker Offset=1\n", 0, true},
                                           MarkCase{21, 2048, "Bad Block Marker Offset=2\n", 0, false},
                                           MarkCase{21, 2048, "", 0, false},
                                           MarkCase{54, 2048, "Bad Block Marker Offset=1\n", 0, false}));

// Each scheme prints its own destructor line, and the base class line has to follow directly
// behind it.
TEST(ZoneSchemes, DestructorTexts) {
    for (auto c : {std::make_pair(21u, "BBMgr_1000_Logical_Block_Skip: dtor\n"),
                   std::make_pair(54u, "BBMgr_2_1000_LogBlock_Skip: dtor\n")}) {
        SchemeHarness h(bbmtest::ThisDevice(), Select(c.first));
        h.Build();
        const std::string text = bbmtest::DebugTextOf([&] { h.Destroy(); });
        EXPECT_NE(text.find(std::string(c.second) + "BadBlockMgr: dtor\n"), std::string::npos) << text;
    }
}

}  // namespace
