// Two helpers of the table-page schemes: writing in the order the target
// reads a 16-bit device's page, and leaving out the sockets a scheme
// reported unusable.
#include <gtest/gtest.h>

#include <vector>

#include "bbm/common/FailedSockets.h"
#include "bbm/common/TargetOrderScope.h"
#include "core/include/ByteOrder.h"
#include "tests/support/SchemeHarness.h"

namespace {

using bbmtest::Geometry;
using bbmtest::SchemeHarness;

Geometry Width(uint8_t bits) {
    Geometry g;
    g.dev_blocks = 32;
    g.img_blocks = 32;
    g.pages_per_blk = 2;
    g.data_width = bits;
    g.page_size = bits == 16 ? 1024 : 2048;
    g.spare_size = bits == 16 ? 32 : 64;
    return g;
}

TEST(TargetOrderScope, LittleEndianWritesLandAsTheTargetReadsThem) {
    struct Case {
        uint8_t bits;
        std::vector<uint8_t> buffer;  // after writing 0x524E at 0 and 0x0102 at 2 over 10 20 30 40 50 60
    };
    const std::vector<Case> cases = {
        {8, {0x4E, 0x52, 0x02, 0x01, 0x50, 0x60}},
        {16, {0x52, 0x4E, 0x01, 0x02, 0x50, 0x60}},  // every word high byte first
    };
    for (const Case& c : cases) {
        SchemeHarness h(Width(c.bits), "Bad block handling type=1\n");
        BadBlockMgr& s = h.Build();
        std::vector<uint8_t> buf = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
        {
            bbm::TargetOrderScope scope(s, buf.data(), 4);
            store_le16(buf.data(), 0x524E);
            store_le16(buf.data() + 2, 0x0102);
        }
        EXPECT_EQ(buf, c.buffer) << int(c.bits);
        // Bytes only read inside the scope come back as they were.
        std::vector<uint8_t> kept = {1, 2, 3, 4};
        { bbm::TargetOrderScope scope(s, kept.data(), 4); }
        EXPECT_EQ(kept, (std::vector<uint8_t>{1, 2, 3, 4}));
        std::vector<uint8_t> copy(4);
        bbm::CopyInTargetOrder(s, buf.data(), copy.data(), 4);
        EXPECT_EQ(copy, (std::vector<uint8_t>{0x4E, 0x52, 0x02, 0x01})) << int(c.bits);
    }
}

TEST(FailedSockets, ReportedSocketsGetNoBlockAndNoOwnPage) {
    SchemeHarness h(Width(8), "Bad block handling type=1\n");
    BadBlockMgr& s = h.Build();
    bbm::FailedSockets failed;
    bbm::FailTally tally;
    failed.Report(s, 2, "socket 2 out\n", tally);
    EXPECT_EQ(failed.Mask(), 0x4);
    EXPECT_EQ(tally.result, 0);  // the default host goes on
    ASSERT_EQ(h.Reports().size(), 1u);
    EXPECT_EQ(h.Reports()[0].mask, 0x4);
    uint32_t phys[4] = {1, 2, 3, 4};
    failed.Translate(phys);
    EXPECT_EQ(phys[2], NO_BLOCK);
    EXPECT_EQ(phys[3], 4u);
    uint8_t a = 0;
    uint8_t* set[4] = {&a, &a, &a, &a};
    failed.Pages(BadBlockMgr::DATA_MODE_SET, set);
    EXPECT_EQ(set[2], nullptr);
    EXPECT_EQ(set[1], &a);
    uint8_t* gang[4] = {&a, &a, &a, &a};
    failed.Pages(BadBlockMgr::DATA_MODE_GANG, gang);
    EXPECT_EQ(gang[2], &a);  // the core's no-block guard leaves the socket out
    failed.Clear();
    EXPECT_FALSE(failed.Has(2));
}

}  // namespace
