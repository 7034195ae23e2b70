// Techsonic Mode4 and Mode5: the table page in every page of the first good
// block, the image one good block further.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "bbm/schemes/table_page/BBMgr_MODE4.h"
#include "bbm/schemes/table_page/BBMgr_MODE5.h"
#include "tests/bbm/codes/code_reference.h"
#include "tests/bbm/schemes/table_page/TablesTestUtil.h"

namespace {

using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;
using namespace tablestest;

std::string Hex(const uint8_t* p, size_t n) { return ref::ToHex(p, n); }

// What differs between the two schemes: the settings id, the 13-character signature and the width
// of the count field. Tests also branch on the id where block counts, selection calls or error
// file names differ.
struct Variant {
    uint32_t id;
    const char* signature;
    uint32_t count_bytes;
};

// The wider count moves everything behind it: the first entry starts at byte 19 in Mode4 and at
// byte 20 in Mode5.
const Variant kMode4{53, "NAND128MMODE4", 1};
const Variant kMode5{72, "NAND002GMODE5", 2};

// The page as the layout tables give it.
Bytes ExpectedPage(const Variant& v, const std::vector<uint32_t>& bad, uint32_t page_bytes) {
    // Bytes that are not written below keep 0xFF, among them 14 and 15 between the signature's end
    // and the count.
    Bytes p(page_bytes, 0xFF);
    std::memcpy(p.data(), v.signature, 13);
    p[13] = 0;
    const uint32_t n = static_cast<uint32_t>(bad.size());
    size_t at = 16;
    // The stored count is one more than the listed blocks: two bad blocks give 3, and a socket
    // without any gives 1, not 0.
    p[at++] = static_cast<uint8_t>(n + 1);
    if (v.count_bytes == 2) p[at++] = static_cast<uint8_t>((n + 1) >> 8);
    p[at++] = 0;
    p[at++] = 0;
    for (uint32_t b : bad) {
        p[at++] = static_cast<uint8_t>(b);
        p[at++] = static_cast<uint8_t>(b >> 8);
    }
    return p;
}

Geometry Device(uint32_t img, uint32_t pages = 4) {
    Geometry g = bbmtest::ThisDevice();
    g.img_blocks = img;
    g.pages_per_blk = pages;
    return g;
}

// Leaves Build to the caller, so that a test can raise errors from it or look at the host first.
// Tests that need their own HostConfig repeat these steps by hand.
std::unique_ptr<SchemeHarness> Make(const Geometry& g, const std::string& settings) {
    auto h = std::make_unique<SchemeHarness>(g, settings);
    // The core sizes the selections by the device.
    h->Host().set_device(nullptr, g.dev_blocks);
    h->LoadPatternImage();
    return h;
}

class Techsonic : public ::testing::TestWithParam<Variant> {};

TEST_P(Techsonic, FourSocketsGetTheirOwnTablePagesAndTheShiftedImage) {
    const Variant v = GetParam();
    const Geometry g = Device(40);
    auto h = Make(g, Sel(v.id));
    BadBlockMgr& s = h->Build();
    EXPECT_EQ(h->MarkOffset(), 0u);
    // Each socket gets a different list and DUT 2 none, so a page or a shift taken from the wrong
    // socket shows up. Block 300 needs both bytes of its entry.
    const BadList bad = {{1, 0x2}, {2, 0x8}, {3, 0x8}, {5, 0x1}, {300, 0x1}, {1000, 0x8}};
    ASSERT_EQ(h->PowerUp(bad), 0);
    const uint32_t n = s.NumBlocksProgGet();
    // Mode4 adds one logical block for the table to the 40 of the image.
    EXPECT_EQ(n, v.id == 53 ? 41u : 40u);  // Mode5 gives the image's last block to the table
    const ProgramRun run = RunProgram(*h, bad);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(run.faults.empty()) << run.faults.front();
    const std::vector<uint32_t> lists[4] = {{5, 300}, {1}, {}, {2, 3, 1000}};
    for (int d = 0; d < 4; ++d) {
        const Bytes want = ExpectedPage(v, lists[d], g.PageBytes());
        // Every page of the first good block (block 0 on all four) holds the table.
        for (uint32_t pg = 0; pg < g.pages_per_blk; ++pg) {
            const Bytes* got = run.Page(d, 0, pg);
            ASSERT_NE(got, nullptr) << d;
            EXPECT_EQ(*got, want) << "DUT " << d << " page " << pg;
            // The core's mark byte of the next power-up stays unmarked.
            EXPECT_EQ((*got)[g.page_size], 0xFF);
        }
        // Image block a lands on the walk of a + 1.
        for (uint32_t a = 0; a + 1 < n; ++a) {
            const uint32_t p = h->Translate(a)[d];
            ASSERT_LT(p, g.dev_blocks);
            for (uint32_t pg = 0; pg < g.pages_per_blk; ++pg) {
                ASSERT_EQ(*run.Page(d, p, pg), PatternPage(g, a, pg)) << "DUT " << d << " image " << a;
            }
        }
    }
    // Good block 0 holds the table, so image block 0 takes the second good block. On DUT 1 block 1
    // is bad, which makes it block 2.
    EXPECT_EQ(h->Translate(0), (Phys{1, 2, 1, 1}));
    // On DUT 3 blocks 2 and 3 are bad, so the good blocks run 0, 1, 4 and image block 1 lands on
    // 4.
    EXPECT_EQ(h->Translate(1), (Phys{2, 3, 2, 4}));
    // The table is the last logical block but sits in the first physical one.
    EXPECT_EQ(h->Translate(n - 1), (Phys{0, 0, 0, 0}));
    // The next power-up of the same devices passes and rebuilds the same pages.
    EXPECT_EQ(h->PowerUp(bad), 0);
    EXPECT_EQ(RunProgram(*h, bad).dut[0].pages, run.dut[0].pages);
}

TEST_P(Techsonic, PageWorkedValues) {
    const Variant v = GetParam();
    auto h = Make(Device(40), Sel(v.id));
    auto& s = static_cast<bbm::TechsonicTablePage&>(h->Build());
    ASSERT_EQ(h->PowerUp({{5, 0x1}, {300, 0x1}}), 0);
    const uint8_t* p0 = s.TablePages().Page(0);
    const uint8_t* p1 = s.TablePages().Page(1);
    if (v.id == 53) {
        // Count 3 for two blocks, two zero bytes, then 5 and 300 (0x012C) with the low byte first.
        EXPECT_EQ(Hex(p0 + 16, 7), "03 00 00 05 00 2C 01");
        // The FF straight after the header shows that the empty list of DUT 1 has no entry.
        EXPECT_EQ(Hex(p1 + 16, 4), "01 00 00 FF");
    } else {
        EXPECT_EQ(Hex(p0 + 16, 8), "03 00 00 00 05 00 2C 01");
        EXPECT_EQ(Hex(p1 + 16, 5), "01 00 00 00 FF");
    }
}

// A socket with max bad blocks cannot hold the shifted image: that socket
// alone is failed, its last image block has no block, and no other socket
// is touched.
TEST_P(Techsonic, ASocketOneGoodBlockShortIsFailedAlone) {
    const Variant v = GetParam();
    const Geometry g = Device(1024, 1);
    auto h = Make(g, Sel(v.id));
    BadBlockMgr& s = h->Build();
    BadList bad;
    // Twenty bad blocks leave 1024 - 20 = 1004 good ones, while the full image and its table need
    // 1005.
    for (uint32_t b = 100; b < 120; ++b) bad.push_back({b, 0x4});  // DUT 2, 20 listed
    h->ClearLog();
    // The job goes on despite the report, because the default host configuration does not answer
    // with a stop. AStopAnswerStopsTheJob covers the other answer.
    EXPECT_EQ(h->PowerUp(bad), 0);
    ASSERT_EQ(h->Reports().size(), 1u);
    EXPECT_EQ(h->Reports()[0].mask, 0x4);
    EXPECT_TRUE(Logged(*h, "Not enough good blocks on Skt2, need:1005 good blocks"));
    const uint32_t n = s.NumBlocksProgGet();
    EXPECT_EQ(n, 1005u);
    // DUT 2 has 100 good blocks below the gap and 904 above it. Image block 1002 needs walk
    // position 1003, counted from 0, which is its last good block, 1023.
    EXPECT_EQ(h->Translate(1002), (Phys{1003, 1003, 1023, 1003}));
    // Walk position 1004 does not exist on DUT 2, so it gets NO_BLOCK and the other sockets still
    // get theirs.
    EXPECT_EQ(h->Translate(1003), (Phys{1004, 1004, NO_BLOCK, 1004}));
    const ProgramRun run = RunProgram(*h, bad, [](uint32_t, uint32_t) { return false; });
    EXPECT_TRUE(run.faults.empty()) << run.faults.front();
}

TEST_P(Techsonic, NoReportWhenTheBlocksThatDoNotFitAreNotSelected) {
    const Variant v = GetParam();
    const Geometry g = Device(1024, 1);
    host::HostConfig cfg;
    // The selection ends at 999, well below logical block 1003, the one that finds no room. The
    // shortage is there but touches nothing selected.
    cfg.blocks = std::vector<host::BlockRange>{{0, 999}};
    SchemeHarness h(g, cfg, Sel(v.id));
    h.Host().set_device(nullptr, g.dev_blocks);
    h.Build();
    BadList bad;
    for (uint32_t b = 100; b < 120; ++b) bad.push_back({b, 0x4});
    EXPECT_EQ(h.PowerUp(bad), 0);
    EXPECT_TRUE(h.Reports().empty());
    // The translation still tells the truth about the missing block; only the report depends on
    // the selection.
    EXPECT_EQ(h.Translate(1003)[2], NO_BLOCK);
}

TEST_P(Techsonic, AStopAnswerStopsTheJob) {
    const Variant v = GetParam();
    const Geometry g = Device(1024, 1);
    host::HostConfig cfg;
    cfg.miscompare.kind = host::MisCompareConfig::kStop;
    SchemeHarness h(g, cfg, Sel(v.id));
    h.Host().set_device(nullptr, g.dev_blocks);
    h.Build();
    BadList bad;
    // The same shortage as in the test of the lone failed socket, now on DUT 0. With the stop
    // answer PowerUp returns 1 instead of 0.
    for (uint32_t b = 100; b < 120; ++b) bad.push_back({b, 0x1});
    EXPECT_EQ(h.PowerUp(bad), 1);
}

TEST_P(Techsonic, OffsetLeavesTheFirstGoodBlocksAloneAndHasNoTable) {
    const Variant v = GetParam();
    auto h = Make(Device(40), Sel(v.id) + "device blocks offset=2\n");
    BadBlockMgr& s = h->Build();
    ASSERT_EQ(h->PowerUp({{1, 0x1}}), 0);
    // No logical block is added for a table here, so both variants program the 40 image blocks.
    EXPECT_EQ(s.NumBlocksProgGet(), 40u);
    EXPECT_EQ(s.NumBlocksReadGet(), 40u);
    // The walk starts at offset + 1, not at the offset: position 3 is block 3 on a clean socket.
    // On DUT 0 the good blocks run 0, 2, 3, 4, so it is block 4.
    EXPECT_EQ(h->Translate(0), (Phys{4, 3, 3, 3}));
    const ProgramRun run = RunProgram(*h, {{1, 0x1}});
    EXPECT_TRUE(run.faults.empty());
    EXPECT_EQ(*run.Page(1, 42, 0), PatternPage(h->Geo(), 39, 0));
    // A null page means that nothing was programmed into block 0.
    EXPECT_EQ(run.Page(1, 0, 0), nullptr);
    if (v.id == 72) {
        // Mode5 still forces block N - 1 into both selections, then commits.
        const auto& calls = h->Host().selection().calls();
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].group, 1);
        EXPECT_EQ(calls[0].block, 39u);
        EXPECT_EQ(calls[1].group, 0);
        EXPECT_EQ(calls[1].block, 39u);
        EXPECT_EQ(calls[2].kind, host::Selection::Call::kCommit);
    } else {
        EXPECT_TRUE(h->Host().selection().calls().empty());
    }
}

