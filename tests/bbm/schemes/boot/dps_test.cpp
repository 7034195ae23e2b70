// Skip with DPS: the four top logical blocks on the four highest good blocks
// and page 0 of each rewritten per socket.
#include <gtest/gtest.h>

#include "bbm/tables/SectorLayout528.h"
#include "tests/bbm/schemes/boot/boot_util.h"

namespace {

using namespace boottest;
using bbm::SectorLayout528;
using bbmtest::Raised;
using bbmtest::SchemeHarness;

uint64_t Entry(uint32_t j) { return SectorLayout528::MainOffset(96 + 48 * j + 8); }

// A DPS page in page 0 of logical block `block`: block field 100, the
// entries 10, 20, 30, 40, 35, 50, ... and entry 15 = 1023.
void WriteDps(SchemeHarness& h, uint32_t block) {
    WriteImage(h, block, 0, 0, ref::Random(2112, block));
    WriteLe32(h, block, 0, 52, 100);
    WriteLe32(h, block, 0, 68, 0x12345678);
    const uint32_t e[15] = {10, 20, 30, 40, 35, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140};
    for (uint32_t j = 0; j < 15; ++j) WriteLe32(h, block, 0, Entry(j), e[j]);
    WriteLe32(h, block, 0, Entry(15), 1023);
}

class DpsScheme : public ::testing::Test {
protected:
    DpsScheme() : h(bbmtest::ThisDevice(), Select(84)) {}
    void SetUp() override {
        for (uint32_t b = 1000; b < 1004; ++b) WriteDps(h, b);
        h.Build();
        // DUT 0 the edge case's blocks, DUT 1 none, DUT 2 and 3 others.
        ASSERT_EQ(h.PowerUp({{5, 0x1}, {15, 0x4}, {33, 0x1}, {95, 0x1}, {1019, 0x8}, {1020, 0x1}, {1023, 0x9}}), 0);
    }
    SchemeHarness h;
};

TEST_F(DpsScheme, TopFourLogicalBlocksOnTheHighestGoodBlocks) {
    BadBlockMgr& s = *h.Scheme();
    EXPECT_EQ(s.NumBlocksProgGet(), 1004u);
    EXPECT_EQ(s.NumBlocksReadGet(), 1000u);
    EXPECT_EQ(h.Translate(1000), (Phys{1018, 1020, 1020, 1018}));
    EXPECT_EQ(h.Translate(1001), (Phys{1019, 1021, 1021, 1020}));
    EXPECT_EQ(h.Translate(1002), (Phys{1021, 1022, 1022, 1021}));
    EXPECT_EQ(h.Translate(1003), (Phys{1022, 1023, 1023, 1022}));
    EXPECT_EQ(h.Translate(999), (Phys{1002, 999, 1000, 999}));
}

TEST_F(DpsScheme, PageZeroRewrittenForEachSocketsOwnBlocks) {
    for (uint32_t b = 1000; b < 1004; ++b) {
        const Bytes image = ImagePage(h, b, 0);
        const PageData d = GetPage(h, b, 0);
        ASSERT_EQ(d.mode, BadBlockMgr::DATA_MODE_SET);
        struct Want {
            uint32_t field, count, e0, e1, e2, e3, e15;
        };
        const Want want[4] = {
            {103, 5, 11, 21, 31, 42, 1022},  // the edge case: bad 5, 33, 95, 1020, 1023
            {100, 0, 10, 20, 30, 40, 1023},
            {101, 1, 10, 21, 31, 41, 1023},  // bad 15
            {100, 2, 10, 20, 30, 40, 1022},  // bad 1019, 1023
        };
        for (int s = 0; s < 4; ++s) {
            const Bytes& p = d.bytes[s];
            ASSERT_NE(d.ptr[s], ImagePtr(h, b, 0)) << "the image page itself is never handed out rewritten";
            EXPECT_EQ(Le32(p, 52), want[s].field) << s;
            EXPECT_EQ(Le32(p, 68), want[s].count) << s;
            EXPECT_EQ(Le32(p, Entry(0)), want[s].e0) << s;
            EXPECT_EQ(Le32(p, Entry(1)), want[s].e1) << s;
            EXPECT_EQ(Le32(p, Entry(2)), want[s].e2) << s;
            EXPECT_EQ(Le32(p, Entry(3)), want[s].e3) << s;
            EXPECT_EQ(Le32(p, Entry(15)), want[s].e15) << s;
            // The rising run ends at entry 4: the rest stays as the image has it.
            for (uint32_t j = 4; j < 15; ++j) EXPECT_EQ(Le32(p, Entry(j)), Le32(image, Entry(j))) << s << " " << j;
            for (uint32_t u = 0; u < 4; ++u) {
                EXPECT_EQ(ToHexOf(Slice(p, 528 * u + 518, 3)), ToHexOf(Nfc24Bytes(p.data() + 528 * u))) << s << u;
            }
            // Nothing else changes.
            std::vector<bool> changed(p.size(), false);
            for (uint64_t off : {uint64_t{52}, uint64_t{68}, Entry(0), Entry(1), Entry(2), Entry(3), Entry(15)})
                for (int k = 0; k < 4; ++k) changed[off + k] = true;
            for (uint32_t u = 0; u < 4; ++u)
                for (int k = 0; k < 3; ++k) changed[528 * u + 518 + k] = true;
            for (size_t i = 0; i < p.size(); ++i) {
                if (!changed[i]) {
                    ASSERT_EQ(p[i], image[i]) << "socket " << s << " byte " << i;
                }
            }
        }
        // The image itself is left alone.
        EXPECT_EQ(ImagePage(h, b, 0), image);
    }
}

TEST_F(DpsScheme, OtherPagesAreTheImagesForAllSockets) {
    for (const auto& bp : {std::make_pair(1000u, 1u), std::make_pair(1003u, 63u), std::make_pair(999u, 0u),
                           std::make_pair(0u, 0u)}) {
        const PageData d = GetPage(h, bp.first, bp.second);
        EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_GANG);
        EXPECT_EQ(d.ptr[0], ImagePtr(h, bp.first, bp.second));
    }
    // Read gives the unpatched page.
    ImagePageInfo w = h.Window(1000, 1);
    uint8_t* out = nullptr;
    h.Scheme()->PageDataGetRead(1000, 0, out, w);
    EXPECT_EQ(out, ImagePtr(h, 1000, 0));
}

