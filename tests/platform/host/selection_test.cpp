// Block selections and the windows the data operations are presented with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/host/ImageStore.h"
#include "tests/platform/host/host_fixture.h"

namespace {

using host::BlockRange;
using host::WindowRange;

using HostSelection = HostTest;

TEST_F(HostSelection, DefaultsToAllAndFollowsTheRanges) {
    cfg_.erase_blocks = std::vector<BlockRange>{{2, 3}};
    host::ReplacementHost& h = make();
    h.set_device(nullptr, 8);
    for (uint32_t b = 0; b < 8; ++b) {
        EXPECT_TRUE(h.SectorEnableGet(1, b));
        EXPECT_EQ(h.SectorEnableGet(0, b), b == 2 || b == 3) << b;
    }
}

TEST_F(HostSelection, SetTakesEffectAtOnceWithoutCommit) {
    host::ReplacementHost& h = make();
    h.set_device(nullptr, 16);
    h.SectorEnableSet(1, 5, false);
    EXPECT_FALSE(h.SectorEnableGet(1, 5));
    EXPECT_TRUE(h.SectorEnableGet(0, 5));
    h.SectorEnableSet(0, 5, false);
    h.SectorEnableCommit();
    h.SectorEnableSet(1, 5, true);
    EXPECT_TRUE(h.SectorEnableGet(1, 5));
    EXPECT_EQ(h.selection().commits(), 1u);
    const auto& calls = h.selection().calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].group, 1);
    EXPECT_EQ(calls[0].block, 5u);
    EXPECT_FALSE(calls[0].value);
    EXPECT_EQ(calls[2].kind, host::Selection::Call::kCommit);
    EXPECT_EQ(h.diagnostics().count(), 0u);
}

TEST_F(HostSelection, OutOfRangeIsIgnoredLoggedAndDiagnosed) {
    host::ReplacementHost& h = make();
    h.set_device(nullptr, 16);
    h.SectorEnableSet(1, 16, false);
    h.SectorEnableSet(2, 3, false);
    EXPECT_FALSE(h.SectorEnableGet(1, 16));
    EXPECT_FALSE(h.SectorEnableGet(3, 0));
    EXPECT_TRUE(h.SectorEnableGet(1, 15));
    EXPECT_TRUE(h.SectorEnableGet(1, 3));
    EXPECT_EQ(h.diagnostics().count(), 4u);
    ASSERT_EQ(h.selection().calls().size(), 2u);
    EXPECT_TRUE(h.selection().calls()[0].ignored);
    EXPECT_TRUE(h.selection().calls()[1].ignored);
}

struct ListCase {
    const char* text;
    bool ok;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
};
class HostBlockList : public ::testing::TestWithParam<ListCase> {};

TEST_P(HostBlockList, Parses) {
    std::vector<BlockRange> r;
    std::string err;
    ASSERT_EQ(host::parse_block_list(GetParam().text, &r, &err), GetParam().ok) << err;
    if (!GetParam().ok) {
        EXPECT_FALSE(err.empty());
        return;
    }
    ASSERT_EQ(r.size(), GetParam().ranges.size());
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].first, GetParam().ranges[i].first);
        EXPECT_EQ(r[i].last, GetParam().ranges[i].second);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, HostBlockList,
                         ::testing::Values(ListCase{"0-15,20", true, {{0, 15}, {20, 20}}}, ListCase{"", true, {}},
                                           ListCase{"7", true, {{7, 7}}}, ListCase{"5-3", false, {}},
                                           ListCase{"1,,2", false, {}}, ListCase{"1,", false, {}},
                                           ListCase{"a-2", false, {}}, ListCase{"4294967296", false, {}}));

// ---- window shapes ----

std::vector<bool> select(uint32_t n, const std::vector<std::pair<uint32_t, uint32_t>>& runs) {
    std::vector<bool> s(n, false);
    for (auto r : runs)
        for (uint32_t b = r.first; b <= r.second; ++b) s[b] = true;
    return s;
}

struct ShapeCase {
    const char* name;
    uint32_t blocks;
    std::vector<std::pair<uint32_t, uint32_t>> selected;
    uint32_t w;
    std::vector<std::pair<uint32_t, uint32_t>> windows;  // start, count
};
class HostWindowShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(HostWindowShape, MaximalRunsCutAtMultiples) {
    const ShapeCase& c = GetParam();
    const auto got = host::compute_windows(select(c.blocks, c.selected), c.w);
    ASSERT_EQ(got.size(), c.windows.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].start, c.windows[i].first) << i;
        EXPECT_EQ(got[i].count, c.windows[i].second) << i;
    }
}

