// The SG bad-block table's marker update, on the work space of the scheme
// that writes the tables.
#include <gtest/gtest.h>

#include "bbm/schemes/table_page/BBMgr_Skip_SG_BBT.h"
#include "bbm/tables/SgBbtTables.h"
#include "tests/support/SchemeHarness.h"

namespace {

using bbmtest::Geometry;
using bbmtest::SchemeHarness;

Geometry SgGeometry() {
    Geometry g;
    g.dev_blocks = 64;
    g.img_blocks = 64;
    g.pages_per_blk = 4;
    g.blk_bad_max = 8;
    return g;
}

TEST(SgBbtTables, SetMarkerWritesBothCopies) {
    SchemeHarness h(SgGeometry(), "Bad block handling type=227\n");
    auto& s = static_cast<BBMgr_SG_BBT&>(h.Build());
    h.PowerUp({});
    uint8_t* ws = s.WorkSpace();
    const uint32_t map_offset = 2112;  // socket 0, BBT0 map page
    bbm::SgBbtTables::SetMarkerInBBT0_and_BBT1(s, ws, 0, 6, map_offset);
    EXPECT_EQ(ws[map_offset + 1], 0xCF);
    EXPECT_EQ(ws[map_offset + 2 * 2112 + 1], 0xCF);
    bbm::SgBbtTables::SetMarkerInBBT0_and_BBT1(s, ws, 3, 6, map_offset);
    EXPECT_EQ(ws[map_offset + 2 * 2112 + 1], 0xFF);
}

}  // namespace