TEST_F(DpsScheme, DescriptorAndBuffersAreReleased) {
    const uint16_t* d = h.Scheme()->GetSpecialBBmark();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(h.Scheme()->HasSpecialBBmark(), 1);
    for (int i = 0; i < 54; ++i) EXPECT_EQ(d[i], (i == 0 || i == 53) ? 3 : 0) << i;
    EXPECT_EQ(d[54], 15);
    h.Host().memory().check_all();
    h.Destroy();
    EXPECT_EQ(h.Host().memory().live_bytes(), 0u);
}

// Block numbers read from the image must name device blocks.
class DpsRefusal : public ::testing::TestWithParam<std::pair<uint64_t, uint32_t>> {};

TEST_P(DpsRefusal, ABlockNumberBeyondTheDeviceIsRefused) {
    SchemeHarness h(bbmtest::ThisDevice(), Select(84));
    WriteDps(h, 1003);
    WriteLe32(h, 1003, 0, GetParam().first, GetParam().second);
    h.Build();
    // One bad block pushes 1023 past the device.
    ASSERT_EQ(h.PowerUp({{7, 0x2}}), 0);
    const auto e = Raised([&] { GetPage(h, 1003, 0); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 40u);
    EXPECT_EQ(e->text, "Block number " + std::to_string(static_cast<int>(GetParam().second)) +
                           " in boot structure exceeds device");
}
INSTANTIATE_TEST_SUITE_P(Fields, DpsRefusal,
                         ::testing::Values(std::make_pair(uint64_t{52}, 1024u),
                                           std::make_pair(uint64_t{52}, 1023u),  // walks to 1024 on DUT 1
                                           std::make_pair(Entry(0), 0xFFFFFFFFu),
                                           std::make_pair(Entry(15), 1024u)));

TEST(DpsGeometry, SmallImagesAndOtherPagesAndWidths) {
    bbmtest::Geometry g = bbmtest::ThisDevice();
    g.img_blocks = 3;
    SchemeHarness small(g, Select(84));
    EXPECT_EQ(small.Build().NumBlocksReadGet(), 0u);  // never a wrapped count

    bbmtest::Geometry other = bbmtest::ThisDevice();
    other.page_size = 4096;
    other.spare_size = 128;
    SchemeHarness h(other, Select(84));
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Not supported NAND GEOMETRY ");

    bbmtest::Geometry wide = bbmtest::ThisDevice();
    wide.data_width = 16;
    wide.page_size = 1024;
    wide.spare_size = 32;
    SchemeHarness h16(wide, Select(84));
    BadBlockMgr& s16 = h16.Build();
    const uint16_t* d = s16.GetSpecialBBmark();
    EXPECT_EQ(d[0], 1);
    EXPECT_EQ(d[1], 15);
}

}  // namespace

namespace {

TEST(DpsAllocation, ARefusedPageBufferIsReportedAndNothingLeaks) {
    host::HostConfig cfg = boottest::Config();
    cfg.memory.fail_kth = 3;  // the descriptor, then the first page buffer pass
    bbmtest::SchemeHarness h(bbmtest::ThisDevice(), cfg, boottest::Select(84));
    const auto e = bbmtest::Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Allocation of DPS Failed.");
    h.Destroy();
    EXPECT_EQ(h.Host().memory().live_bytes(), 0u);
}

}  // namespace
