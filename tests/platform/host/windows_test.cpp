// How the data operations are presented with windows: order, shape, the empty
// selection, the first nonzero result, the read-out buffer and the check that
// the module leaves window memory alone.
#include <gtest/gtest.h>

#include "platform/host/JobRunner.h"
#include "tests/platform/host/host_fixture.h"

namespace {

using host::BlockRange;

class HostWindows : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        cfg_.image_blocks = 40;
        cfg_.page_bytes = 64;
        cfg_.block_bytes = 4 * 64;
        cfg_.window_blocks = 16;
    }
    host::ReplacementHost& build(const std::vector<uint8_t>& image = {}) {
        host::ReplacementHost& h = make();
        h.set_device(nullptr, cfg_.image_blocks);
        if (!image.empty()) h.load_image(image);
        return h;
    }
    struct Seen {
        uint32_t start, count, word0, index;
        uint8_t first_byte;
    };
    int32_t present(host::ReplacementHost& h, const std::string& op, std::vector<Seen>* seen,
                    std::function<int32_t(ImagePageInfo&, size_t)> body = nullptr) {
        h.begin_operation(op);
        return host::present_windows(h, cfg_, op, [&](ImagePageInfo& w) -> int32_t {
            const uint32_t* rec = h.CurrentOpGet();
            const uint8_t first = w.num_blks ? w.beg_data_p[0] : uint8_t{0};
            seen->push_back(Seen{w.start_blk, w.num_blks, rec[0], rec[2], first});
            return body ? body(w, seen->size() - 1) : 0;
        });
    }
};

TEST_F(HostWindows, AscendingRunsWithImageBytesAndContext) {
    cfg_.ops = {"initialize", "powerup", "program"};
    std::vector<uint8_t> image(40 * 256);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i / 256);
    host::ReplacementHost& h = build(image);
    for (uint32_t b : {20u, 21u, 33u}) h.selection().set(1, b, false);
    std::vector<Seen> seen;
    EXPECT_EQ(present(h, "program", &seen), 0);
    const std::vector<std::pair<uint32_t, uint32_t>> want = {{0, 16}, {16, 4}, {22, 10}, {32, 1}, {34, 6}};
    ASSERT_EQ(seen.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(seen[i].start, want[i].first);
        EXPECT_EQ(seen[i].count, want[i].second);
        EXPECT_EQ(seen[i].first_byte, want[i].first);  // points at image block start_blk
        EXPECT_EQ(seen[i].word0, 3u);
        EXPECT_EQ(seen[i].index, i);
    }
    EXPECT_EQ(h.diagnostics().count(), 0u);
}

TEST_F(HostWindows, EmptySelectionCallsProgramOnceAndSkipsVerifyAndRead) {
    cfg_.blocks = std::vector<BlockRange>{};
    host::ReplacementHost& h = build();
    std::vector<Seen> seen;
    EXPECT_EQ(present(h, "program", &seen), 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].start, 0u);
    EXPECT_EQ(seen[0].count, 0u);
    seen.clear();
    EXPECT_EQ(present(h, "verify", &seen), 0);
    EXPECT_EQ(present(h, "read", &seen), 0);
    EXPECT_TRUE(seen.empty());
}

TEST_F(HostWindows, FirstNonzeroResultEndsTheOperation) {
    host::ReplacementHost& h = build();
    std::vector<Seen> seen;
    EXPECT_EQ(present(h, "verify", &seen, [](ImagePageInfo&, size_t i) { return i == 1 ? 11 : 0; }), 11);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(HostWindows, WindowEndsAreInclusiveAndWholeBlocks) {
    host::ReplacementHost& h = build();
    std::vector<Seen> seen;
    present(h, "program", &seen, [&](ImagePageInfo& w, size_t) {
        EXPECT_EQ(static_cast<uint32_t>(w.end_data_p - w.beg_data_p + 1), w.num_blks * cfg_.block_bytes);
        EXPECT_EQ(w.beg_offset_lo, w.start_blk * cfg_.block_bytes);
        return 0;
    });
    EXPECT_EQ(seen.size(), 3u);  // 16 + 16 + 8
}

TEST_F(HostWindows, WritingIntoAProgramWindowFailsTheJob) {
    host::ReplacementHost& h = build();
    std::vector<Seen> seen;
    present(h, "program", &seen, [](ImagePageInfo& w, size_t i) {
        if (i == 2) w.beg_data_p[5] ^= 1;
        return 0;
    });
    EXPECT_TRUE(h.diagnostics().contains("module wrote into the image window"));
    EXPECT_TRUE(h.diagnostics().any_fatal());
    EXPECT_EQ(h.diagnostics().count(), 1u);
}

TEST_F(HostWindows, WriteIsFoundAlsoWhenTheCallRaises) {
    host::ReplacementHost& h = build();
    std::vector<Seen> seen;
    EXPECT_THROW(present(h, "verify", &seen,
                         [&](ImagePageInfo& w, size_t) -> int32_t {
                             w.end_data_p[0] = 0;
                             h.ExceptionThrow(40, 1, "x", "beyond");
                         }),
                 FlashProgError);
    EXPECT_TRUE(h.diagnostics().any_fatal());
}

TEST_F(HostWindows, CheckCanBeSwitchedOff) {
    cfg_.check_windows = false;
    host::ReplacementHost& h = build();
    std::vector<Seen> seen;
    present(h, "program", &seen, [](ImagePageInfo& w, size_t) {
        w.beg_data_p[0] = 0;
        return 0;
    });
    EXPECT_EQ(h.diagnostics().count(), 0u);
}

TEST_F(HostWindows, ReadWindowsPointIntoTheReadOutBuffer) {
    cfg_.sockets = 0xC;  // DUT 2 is the lowest active one
    host::ReplacementHost& h = build();
    h.selection().set(1, 1, false);
    std::vector<Seen> seen;
    present(h, "read", &seen, [](ImagePageInfo& w, size_t) {
        for (uint32_t b = 0; b < w.num_blks; ++b) w.beg_data_p[b * 256] = static_cast<uint8_t>(w.start_blk + b);
        return 0;
    });
    EXPECT_EQ(h.read_dut(), 2);
    EXPECT_EQ((reg6() >> 8) & 3, 2);
    const uint8_t* out = h.image().read_out_bytes();
    for (uint32_t b = 0; b < 40; ++b) {
        EXPECT_EQ(out[b * 256], b == 1 ? 0xFF : b) << b;
        EXPECT_EQ(out[b * 256 + 1], 0xFF);
    }
    EXPECT_EQ(h.diagnostics().count(), 0u);  // read windows are the module's to write
}

TEST_F(HostWindows, StreamingWindowsCarryTheStreamPosition) {
    cfg_.stream = true;
    host::ReplacementHost& h = build();
    h.selection().set(1, 3, false);
    std::vector<ImagePageInfo> got;
    h.begin_operation("program");
    host::present_windows(h, cfg_, "program", [&](ImagePageInfo& w) {
        got.push_back(w);
        return 0;
    });
    ASSERT_EQ(got.size(), 4u);  // 0-2, 4-15, 16-31, 32-39
    EXPECT_EQ(got[0].data_kind, kDataKindStream);
    EXPECT_EQ(got[0].img_offset_lo, 0u);
    EXPECT_EQ(got[1].img_offset_lo, 3u * 256);  // block 3 is not in the stream
    EXPECT_EQ(got[1].beg_offset_lo, 4u * 256);
    EXPECT_EQ(got[2].img_offset_lo, 15u * 256);
    EXPECT_EQ(got[2].img_offset_hi, 0u);
}

}  // namespace
