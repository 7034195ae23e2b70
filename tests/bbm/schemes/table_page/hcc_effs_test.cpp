// Skip HCC EFFS: the last page of the first good block is each socket's
// EFFS list page.
#include <gtest/gtest.h>

#include "bbm/schemes/table_page/BBMgr_Skip_HCC_EFFS.h"
#include "tests/bbm/codes/code_reference.h"
#include "tests/bbm/schemes/table_page/TablesTestUtil.h"

namespace {

using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;
using namespace tablestest;

// Four pages a block make page 3 the list page, and the small image keeps the programmed blocks
// few. Block size and bad-block limit stay as ThisDevice gives them.
Geometry HccGeometry() {
    Geometry g = bbmtest::ThisDevice();
    g.img_blocks = 12;
    g.pages_per_blk = 4;
    return g;
}

// Builds the wanted list page without the scheme's page builder. From byte 8 come the count and
// then the block numbers, each two bytes, low byte first. Only the two check values come from the
// scheme's own functions, so the hex strings in the first test are what pin those down.
Bytes Expected(const std::vector<uint32_t>& bad) {
    Bytes p(2112, 0xFF);
    p[0] = 0x42;
    p[1] = 0x23;
    p[2] = 0x1A;
    p[3] = 0xBB;
    p[8] = static_cast<uint8_t>(bad.size());
    p[9] = static_cast<uint8_t>(bad.size() >> 8);
    for (size_t k = 0; k < bad.size(); ++k) {
        p[10 + 2 * k] = static_cast<uint8_t>(bad[k]);
        p[11 + 2 * k] = static_cast<uint8_t>(bad[k] >> 8);
    }
    // The 2040 bytes from byte 8 end at 2048, so the CRC covers the list and its 0xFF fill, but
    // neither its own field nor the spare. The list must be complete before this call.
    const uint32_t check = BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(p.data() + 8, 2040);
    for (int i = 0; i < 4; ++i) p[4 + i] = static_cast<uint8_t>(check >> (8 * i));
    // Taken after the CRC is stored, since the function is handed the whole page from byte 0.
    const uint32_t code = BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(p.data());
    for (int i = 0; i < 4; ++i) p[2052 + i] = static_cast<uint8_t>(code >> (8 * i));
    p[2056] = 0x53;
    p[2057] = 0x74;
    p[2058] = 0x98;
    p[2059] = 0x78;
    return p;
}

TEST(HccEffs, FourSocketsListPagesInTheLastPageOfTheFirstGoodBlock) {
    const Geometry g = HccGeometry();
    SchemeHarness h(g, Sel(166));
    h.Host().set_device(nullptr, g.dev_blocks);
    h.LoadPatternImage();
    h.Build();
    // Bit d of a mask marks the block bad on DUT d, so {8, 0x8} belongs to DUT 3 alone. Block 0 is
    // good everywhere, which puts all four list pages there.
    const BadList bad = {{2, 0x2}, {5, 0x1}, {7, 0x1}, {8, 0x8}, {1023, 0x1}};
    ASSERT_EQ(h.PowerUp(bad), 0);
    const ProgramRun run = RunProgram(h, bad);
    EXPECT_TRUE(run.faults.empty());
    const std::vector<uint32_t> lists[4] = {{5, 7, 1023}, {2}, {}, {8}};
    for (int d = 0; d < 4; ++d) {
        const Bytes* p = run.Page(d, 0, 3);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(*p, Expected(lists[d])) << d;
        EXPECT_EQ((*p)[2048], 0xFF);  // mark byte
        for (uint32_t pg = 0; pg < 3; ++pg) EXPECT_EQ(*run.Page(d, 0, pg), PatternPage(g, 0, pg));
    }
    // The worked pages.
    const Bytes& none = *run.Page(2, 0, 3);
    EXPECT_EQ(ref::ToHex(none.data() + 4, 6), "7C 8C 68 81 00 00");
    EXPECT_EQ(ref::ToHex(none.data() + 2052, 4), "D9 FF 26 00");
    const Bytes& three = *run.Page(0, 0, 3);
    // Four CRC bytes, then count 3 and the entries 5, 7 and 1023, the last being 0x03FF and so
    // stored as FF 03.
    EXPECT_EQ(ref::ToHex(three.data() + 4, 12), "F7 6E 2D B5 03 00 05 00 07 00 FF 03");
    EXPECT_EQ(ref::ToHex(three.data() + 2052, 4), "48 00 48 00");
    // The last page of other blocks is the image's.
    EXPECT_EQ(*run.Page(0, 1, 3), PatternPage(g, 1, 3));
    EXPECT_EQ(h.PowerUp(bad), 0);
}

// The pages are built even when the base checks report a socket.
TEST(HccEffs, PagesFollowEveryScan) {
    host::HostConfig cfg;
    cfg.miscompare.kind = host::MisCompareConfig::kStop;
    SchemeHarness h(HccGeometry(), cfg, Sel(166));
    auto& s = static_cast<BBMgr_Skip_HCC_EFFS&>(h.Build());
    EXPECT_EQ(h.PowerUp({{0, 0x1}, {9, 0x1}}), 1);
    // Entry 0 (block 0) takes bytes 10 and 11, so block 9 shows at byte 12.
    EXPECT_EQ(s.ListPage(0)[8], 2);
    EXPECT_EQ(s.ListPage(0)[12], 9);
}

TEST(HccEffs, RefusesLayoutsThePageCannotHold) {
    Geometry small = HccGeometry();
    small.page_size = 512;
    small.spare_size = 16;
    Geometry many = HccGeometry();
    // 1020 entries need 10 + 2 * 1020 = 2050 bytes, two more than the main area.
    many.blk_bad_max = 1020;
    Geometry huge = HccGeometry();
    // The highest block number would be 65536, which a two-byte entry cannot hold.
    huge.dev_blocks = 65537;
    huge.img_blocks = 4;
    for (const Geometry& g : {small, many, huge}) {
        SchemeHarness h(g, Sel(166));
        const auto e = Raised([&] { h.Build(); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, "Not supported NAND GEOMETRY ");
    }
}

TEST(HccEffs, BuffersAreGivenBack) {
    SchemeHarness h(HccGeometry(), Sel(166));
    const uint64_t before = h.Host().memory().live_bytes();
    h.Build();
    EXPECT_GT(h.Host().memory().live_bytes(), before);
    h.Destroy();
    EXPECT_EQ(h.Host().memory().live_bytes(), before);
}

}  // namespace
