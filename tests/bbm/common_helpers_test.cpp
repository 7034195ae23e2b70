// The shared scheme helpers: walks, the failure report, block selection,
// settings range checks, image reads and the work space.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/BBFailReport.h"
#include "bbm/common/BBImage.h"
#include "bbm/common/BBMarkDesc.h"
#include "bbm/common/DutPages.h"
#include "bbm/common/BBSelect.h"
#include "bbm/common/BBSettings.h"
#include "bbm/common/BBWalk.h"
#include "tests/support/SchemeHarness.h"

namespace {

using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;

// Exercises the shared scheme helpers against a simulated host with a 16-block device, small
// enough to work out the expected results by hand. The harness builds the manager, the tests
// report bad blocks or set up host behaviour, and the helpers' results are read back from return
// values, raised errors, or the host's log, reports, selection calls and live memory. The walk
// tests share one fixture with a fixed bad-block list; the others build their own harness to vary
// settings or make allocations fail.
Geometry Small() {
    Geometry g;
    g.dev_blocks = 16;
    g.img_blocks = 16;
    g.pages_per_blk = 4;
    g.blk_bad_max = 6;
    g.page_size = 64;
    g.spare_size = 8;
    return g;
}

// Bad on DUT 0: 0, 3, 4, 13, 15; DUT 1: none.
struct Walks : ::testing::Test {
    // The harness must be declared before the reference, because members are initialised in
    // declaration order and s comes from h.Build().
    SchemeHarness h{Small(), "Bad block handling type=1\n"};
    BadBlockMgr& s = h.Build();
    void SetUp() override {
        s.NewDevicesNotify();
        for (uint32_t b : {0u, 3u, 4u, 13u, 15u}) s.ReportBadBlock(0x1, b);
    }
};

TEST_F(Walks, SkipWalkAndWalkOrNone) {
    EXPECT_EQ(bbm::SkipWalk(s, 0, 0, 0), 1u);
    EXPECT_EQ(bbm::SkipWalk(s, 0, 2, 0), 5u);
    // The good blocks of DUT 0 are 1, 2, 5 to 12 and 14. Counting from zero, logical block 10 is
    // 14, and the next one skips bad block 15 and lands on 16, just past the device.
    EXPECT_EQ(bbm::SkipWalk(s, 0, 10, 0), 14u);
    EXPECT_EQ(bbm::SkipWalk(s, 0, 11, 0), 16u);  // beyond the device: no range rule
    EXPECT_EQ(bbm::SkipWalk(s, 1, 11, 0), 11u);
    // The last argument is an exclusive limit: block 14 is refused with limit 14 and accepted with
    // 15. A limit of 100 is cut to the device's 16 blocks.
    EXPECT_EQ(bbm::WalkOrNone(s, 0, 10, 0, 14), NO_BLOCK);
    EXPECT_EQ(bbm::WalkOrNone(s, 0, 10, 0, 15), 14u);
    EXPECT_EQ(bbm::WalkOrNone(s, 0, 11, 0, 100), NO_BLOCK);  // never past the device
}

TEST_F(Walks, NearTheTopOfTheRangeNothingWraps) {
    // A new notification drops the fixture's bad blocks, so just the two reported below count.
    // With the last two block numbers bad, a walk that reaches them must end in NO_BLOCK instead
    // of continuing at block 0.
    s.NewDevicesNotify();
    s.ReportBadBlock(0x1, 0xFFFFFFFEu);
    s.ReportBadBlock(0x1, 0xFFFFFFFFu);
    EXPECT_EQ(bbm::SkipWalk(s, 0, 0xFFFFFFFDu, 0), 0xFFFFFFFDu);
    EXPECT_EQ(bbm::SkipWalk(s, 0, 0xFFFFFFFEu, 0), NO_BLOCK);
    EXPECT_EQ(bbm::SkipWalk(s, 0, 0xFFFFFFFFu, 0), NO_BLOCK);
}

TEST_F(Walks, WalkAnyDutRaisesWithTheCallersFile) {
    uint32_t phys[4];
    bbm::WalkAnyDut(s, 10, phys, 0, "..\\BBMgr_X", 7);
    EXPECT_EQ(phys[0], 14u);
    EXPECT_EQ(phys[3], 10u);
    // Logical block 11 still fits on DUT 1, but DUT 0 would need block 16. One socket running off
    // the device is enough to raise, and the error carries the file name passed in.
    const auto e = Raised([&] { bbm::WalkAnyDut(s, 11, phys, 0, "..\\BBMgr_X", 7); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 40u);
    EXPECT_EQ(e->file, "..\\BBMgr_X");
    EXPECT_FALSE(e->has_text);
}

TEST_F(Walks, GoodBlocksCountedDownAndUp) {
    // Counts good blocks from zero, starting at the top block itself. On DUT 0 going down from 15
    // they are 14, 12, 11, so number 2 is 11 and is refused when the lower bound is 12.
    EXPECT_EQ(bbm::NthGoodDown(s, 0, 0, 15, 0), 14u);
    EXPECT_EQ(bbm::NthGoodDown(s, 0, 1, 15, 0), 12u);
    EXPECT_EQ(bbm::NthGoodDown(s, 0, 0, 100, 0), 14u);  // top cut at the device end
    EXPECT_EQ(bbm::NthGoodDown(s, 0, 2, 15, 12), NO_BLOCK);
    EXPECT_EQ(bbm::NthGoodDown(s, 0, 0, 0, 0), NO_BLOCK);
    EXPECT_EQ(bbm::NthGoodDown(s, 1, 3, 15, 0), 12u);
    EXPECT_EQ(bbm::NthGoodUp(s, 0, 0, 0, 16), 1u);
    // From block 3, blocks 3 and 4 are bad, so good block 0 is 5 and good block 1 is 6.
    EXPECT_EQ(bbm::NthGoodUp(s, 0, 1, 3, 16), 6u);
    EXPECT_EQ(bbm::NthGoodUp(s, 0, 0, 13, 15), 14u);
    EXPECT_EQ(bbm::NthGoodUp(s, 0, 0, 15, 100), NO_BLOCK);
    EXPECT_EQ(bbm::NthGoodUp(s, 0, 1, 13, 15), NO_BLOCK);
}

TEST_F(Walks, RunsAndCounts) {
    EXPECT_EQ(bbm::FirstRun(s, 0, 2, 0, 16), 1u);
    EXPECT_EQ(bbm::FirstRun(s, 0, 3, 2, 16), 5u);
    EXPECT_EQ(bbm::FirstRun(s, 0, 8, 0, 16), 5u);   // 5 .. 12
    EXPECT_EQ(bbm::FirstRun(s, 0, 9, 0, 16), NO_BLOCK);
    // Blocks 12 and 14 are good but bad block 13 separates them, so no run of two exists here.
    EXPECT_EQ(bbm::FirstRun(s, 0, 2, 12, 15), NO_BLOCK);
    // Both ends are included: 3, 4 and 13 are counted. A range whose end lies before its start
    // counts as zero.
    EXPECT_EQ(bbm::CountListed(s, 0, 3, 13), 3u);
    EXPECT_EQ(bbm::CountListed(s, 0, 5, 12), 0u);
    EXPECT_EQ(bbm::CountListed(s, 0, 13, 3), 0u);
}

TEST(FailReport, TheHostAnswerDecides) {
    for (auto kind : {host::MisCompareConfig::kDefault, host::MisCompareConfig::kStop}) {
        host::HostConfig cfg;
        cfg.miscompare.kind = kind;
        SchemeHarness h(Small(), cfg, "Bad block handling type=1\n");
        BadBlockMgr& s = h.Build();
        // Building the manager may log lines of its own; clearing them lets the test require
        // exactly one line from the report.
        h.ClearLog();
        bbm::FailTally t;
        t.add(bbm::ReportSocketFailed(s, 2, "line for Skt2", 0x1234, 0));
        ASSERT_EQ(h.Log().size(), 1u);
        EXPECT_EQ(h.Log()[0], "line for Skt2");
        ASSERT_EQ(h.Reports().size(), 1u);
        EXPECT_EQ(h.Reports()[0].op, 6u);
        EXPECT_EQ(h.Reports()[0].mask, 0x4);
        EXPECT_EQ(h.Reports()[0].address, 0x1234u);
        EXPECT_EQ(h.Reports()[0].data, 0u);
        // The tally takes its result from the host's answer: 1 when the host is set to stop, 0
        // when it goes on.
        EXPECT_EQ(t.result, kind == host::MisCompareConfig::kStop ? 1 : 0);
    }
}

TEST(Select, RangesNeverPassTheDevice) {
    SchemeHarness h(Small(), "Bad block handling type=1\n");
    BadBlockMgr& s = h.Build();
    // The range 14 to 40 is cut to blocks 14 and 15. The next call runs downwards as 5, 4, 3 and
    // the empty one adds nothing, which makes the five calls expected below.
    bbm::SelectRange(s, 1, 14, 40, false);
    bbm::SelectRange(s, 0, 3, 5, false, true);
    bbm::SelectRange(s, 1, 9, 8, false);  // empty
    bbm::SelectCommit(s);
    std::vector<host::Selection::Call> calls;
    for (const auto& c : h.Host().selection().calls()) {
        if (c.kind == host::Selection::Call::kSet) calls.push_back(c);
    }
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].block, 14u);
    EXPECT_EQ(calls[1].block, 15u);
    EXPECT_EQ(calls[2].block, 5u);
    EXPECT_EQ(calls[4].block, 3u);
    EXPECT_EQ(calls[2].group, 0);
    for (const auto& c : calls) EXPECT_FALSE(c.ignored);
    EXPECT_FALSE(h.Host().SectorEnableGet(1, 15));
    EXPECT_TRUE(h.Host().SectorEnableGet(1, 13));
    EXPECT_EQ(h.Host().selection().commits(), 1u);
}

