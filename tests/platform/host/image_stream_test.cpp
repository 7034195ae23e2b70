// The host's image stream: what the stream holds under the block selection,
// the state query with its prefetch into the current half, the seek, the
// position report and the cases in which the host no longer knows where the
// stream stands.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/board/busmap.h"
#include "platform/fpga/FpgaController.h"
#include "platform/host/ImageStream.h"
#include "platform/nand/NandDevice.h"

namespace {

using host::ImageStream;

constexpr uint32_t kBlocks = 40;
constexpr uint32_t kBlockBytes = 1536;  // three sectors
constexpr uint32_t kL = ImageStream::kPrefetchBytes;

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<uint8_t> img(kBlocks * kBlockBytes);
        // Every byte names its block and its place in it.
        for (size_t i = 0; i < img.size(); ++i)
            img[i] = static_cast<uint8_t>((i / kBlockBytes) * 7 + (i % kBlockBytes) * 13);
        image_bytes_ = img;
        image_.load(img);
        sel_.reset(kBlocks, std::nullopt, std::nullopt);
        stream_.reset(new ImageStream(image_, sel_, diag_));
    }
    void TearDown() override {
        if (fpga_) {
            fpga_->set_stream_source(nullptr);
            fpga_->unmap();
        }
    }
    void with_engine() {
        fpga_.reset(new fpga::FpgaController(0xF112, 2, devs_));
        fpga_->map();
        stream_->attach(fpga_.get());
    }
    // The stream as the test computes it: the selected blocks in order.
    std::vector<uint8_t> expected(uint64_t from, uint32_t n) const {
        std::vector<uint8_t> s;
        for (uint32_t b = 0; b < kBlocks; ++b)
            if (sel_.selected(1, b))
                s.insert(s.end(), image_bytes_.begin() + b * kBlockBytes,
                         image_bytes_.begin() + (b + 1) * kBlockBytes);
        std::vector<uint8_t> out(n, 0xFF);
        for (uint32_t i = 0; i < n; ++i)
            if (from + i < s.size()) out[i] = s[from + i];
        return out;
    }
    std::vector<uint8_t> load(uint32_t sectors) {
        std::vector<uint8_t> out(sectors * 512);
        for (uint32_t k = 0; k < sectors; ++k) EXPECT_TRUE(stream_->read_sector(out.data() + 512 * k));
        return out;
    }
    std::vector<uint8_t> buffer(uint32_t at, uint32_t n) {
        std::vector<uint8_t> out(n);
        for (uint32_t i = 0; i < n; ++i)
            out[i] = static_cast<uint8_t>(bus::peek(fpga::nand_addr(fpga::kStreamBuf + at + i), 1));
        return out;
    }
    bool ctrl(int cmd, uint64_t* a, uint64_t* pos) {
        uint64_t c = 0;
        return stream_->control(cmd, a, pos, &c);
    }
    uint64_t state() {
        uint64_t a = 0, pos = 0;
        EXPECT_TRUE(ctrl(ImageStream::kState, &a, &pos));
        EXPECT_EQ(a, 1u);
        return pos;
    }
    bool seek(uint64_t to) {
        uint64_t a = 1, pos = to;
        return ctrl(ImageStream::kSeek, &a, &pos);
    }
    void report(uint64_t to) {
        uint64_t a = 1, pos = to;
        EXPECT_TRUE(ctrl(ImageStream::kReport, &a, &pos));
    }

    host::Diagnostics diag_;
    host::ImageStore image_{kBlocks, kBlockBytes};
    host::Selection sel_{diag_};
    std::vector<uint8_t> image_bytes_;
    std::unique_ptr<ImageStream> stream_;
    nand::NandArray devs_;
    std::unique_ptr<fpga::FpgaController> fpga_;
};

TEST_F(StreamTest, HoldsTheSelectedBlocksInOrderThenErasedBytes) {
    for (uint32_t b : {1u, 4u, 5u}) sel_.set(1, b, false);
    stream_->open();
    EXPECT_EQ(stream_->length(), uint64_t{kBlocks - 3} * kBlockBytes);
    EXPECT_EQ(state(), 0u);
    EXPECT_EQ(stream_->read_point(), kL);
    // Loads continue after the prefetch, across the holes.
    EXPECT_EQ(load(6), expected(kL, 6 * 512));
    // At the end of the stream the loads read 0xFF.
    ASSERT_TRUE(seek(stream_->length() - 512));
    EXPECT_EQ(stream_->read_point(), stream_->length() - 512 + kL);
    EXPECT_EQ(load(2), std::vector<uint8_t>(1024, 0xFF));
}

TEST_F(StreamTest, BlocksAreChosenWhenTheReadPointEntersThem) {
    stream_->open();
    ASSERT_TRUE(seek(kBlockBytes + 512));  // inside block 1
    // The prefetch reached into block 6 (stream bytes up to 10240 = block 6 + 1024).
    EXPECT_EQ(stream_->read_point(), kBlockBytes + 512 + kL);
    // Block 6 is already entered and stays; blocks 7 and 8 are left out
    // before the loads reach them.
    for (uint32_t b : {6u, 7u, 8u}) sel_.set(1, b, false);
    const std::vector<uint8_t> got = load(2);
    std::vector<uint8_t> want(image_bytes_.begin() + 6 * kBlockBytes + 1024, image_bytes_.begin() + 7 * kBlockBytes);
    want.insert(want.end(), image_bytes_.begin() + 9 * kBlockBytes, image_bytes_.begin() + 9 * kBlockBytes + 512);
    EXPECT_EQ(got, want);
}