std::vector<std::pair<uint32_t, uint32_t>> every(uint32_t n, uint32_t w) {
    std::vector<std::pair<uint32_t, uint32_t>> v;
    for (uint32_t s = 0; s < n; s += w) v.push_back({s, std::min(w, n - s)});
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, HostWindowShape,
    ::testing::Values(ShapeCase{"all_w16", 1024, {{0, 1023}}, 16, every(1024, 16)},
                      ShapeCase{"all_w1", 40, {{0, 39}}, 1, every(40, 1)},
                      ShapeCase{"all_w7_uneven_last", 40, {{0, 39}}, 7, every(40, 7)},
                      ShapeCase{"all_w1024", 1024, {{0, 1023}}, 1024, {{0, 1024}}},
                      ShapeCase{"w0_runs", 64, {{3, 5}, {40, 41}}, 0, {{3, 3}, {40, 2}}},
                      ShapeCase{"w_past_image_runs", 64, {{0, 1}, {63, 63}}, 100, {{0, 2}, {63, 1}}},
                      ShapeCase{"holes_w16", 64, {{10, 40}, {45, 45}, {47, 63}}, 16,
                                {{10, 6}, {16, 16}, {32, 9}, {45, 1}, {47, 1}, {48, 16}}},
                      ShapeCase{"holes_w7", 30, {{0, 2}, {5, 16}}, 7, {{0, 3}, {5, 2}, {7, 7}, {14, 3}}},
                      ShapeCase{"nothing", 32, {}, 16, {}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(HostImageStore, WindowRecordPointsIntoThePaddedImage) {
    host::ImageStore img(8, 256);
    std::vector<uint8_t> data(300);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    img.load(data);
    const ImagePageInfo w = img.window(WindowRange{1, 2}, false);
    EXPECT_EQ(w.start_blk, 1u);
    EXPECT_EQ(w.num_blks, 2u);
    EXPECT_EQ(w.beg_offset_lo, 256u);
    EXPECT_EQ(w.beg_offset_hi, 0u);
    EXPECT_EQ(w.end_data_p - w.beg_data_p, 2 * 256 - 1);
    EXPECT_EQ(w.beg_data_p[0], static_cast<uint8_t>(256 * 7));
    EXPECT_EQ(w.beg_data_p[43], static_cast<uint8_t>(299 * 7));
    EXPECT_EQ(w.beg_data_p[44], 0xFF);  // padding
    EXPECT_EQ(*w.end_data_p, 0xFF);
    EXPECT_EQ(w.data_kind, kDataKindMemory);
    EXPECT_EQ(w.img_offset_lo, 0xFFFFFFFFu);
    EXPECT_EQ(w.img_offset_hi, 0xFFFFFFFFu);
    EXPECT_EQ(w.rsvd_15, 1);
    EXPECT_EQ(w.rsvd_16, 1);
    EXPECT_EQ(w.rsvd_18, 1);
    // The last block also holds the slack after the image.
    const ImagePageInfo last = img.window(WindowRange{7, 1}, false);
    for (uint32_t i = 1; i <= host::ImageStore::kSlackBytes; ++i) EXPECT_EQ(last.end_data_p[i], 0xFF);
}

TEST(HostImageStore, CopyOutStopsAtTheEnd) {
    host::ImageStore img(2, 100);
    img.load(std::vector<uint8_t>(50, 0x11));
    uint8_t buf[64];
    std::memset(buf, 0, sizeof buf);
    EXPECT_EQ(img.copy_out(40, buf, 20), 20u);
    EXPECT_EQ(buf[9], 0x11);
    EXPECT_EQ(buf[10], 0xFF);
    EXPECT_EQ(img.copy_out(190, buf, 64), 10u);
    EXPECT_EQ(img.copy_out(200, buf, 64), 0u);
    EXPECT_EQ(img.copy_out(0xFFFFFFFFu, buf, 64), 0u);
}

TEST(HostImageStore, ReadOutIsFFWhereNothingWasWritten) {
    host::ImageStore img(4, 64);
    ImagePageInfo w = img.window(WindowRange{2, 1}, true);
    std::memset(w.beg_data_p, 0x3C, 10);
    const uint8_t* all = img.read_out_bytes();
    for (uint32_t i = 0; i < 4 * 64; ++i) {
        const bool written = i >= 128 && i < 138;
        ASSERT_EQ(all[i], written ? 0x3C : 0xFF) << i;
    }
}

TEST(HostImageStore, EmptyWindowKeepsBothEndsAtItsStart) {
    host::ImageStore img(4, 64);
    const ImagePageInfo w = img.window(WindowRange{0, 0}, false);
    EXPECT_EQ(w.num_blks, 0u);
    EXPECT_EQ(w.beg_data_p, w.end_data_p);
}

TEST(HostCrc32, MatchesTheCheckValue) {
    const char* s = "123456789";
    EXPECT_EQ(host::crc32_bytes(reinterpret_cast<const uint8_t*>(s), 9), 0xCBF43926u);
}

// The stream checksum runs over reads of any size: a running value carried
// from piece to piece equals one pass, and a bit-at-a-time pass.
TEST(HostCrc32, RunningValueOverPiecesEqualsOnePass) {
    std::vector<uint8_t> d(5000);
    for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>(i * 167 + (i >> 7));
    uint32_t bitwise = 0xFFFFFFFFu;
    for (uint8_t b : d) {
        bitwise ^= b;
        for (int k = 0; k < 8; ++k) bitwise = (bitwise & 1u) ? (bitwise >> 1) ^ 0xEDB88320u : bitwise >> 1;
    }
    bitwise = ~bitwise;
    EXPECT_EQ(host::crc32_bytes(d.data(), d.size()), bitwise);
    for (size_t piece : {size_t{1}, size_t{3}, size_t{152}, size_t{512}, size_t{2111}}) {
        uint32_t crc = 0;
        for (size_t at = 0; at < d.size(); at += piece) {
            crc = host::crc32_bytes(d.data() + at, std::min(piece, d.size() - at), crc);
        }
        EXPECT_EQ(crc, bitwise) << piece;
    }
}

}  // namespace
