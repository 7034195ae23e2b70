// Read-back of ICERA bitmap pages: the check of a copy, and the blocks it
// records per socket, the union over copies and nothing at or past N.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/schemes/mtk_icera/icera_pages.h"
#include "bbm/schemes/mtk_icera/icera_readback.h"
#include "tests/bbm/codes/code_reference.h"

namespace {

using bbm::icera::ChunkCode;
using bbm::icera::IceraPages;
using bbm::icera::IceraReadBack;
using ref::Bytes;

constexpr uint32_t kMain = 2048;
constexpr uint32_t kPage = 2112;

Bytes Bitmap(const std::vector<uint32_t>& bad, ChunkCode code) {
    Bytes page(kPage, 0);
    IceraPages::Bitmap(page.data(), kMain, kPage, bad.data(), static_cast<uint32_t>(bad.size()));
    // The pairs stay in 8-bit order, the form in which the tests below hand pages to Passes and
    // Record.
    IceraPages::Finish(page.data(), kMain, kPage, code, false);
    return page;
}

class IceraReadBackCodes : public ::testing::TestWithParam<ChunkCode> {};

TEST_P(IceraReadBackCodes, CheckOfACopy) {
    // Block 600 is bit 0 of byte 75, so the second row turns a bad block into a good one. The
    // spare rows fail although they hit no field, because chunk 3 covers the spare bytes between
    // the fields too.
    const Bytes good = Bitmap({3, 600}, GetParam());
    const struct {
        const char* what;
        uint32_t byte;
        uint8_t xor_with;
        bool passes;
    } rows[] = {
        {"as written", 0, 0x00, true},
        {"a bitmap bit", 75, 0x01, false},
        {"spare byte 0 of section 0", kMain + 0, 0xFF, false},
        {"spare byte 7 of section 2", kMain + 39, 0x10, false},
        {"spare byte 2 of section 3", kMain + 50, 0x02, false},
        {"first code field", kMain + 8, 0x80, false},
        {"last code field", kMain + 57, 0x01, false},
    };
    for (const auto& r : rows) {
        Bytes page = good;
        page[r.byte] = static_cast<uint8_t>(page[r.byte] ^ r.xor_with);
        EXPECT_EQ(IceraReadBack::Passes(page.data(), kMain, kPage, GetParam()), r.passes) << r.what;
    }
    // A page the fields do not fit is never a pass.
    Bytes small = good;
    // Eight spare bytes leave no room for a field at spare offset 8. The result must be false even
    // though the buffer itself holds a valid larger page.
    EXPECT_FALSE(IceraReadBack::Passes(small.data(), 512, 520, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Codes, IceraReadBackCodes, ::testing::Values(ChunkCode::Ecc16, ChunkCode::Bch4),
                         [](const ::testing::TestParamInfo<ChunkCode>& i) {
                             return std::string(i.param == ChunkCode::Ecc16 ? "Ecc16" : "Bch4");
                         });

TEST(IceraReadBack, UnionOverCopiesAndSockets) {
    constexpr uint32_t kBlocks = 1024;
    std::vector<uint8_t> info(kBlocks, 0);
    const struct {
        int dut;
        std::vector<uint32_t> bad;
    } copies[] = {{0, {5, 9}}, {0, {9, 700}}, {2, {5, 1023}}, {3, {}}};
    for (const auto& c : copies) {
        const Bytes page = Bitmap(c.bad, ChunkCode::Ecc16);
        // Record sets bit dut in the entry of each marked block and clears nothing. Block 5 is
        // marked on sockets 0 and 2, giving 0x01 | 0x04 = 0x05; block 9 comes twice from socket 0
        // and stays 0x01; the empty bitmap of socket 3 changes nothing.
        IceraReadBack::Record(page.data(), kMain, kBlocks, c.dut, info.data());
    }
    std::vector<uint8_t> want(kBlocks, 0);
    want[5] = 0x05;
    want[9] = 0x01;
    want[700] = 0x01;
    want[1023] = 0x04;
    EXPECT_EQ(info, want);
}

TEST(IceraReadBack, NothingRecordedAtOrPastTheDevice) {
    constexpr uint32_t kBlocks = 1003;  // ends inside a bitmap byte
    // Byte 125 of the bitmap holds blocks 1000 to 1007, of which only 1000 to 1002 exist here, so
    // the limit must be checked per bit and not per byte. The eight extra entries catch a write
    // for blocks 1003 to 1010, all marked in the page.
    std::vector<uint8_t> info(kBlocks + 8, 0);
    Bytes page(kMain, 0xFF);
    IceraReadBack::Record(page.data(), kMain, kBlocks, 1, info.data());
    for (uint32_t b = 0; b < kBlocks; ++b) ASSERT_EQ(info[b], 0x02) << b;
    for (uint32_t b = kBlocks; b < kBlocks + 8; ++b) ASSERT_EQ(info[b], 0) << b;
}

}  // namespace