TEST_F(StreamTest, StateQueryPrefetchesIntoTheCurrentHalf) {
    with_engine();
    stream_->open();
    EXPECT_EQ(state(), 0u);
    EXPECT_TRUE(stream_->prefetch_valid());
    EXPECT_EQ(buffer(0, kL), expected(0, kL));
    EXPECT_EQ(fpga_->peek_reg(fpga::kVqCtrl) & fpga::kVqHalf, 0u);
    // The prefetch keeps the engine busy for a 16-sector load.
    EXPECT_NE(fpga_->peek_reg(fpga::kVqCtrl) & fpga::kVqBusy, 0u);
    // A second query changes nothing: the prefetch is still valid.
    EXPECT_EQ(state(), 0u);
    EXPECT_EQ(stream_->read_point(), kL);
}

TEST_F(StreamTest, SeekReportAndAlternatingHalves) {
    with_engine();
    stream_->open();
    EXPECT_EQ(state(), 0u);
    const uint64_t pos = 10 * kBlockBytes;
    ASSERT_TRUE(seek(pos));
    EXPECT_EQ(stream_->position(), pos);
    EXPECT_EQ(buffer(0, kL), expected(pos, kL));
    // A run loads 7 sectors and reports the position after them.
    load(7);
    report(pos + 7 * 512);
    ASSERT_EQ(stream_->reports().size(), 1u);
    const ImageStream::Report& r = stream_->reports()[0];
    EXPECT_TRUE(r.in_step);
    EXPECT_EQ(r.start, pos);
    EXPECT_EQ(r.bytes, kL + 7 * 512);
    const std::vector<uint8_t> delivered = expected(pos, kL + 7 * 512);
    EXPECT_EQ(r.crc, host::crc32_bytes(delivered.data(), delivered.size()));
    // The stream stands after everything loaded; the next run uses half 1.
    EXPECT_EQ(state(), pos + kL + 7 * 512);
    EXPECT_EQ(stream_->half(), 1);
    EXPECT_NE(fpga_->peek_reg(fpga::kVqCtrl) & fpga::kVqHalf, 0u);
    EXPECT_EQ(buffer(0x2000, kL), expected(pos + kL + 7 * 512, kL));
    EXPECT_EQ(stream_->seeks(), 1u);
    EXPECT_FALSE(diag_.any_fatal());
}

TEST_F(StreamTest, FixedHalfOne) {
    with_engine();
    stream_->set_fixed_half(1);
    stream_->open();
    EXPECT_EQ(state(), 0u);
    EXPECT_EQ(buffer(0x2000, kL), expected(0, kL));
    load(1);
    report(512);
    EXPECT_EQ(state(), kL + 512);
    EXPECT_EQ(stream_->half(), 1);
}

TEST_F(StreamTest, RefusedSeeks) {
    stream_->open();
    EXPECT_EQ(state(), 0u);
    // Exactly at the end is a position; one byte beyond is not.
    EXPECT_TRUE(seek(stream_->length()));
    EXPECT_FALSE(seek(stream_->length() + 1));
    stream_->set_seek_fault(true);
    EXPECT_FALSE(seek(512));
    EXPECT_EQ(stream_->position(), stream_->length());
}

TEST_F(StreamTest, NotReadyAndNotOpen) {
    uint64_t a = 9, pos = 9;
    // No stream open (a job that does not stream).
    EXPECT_TRUE(ctrl(ImageStream::kState, &a, &pos));
    EXPECT_EQ(a, 0u);
    a = 1;
    pos = 0;
    EXPECT_FALSE(ctrl(ImageStream::kSeek, &a, &pos));
    stream_->open();
    stream_->set_not_ready(true);
    EXPECT_TRUE(ctrl(ImageStream::kState, &a, &pos));
    EXPECT_EQ(a, 0u);
    uint64_t c = 0;
    EXPECT_FALSE(stream_->control(7, &a, &pos, &c));
    EXPECT_FALSE(stream_->control(1, nullptr, &pos, &c));
}

TEST_F(StreamTest, ReportOutOfStepLosesThePosition) {
    stream_->open();
    EXPECT_EQ(state(), 0u);
    load(3);
    report(2 * 512);  // one sector short
    EXPECT_TRUE(diag_.any_fatal());
    EXPECT_TRUE(diag_.contains("stream report out of step"));
    EXPECT_EQ(state(), ImageStream::kUnknown);
    // A seek puts it right.
    ASSERT_TRUE(seek(0));
    EXPECT_EQ(state(), 0u);
}

TEST_F(StreamTest, LoadsWithoutAReportLoseThePosition) {
    stream_->open();
    EXPECT_EQ(state(), 0u);
    // A run that loaded nothing leaves the prefetch valid.
    EXPECT_EQ(state(), 0u);
    load(2);
    // The run ended by an error: no report. The next run must seek.
    EXPECT_EQ(state(), ImageStream::kUnknown);
    EXPECT_FALSE(diag_.any_fatal());
}

TEST_F(StreamTest, SourceFault) {
    stream_->open();
    stream_->set_source_fault(true);
    uint8_t s[512];
    EXPECT_FALSE(stream_->read_sector(s));
}

}  // namespace