TEST_P(Techsonic, AnOffsetThatLeavesNoRoomIsRefused) {
    const Variant v = GetParam();
    // 1024 blocks less the 20 allowed bad ones leave 1004, so an offset of 1004 leaves none. The
    // offset of 1003 tried below still leaves one block to read.
    SchemeHarness h(Device(40), Sel(v.id) + "device blocks offset=1004\n");
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Parameter out of range: device blocks offset");
    SchemeHarness ok(Device(40), Sel(v.id) + "device blocks offset=1003\n");
    EXPECT_EQ(ok.Build().NumBlocksReadGet(), 1u);
}

TEST_P(Techsonic, PagesOutsideTheLayoutRaise40) {
    const Variant v = GetParam();
    auto h = Make(Device(40), Sel(v.id));
    BadBlockMgr& s = h->Build();
    ASSERT_EQ(h->PowerUp({}), 0);
    ImagePageInfo win = h->Window(0, 40);
    BadBlockMgr::DATA_MODE_E mode;
    uint8_t* ptr[4];
    const uint32_t n = s.NumBlocksProgGet();
    // One pair is a block just past the last logical one, the other a page just past the four of a
    // block. The block limit comes from the scheme because it differs: 41 in Mode4, 40 in Mode5.
    for (auto bp : {std::pair<uint32_t, uint32_t>{n, 0}, {0, 4}}) {
        const auto e = Raised([&] { s.PageDataGet(bp.first, bp.second, mode, ptr, win); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 40u);
        EXPECT_FALSE(e->has_text);
        EXPECT_EQ(e->file, v.id == 53 ? "..\\BBMgr_MODE4" : "..\\BBMgr_MODE5");
    }
}

// A base finding that stops the job builds nothing: the pages keep what the
// last good scan built.
TEST_P(Techsonic, AStoppedScanKeepsThePreviousPages) {
    const Variant v = GetParam();
    host::HostConfig cfg;
    cfg.miscompare.kind = host::MisCompareConfig::kStop;
    SchemeHarness h(Device(40), cfg, Sel(v.id));
    auto& s = h.Build();
    ASSERT_EQ(h.PowerUp({{7, 0x1}}), 0);
    ImagePageInfo win = h.Window(0, 40);
    BadBlockMgr::DATA_MODE_E mode;
    uint8_t* ptr[4];
    const uint32_t n = s.NumBlocksProgGet();
    // Logical block n - 1 is the table block, so ptr[0] is DUT 0's table page.
    s.PageDataGet(n - 1, 0, mode, ptr, win);
    // A copy is needed: the pointer may lead into a buffer that a later scan would rewrite, and
    // the comparison would then be of the page with itself.
    const Bytes before(ptr[0], ptr[0] + h.Geo().PageBytes());
    EXPECT_EQ(h.PowerUp({{0, 0x1}}), 1);
    s.PageDataGet(n - 1, 0, mode, ptr, win);
    EXPECT_EQ(Bytes(ptr[0], ptr[0] + h.Geo().PageBytes()), before);
}

INSTANTIATE_TEST_SUITE_P(Schemes, Techsonic, ::testing::Values(kMode4, kMode5),
                         [](const ::testing::TestParamInfo<Variant>& i) {
                             // The name becomes part of the test name, so it has to be unique and
                             // free of characters that googletest does not allow there.
                             return i.param.id == 53 ? "Mode4" : "Mode5";
                         });

TEST(Mode5, ASmallerImageGivesItsLastBlockToTheTable) {
    auto h = Make(Device(10), Sel(72));
    BadBlockMgr& s = h->Build();
    EXPECT_EQ(s.NumBlocksProgGet(), 10u);
    EXPECT_EQ(s.NumBlocksReadGet(), 10u);
    ASSERT_EQ(h->PowerUp({}), 0);
    // Image blocks 0 to 8 move up by one, and the image's tenth block is not programmed because
    // logical block 9 is the table.
    for (uint32_t a = 0; a < 9; ++a) EXPECT_EQ(h->Translate(a)[0], a + 1);
    EXPECT_EQ(h->Translate(9)[0], 0u);
    const ProgramRun run = RunProgram(*h, {});
    EXPECT_EQ(*run.Page(0, 0, 0), ExpectedPage(kMode5, {}, h->Geo().PageBytes()));
    EXPECT_EQ(run.dut[0].owner.size(), 10u);
}

TEST(Mode4, CountsOnThisDevice) {
    SchemeHarness h(Device(1024, 1), Sel(53));
    BadBlockMgr& s = h.Build();
    // 1024 - 20 = 1004 blocks can be promised on each socket. Programming counts the table on top
    // of them, reading does not.
    EXPECT_EQ(s.NumBlocksProgGet(), 1005u);
    EXPECT_EQ(s.NumBlocksReadGet(), 1004u);
    SchemeHarness h5(Device(1024, 1), Sel(72));
    // With an image as large as the device, Mode5 reaches the same 1005: here the device sets the
    // limit, not the image size.
    EXPECT_EQ(h5.Build().NumBlocksProgGet(), 1005u);
}

}  // namespace
