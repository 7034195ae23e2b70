// Skip Avaya: QMP partitions shape the selection and feed the partition
// header that replaces page 0 of logical block 0 on each socket.
#include <gtest/gtest.h>

#include "bbm/schemes/boot/BBMgr_Skip_Avaya.h"
#include "bbm/common/BBWalk.h"
#include "tests/bbm/schemes/boot/boot_util.h"

namespace {

using namespace boottest;
using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;

// Bytes in one block: 64 pages of 2048 main bytes. The header stores byte offsets and sizes, so
// block numbers are multiplied by this.
constexpr uint32_t kB = 131072;

Geometry Small() {
    Geometry g;
    g.dev_blocks = 64;
    g.img_blocks = 64;
    g.pages_per_blk = 64;
    g.blk_bad_max = 8;
    return g;
}

// All three are in blocks, and end is inclusive. Length may be smaller than the partition: {0, 9,
// 8} spans ten blocks and uses eight, leaving 8 and 9 as its gap.
struct Part {
    uint32_t start, end, length;
};
// Each start is the previous end plus one, as the scheme's table check demands. Partition 8 has no
// gap, and the table stops at block 59 of 64, so blocks 60 to 63 belong to no partition.
const Part kEdge[9] = {{0, 9, 8},   {10, 19, 8},  {20, 24, 4},  {25, 29, 4}, {30, 39, 8},
                       {40, 49, 8}, {50, 55, 5}, {56, 57, 2}, {58, 59, 1}};

// Setting names count from 1 while the array counts from 0. The skip argument is compared with
// Start names only, so passing an End or Length name leaves nothing out.
std::string Settings(const Part* parts, uint32_t n, const std::string& skip = "") {
    std::string s = Select(267);
    for (uint32_t i = 0; i < n; ++i) {
        const std::string p = "QMP Partition " + std::to_string(i + 1);
        if (skip != p + " Start") s += p + " Start=" + std::to_string(parts[i].start) + "\n";
        s += p + " End=" + std::to_string(parts[i].end) + "\n";
        s += p + " Length=" + std::to_string(parts[i].length) + "\n";
    }
    return s;
}

const uint8_t* Header(SchemeHarness& h, int s) {
    // Needs a built Avaya scheme: for any other class the cast gives null and the call is
    // undefined.
    return dynamic_cast<BBMgr_Skip_Avaya*>(h.Scheme())->HeaderPage(s);
}

TEST(AvayaSelection, GapsFollowTheAlgorithmIncludingBlock59) {
    SchemeHarness h(Small(), Settings(kEdge, 9));
    h.Build();
    const auto& sel = h.Host().selection();
    // The unused tail of each partition, such as 8 and 9 for the first and 24 for the third,
    // followed by 60 to 63 behind the last one. Partition 8 uses both its blocks and adds none.
    const std::vector<uint32_t> off = {8, 9, 18, 19, 24, 29, 38, 39, 48, 49, 55, 59, 60, 61, 62, 63};
    for (uint32_t b = 0; b < 64; ++b) {
        const bool is_off = std::find(off.begin(), off.end(), b) != off.end();
        EXPECT_EQ(sel.selected(1, b), !is_off) << b;
    }
    EXPECT_EQ(sel.commits(), 17u);
    const auto* a = dynamic_cast<BBMgr_Skip_Avaya*>(h.Scheme());
    EXPECT_EQ(a->GapBlocks(9), 5u);  // 59..63, behind partition 9
    // Partitions are numbered from 1 here, and the two blocks are 8 and 9.
    EXPECT_EQ(a->GapBlocks(1), 2u);
}

TEST(AvayaHeader, EntriesFollowEachSocketsBadBlocks) {
    SchemeHarness h(Small(), Settings(kEdge, 9));
    h.Build();
    // Each pair is a block and a mask with one bit per socket, so {5, 0x1} is bad on socket 0 only
    // and {40, 0x4} on socket 2 only. Socket 3 has no bad blocks and shows the plain values.
    ASSERT_EQ(h.PowerUp({{5, 0x1}, {7, 0x1}, {30, 0x1}, {0, 0x2}, {1, 0x2}, {40, 0x4}}), 0);
    for (int s = 0; s < 4; ++s) {
        const uint8_t* p = Header(h, s);
        EXPECT_EQ(ref::ToHex(p, 8), "AD F1 05 B0 09 00 00 00");
        uint64_t start = uint64_t{bbm::SkipWalk(*h.Scheme(), s, 0, 0)} * kB;
        for (uint32_t j = 0; j < 9; ++j) {
            const uint8_t* e = p + 8 + 28 * j;
            const uint64_t last = bbm::SkipWalk(*h.Scheme(), s, kEdge[j].end, 0);
            // The extent runs from the partition's first physical block to the one holding its
            // last logical block, so it takes in the bad blocks between. On socket 0, blocks 5 and
            // 7 push logical block 9 to physical 11, which gives 12 blocks, or 1572864 bytes.
            const uint64_t extent = (last - start / kB + 1) * kB;
            EXPECT_EQ(load_le32(e), start) << s << " " << j;
            EXPECT_EQ(load_le32(e + 4), kEdge[j].length * kB) << s << " " << j;
            EXPECT_EQ(load_le32(e + 8), extent) << s << " " << j;
            // The next partition starts right behind this extent, so the entries cover the device
            // without holes or overlaps.
            start += extent;
        }
        const char* names[9] = {"boot1", "boot2", "ctrl", "nvdata", "k0", "k1", "root0", "root1", "AvayaFS"};
        for (uint32_t j = 0; j < 9; ++j) {
            // Comparing all 16 bytes against a zeroed buffer checks the padding behind the name
            // too.
            Bytes name(16, 0);
            std::memcpy(name.data(), names[j], std::strlen(names[j]));
            EXPECT_EQ(ref::ToHex(p + 20 + 28 * j, 16), ref::ToHex(name)) << j;
        }
        // Nine entries of 28 bytes behind the 8-byte head end at 260. The remaining 168 bytes up
        // to 428 must be zero, not the 0xFF of the rest of the page.
        EXPECT_EQ(ref::ToHex(p + 260, 168), ref::ToHex(Bytes(168, 0)));
    }
    // The edge case's values.
    EXPECT_EQ(load_le32(Header(h, 0) + 8), 0u);
    EXPECT_EQ(load_le32(Header(h, 0) + 12), 1048576u);
    EXPECT_EQ(load_le32(Header(h, 0) + 16), 1572864u);
    EXPECT_EQ(load_le32(Header(h, 0) + 36), 1572864u);
    EXPECT_EQ(load_le32(Header(h, 0) + 44), 1310720u);
    // Blocks 0 and 1 are bad on socket 1, so its first partition starts at physical block 2.
    EXPECT_EQ(load_le32(Header(h, 1) + 8), 262144u);
}

TEST(AvayaHeader, PageZeroOfLogicalBlockZeroCarriesItWithItsCodes) {
    SchemeHarness h(Small(), Settings(kEdge, 9));
    h.Build();
    // Block 3 is bad on socket 3 alone, so its header differs from the others and the page can't
    // be the same for all sockets.
    ASSERT_EQ(h.PowerUp({{3, 0x8}}), 0);
    const PageData d = GetPage(h, 0, 0);
    ASSERT_EQ(d.mode, BadBlockMgr::DATA_MODE_SET);
    for (int s = 0; s < 4; ++s) {
        const Bytes& p = d.bytes[s];
        Bytes want(2112, 0xFF);
        std::memcpy(want.data(), Header(h, s), 428);
        want[2049] = 0x85;
        want[2050] = 0x19;
        // The header must already be in place here, because the first code covers bytes 0 to 511
        // and so includes all 428 header bytes. Each code goes 3 bytes into its own 16-byte part
        // of the spare area.
        for (uint32_t q = 0; q < 4; ++q) {
            const Bytes code = Bch8Ref(want.data() + 512 * q);
            std::copy(code.begin(), code.end(), want.begin() + 2048 + 3 + 16 * q);
        }
        EXPECT_EQ(ToHexOf(p), ToHexOf(want)) << s;
    }
    // Quarter 1..3 of an all-0xFF main area give the worked value.
    EXPECT_EQ(ToHexOf(Slice(d.bytes[0], 2048 + 19, 13)), "10 AE D1 F6 12 6C 65 3D 68 86 1A DB 4A");
    const PageData other = GetPage(h, 0, 1);
    // Only page 0 is replaced. Page 1 goes out in gang mode, straight from the image buffer.
    EXPECT_EQ(other.mode, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_EQ(other.ptr[0], ImagePtr(h, 0, 1));
}

TEST(AvayaChecks, NonContiguousPartitionsAreRefused) {
    Part parts[9];
    std::copy(kEdge, kEdge + 9, parts);
    // Partition 4 now starts at 26 although partition 3 ends at 24. The logged message counts from
    // 0 and calls them 3 and 2, unlike the setting names.
    parts[3].start = 26;
    SchemeHarness h(Small(), Settings(parts, 9));
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 40u);
    // The raise carries only its code; the reason is found in the log.
    EXPECT_FALSE(e->has_text);
    EXPECT_TRUE(LogHas(h, "BBMgr_Skip_Avaya::Initialize===> Partition table check failed!"));
    EXPECT_TRUE(LogHas(h, "Partition 3 start 26 not contiguous with Parition 2 end 24\n"));
}

struct BadAvaya {
    const char* what;
    std::string settings;
    uint32_t code;
    const char* text;
};
class AvayaRefusal : public ::testing::TestWithParam<BadAvaya> {};
TEST_P(AvayaRefusal, RefusedAtInitialize) {
    SchemeHarness h(Small(), GetParam().settings);
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, GetParam().code);
    EXPECT_EQ(e->text, GetParam().text);
}
// Replaces one partition of the valid table, with i counted from 0, so Changed(8, ...) edits QMP
// Partition 9.
std::string Changed(uint32_t i, Part p) {
    Part parts[9];
    std::copy(kEdge, kEdge + 9, parts);
    parts[i] = p;
    return Settings(parts, 9);
}
// Each row breaks one limit: 64 is one past the last block, start 58 lies behind end 57, and
// blocks 20 to 24 hold 5 where 6 are asked for. The starts stay contiguous, so the range checks
// answer with 553 and not the table check with 40.
INSTANTIATE_TEST_SUITE_P(
    Settings, AvayaRefusal,
    ::testing::Values(
        BadAvaya{"start of a header partition missing", Settings(kEdge, 9, "QMP Partition 5 Start"), 553,
                 "Missing parameter: QMP Partition 5 Start"},
        BadAvaya{"end past the device", Changed(8, {58, 64, 1}), 553, "Parameter out of range: QMP Partition 9 End"},
        BadAvaya{"start after end", Changed(8, {58, 57, 0}), 553, "Parameter out of range: QMP Partition 9 Start"},
        BadAvaya{"length over the size", Changed(2, {20, 24, 6}), 553,
                 "Parameter out of range: QMP Partition 3 Length"},
        BadAvaya{"no partitions", Select(267), 553, "Missing parameter: QMP Partition 1 Start"}),
    [](const ::testing::TestParamInfo<BadAvaya>& i) { return ref::RowName(i.index, i.param.what); });

TEST(AvayaChecks, SmallPagesAndWalksPastTheDevice) {
    Geometry g = Small();
    g.page_size = 512;
    g.spare_size = 16;
    SchemeHarness small(g, Settings(kEdge, 9));
    const auto e = Raised([&] { small.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->text, "Not supported NAND GEOMETRY ");

    Part parts[9];
    std::copy(kEdge, kEdge + 9, parts);
    // The last partition now reaches block 63, the end of the device, which leaves no spare block
    // for the walk.
    parts[8] = {58, 63, 1};
    SchemeHarness h(Small(), Settings(parts, 9));
    h.Build();
    // One bad block on socket 2 pushes logical block 63 to physical 64, outside the device. Build
    // passes because this is known only at power-up.
    const auto w = Raised([&] { h.PowerUp({{10, 0x4}}); });
    ASSERT_TRUE(w);
    EXPECT_EQ(w->code, 40u);
    h.Destroy();
    // Memory taken before the raise must also be released by Destroy.
    EXPECT_EQ(h.Host().memory().live_bytes(), 0u);
}

}  // namespace