TEST(Settings, RequiredOptionalAndRanges) {
    SchemeHarness h(Small(), "Bad block handling type=1\nLevel=7\n");
    BadBlockMgr& s = h.Build();
    EXPECT_EQ(bbm::Required(s, "Level", 1, "f"), 7u);
    EXPECT_EQ(bbm::Optional(s, "Level", 3), 7u);
    EXPECT_EQ(bbm::Optional(s, "Other", 3), 3u);
    // The upper bound belongs to the range: 7 passes and 8 raises.
    EXPECT_FALSE(Raised([&] { bbm::InRange(s, "Level", 7, 0, 7); }));
    const auto e = Raised([&] { bbm::InRange(s, "Level", 8, 0, 7); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Parameter out of range: Level");
    const auto m = Raised([&] { bbm::Required(s, "Other", 99, "..\\BBMgr_Y"); });
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text, "Missing parameter: Other");
    EXPECT_EQ(m->file, "..\\BBMgr_Y");
}

TEST(Image, FetchAndWorkSpace) {
    host::HostConfig cfg;
    cfg.work_space_bytes = 4096;
    SchemeHarness h(Small(), cfg, "Bad block handling type=1\n");
    BadBlockMgr& s = h.Build();
    h.LoadPatternImage();
    const uint32_t block_bytes = Small().BlockBytes();
    std::vector<uint8_t> buf(block_bytes);
    EXPECT_EQ(bbm::ImageFetch(s, 3ull * block_bytes, buf.data(), block_bytes), block_bytes);
    EXPECT_EQ(buf[3], 3);
    // Starting 8 bytes into the last block, a full block of data would run past the end of the
    // image. The error names the block that holds the start offset, here 15.
    const auto e = Raised([&] { bbm::ImageFetch(s, 15ull * block_bytes + 8, buf.data(), block_bytes); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 40u);
    EXPECT_EQ(e->text, "Image does not hold block 15");
    uint32_t size = 0;
    EXPECT_NE(bbm::WorkSpaceRequire(s, 4096, &size), nullptr);
    EXPECT_EQ(size, 4096u);
    const auto w = Raised([&] { bbm::WorkSpaceRequire(s, 4097); });
    ASSERT_TRUE(w);
    EXPECT_EQ(w->code, 545u);
    EXPECT_EQ(w->text, "Work Space not large enough, check Database !!!");
}

TEST(MarkDescBuilder, TheEndCodeStaysInside) {
    for (auto src : {bbm::Source::kHeap, bbm::Source::kHostMemory}) {
        SchemeHarness h(Small(), "Bad block handling type=1\n");
        BadBlockMgr& s = h.Build();
        bbm::MarkDesc d;
        d.Create(s, 8, src);
        uint16_t* first = d.Codes();
        d.Create(s, 20, src);  // a second build keeps the first
        EXPECT_EQ(d.Codes(), first);
        // The second request for 20 entries leaves the first buffer of 8 in place. Its last slot
        // holds the end code 15, so position 6 is the highest that Set accepts, and 7 is refused
        // along with positions outside the buffer.
        EXPECT_EQ(d.Entries(), 8u);
        d.Set(s, 0, kSpecialMarkLowAnd, "BB Marker Offset");
        d.Set(s, 6, kSpecialMarkLowAnd, "BB Marker Offset");
        EXPECT_EQ(std::vector<uint16_t>(first, first + 8), (std::vector<uint16_t>{3, 0, 0, 0, 0, 0, 3, 15}));
        for (uint32_t pos : {7u, 8u, 1000u}) {
            const auto e = Raised([&] { d.Set(s, pos, kSpecialMarkLowAnd, "BB Marker Offset"); });
            ASSERT_TRUE(e);
            EXPECT_EQ(e->code, 553u);
            EXPECT_EQ(e->text, "Invalid setting for \"BB Marker Offset\"");
        }
        // Terminate moves the end code forward to entry 4, and from then on position 5 is refused
        // although it lies inside the buffer.
        d.Terminate(4);
        EXPECT_EQ(first[4], 15);
        EXPECT_TRUE(Raised([&] { d.Set(s, 5, 1, "Bad Block Mark Masks"); }));
        d.Release(s);
        EXPECT_FALSE(d.Ready());
    }
}

TEST(MarkDescBuilder, ARefusedAllocationRaises) {
    host::HostConfig cfg;
    cfg.memory.fail_from = 1;
    SchemeHarness h(Small(), cfg, "Bad block handling type=1\n");
    BadBlockMgr& s = h.Build();
    bbm::MarkDesc d;
    const auto e = Raised([&] { d.Create(s, 8, bbm::Source::kHostMemory); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->text, "No Enough memory allocated\n");
    EXPECT_FALSE(d.Ready());
}

TEST(PageBuffers, PerSocketAndShared) {
    SchemeHarness h(Small(), "Bad block handling type=1\n");
    BadBlockMgr& s = h.Build();
    bbm::DutPages pages;
    pages.Ensure(s, 72, bbm::Source::kHostMemory);
    uint8_t* p0 = pages.Page(0);
    pages.Ensure(s, 72, bbm::Source::kHostMemory);  // again: the same buffers
    EXPECT_EQ(pages.Page(0), p0);
    pages.Fill(0xFF);
    pages.Page(2)[5] = 0x12;
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    uint8_t* ptr[4];
    // An offset of 4 is added to the buffer of each socket, so the byte written at index 5 of page
    // 2 appears at index 1. The mode goes in as GANG and must come back as SET, since the sockets
    // have separate buffers.
    pages.HandOut(mode, ptr, 4);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    EXPECT_EQ(ptr[2][1], 0x12);
    EXPECT_EQ(ptr[3][1], 0xFF);
    EXPECT_NE(ptr[0], ptr[1]);
    pages.Release(s);
    EXPECT_EQ(pages.Page(0), nullptr);
    EXPECT_EQ(h.Host().memory().live_blocks().size(), 0u);

    bbm::SharedPage shared;
    shared.Ensure(s, 72, bbm::Source::kHeap);
    shared.Fill(0xA5);
    shared.HandOut(mode, ptr);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    // One buffer serves all four sockets, hence the GANG mode and four equal pointers.
    for (uint8_t* p : ptr) EXPECT_EQ(p, shared.Page());
    EXPECT_EQ(ptr[0][71], 0xA5);
    shared.Release(s);
}

TEST(PageBuffers, ARefusedBufferRaisesTheCallersText) {
    host::HostConfig cfg;
    // Allocations count from one, so sockets 0 and 1 get their buffers and the one for socket 2 is
    // refused.
    cfg.memory.fail_from = 3;
    SchemeHarness h(Small(), cfg, "Bad block handling type=1\n");
    BadBlockMgr& s = h.Build();
    bbm::DutPages pages;
    const auto e = Raised([&] { pages.Ensure(s, 72, bbm::Source::kHostMemory, "Allocation of DPS Failed."); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Allocation of DPS Failed.");
    EXPECT_NE(pages.Page(1), nullptr);
    EXPECT_EQ(pages.Page(2), nullptr);
    // The buffers obtained before the failure stay owned by pages after the raise, so Release is
    // still needed to return them.
    pages.Release(s);  // the two that were given go back
    EXPECT_EQ(h.Host().memory().live_blocks().size(), 0u);
}

TEST(PageBuffers, ALargerSizeOrAnotherSourceReplacesTheBuffers) {
    SchemeHarness h(Small(), "Bad block handling type=1\n");
    BadBlockMgr& s = h.Build();
    bbm::DutPages pages;
    pages.Ensure(s, 16, bbm::Source::kHostMemory);
    // A smaller request keeps the 16-byte buffers. Going to 64 replaces them, and four live blocks
    // afterwards show that the old set was returned to the host.
    pages.Ensure(s, 8, bbm::Source::kHostMemory);
    EXPECT_EQ(pages.Bytes(), 16u);
    pages.Ensure(s, 64, bbm::Source::kHostMemory);
    EXPECT_EQ(pages.Bytes(), 64u);
    EXPECT_EQ(h.Host().memory().live_blocks().size(), 4u);
    // The size is unchanged, but a new source also forces replacement; heap buffers do not appear
    // in the host's count, so it falls to zero.
    pages.Ensure(s, 64, bbm::Source::kHeap);
    EXPECT_EQ(h.Host().memory().live_blocks().size(), 0u);
    pages.Fill(1);
    pages.Release(s);
}

}  // namespace
