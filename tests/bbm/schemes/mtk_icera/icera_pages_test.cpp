// The ICERA header and bitmap pages, byte-exact on the 2048 + 64 page with
// an all-0xFF image, 1024 blocks and the default layout (boot copies 4-7).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bbm/schemes/mtk_icera/icera_pages.h"
#include "tests/bbm/codes/code_reference.h"

namespace {

using bbm::icera::ChunkCode;
using bbm::icera::IceraChunkCoder;
using bbm::icera::IceraPages;
using ref::Bytes;
using ref::ToHex;

constexpr uint32_t kMain = 2048;
constexpr uint32_t kPage = 2112;
const uint32_t kBoot[4] = {4, 5, 6, 7};
const uint32_t kLastBoot = 7;

// Finish has to come after Header because the chunk codes cover the header bytes. The null pointer
// passed for Ecc16 leaves bytes 56 to 59 as the image has them.
Bytes HeaderPage(uint32_t copy, ChunkCode code, bool wide = false) {
    Bytes page(kPage, 0xFF);
    IceraPages::Header(page.data(), 1024, copy, kBoot, code == ChunkCode::Bch4 ? &kLastBoot : nullptr);
    IceraPages::Finish(page.data(), kMain, kPage, code, wide);
    return page;
}

Bytes BitmapPage(const std::vector<uint32_t>& bad, ChunkCode code, bool wide = false) {
    // The 0x5A filling lets the tests see that Bitmap replaces old contents everywhere, with zeros
    // in the main area and 0xFF in the spare.
    Bytes page(kPage, 0x5A);
    IceraPages::Bitmap(page.data(), kMain, kPage, bad.data(), static_cast<uint32_t>(bad.size()));
    IceraPages::Finish(page.data(), kMain, kPage, code, wide);
    return page;
}

std::string Field(const Bytes& page, int j, ChunkCode code) {
    return ToHex(page.data() + kMain + 8 + 16 * j, code == ChunkCode::Ecc16 ? 2 : 8);
}

TEST(IceraPages, HeaderCopyZero) {
    const Bytes p = HeaderPage(0, ChunkCode::Ecc16);
    // The checksum covers bytes 4 to 59. Eight groups of 0xFFFFFF, 0x40000 for the 1024 blocks and
    // 0x400 to 0x700 for the boot copies add up to 0x080415F8. That folds to 0x15F8 | 0x0804 =
    // 0x1DFC, and the complement 0xFFFFE203 is stored low byte first.
    EXPECT_EQ(ToHex(p.data(), 4), "03 E2 FF FF");
    EXPECT_EQ(ToHex(p.data() + 4, 12), "FF FF FF FF FF FF FF FF FF FF FF FF");
    EXPECT_EQ(ToHex(p.data() + 16, 8), "00 04 00 00 00 00 00 00");
    EXPECT_EQ(ToHex(p.data() + 24, 16), "04 00 00 00 05 00 00 00 06 00 00 00 07 00 00 00");
    EXPECT_EQ(ToHex(p.data() + 40, 20), ToHex(Bytes(20, 0xFF)));
    // Chunks 1 and 2 are all 0xFF and code to 0. Chunk 3 also takes in the stored codes: its one
    // byte of odd parity is the 02 of DE 02, at chunk offset 473 = 0x1D9, which gives the upper
    // digits of 0x1D96.
    const char* want[4] = {"DE 02", "00 00", "00 00", "96 1D"};
    for (int j = 0; j < 4; ++j) EXPECT_EQ(Field(p, j, ChunkCode::Ecc16), want[j]) << j;
    // Everything else is the image's.
    for (uint32_t i = 60; i < kPage; ++i) {
        // For main bytes s wraps to a huge value, so the condition below has to test i before it
        // uses s.
        const uint32_t s = i - kMain;
        if (i >= kMain && s >= 8 && (s - 8) % 16 < 2) continue;
        ASSERT_EQ(p[i], 0xFF) << i;
    }
}

TEST(IceraPages, EachCopyChecksumsItsOwnIndex) {
    // Each index step adds 0x100 to the sum, but the OR fold keeps the second byte from simply
    // counting down: copy 3 gives 0x18F8 | 0x0804 = 0x18FC, hence E7.
    const struct {
        uint32_t copy;
        const char* head;
    } rows[] = {{0, "03 E2 FF FF 00"}, {1, "03 E1 FF FF 01"}, {2, "03 E0 FF FF 02"}, {3, "03 E7 FF FF 03"},
                // Only the low 8 bits of an index above 255 are kept.
                {257, "03 E1 FF FF 01"}};
    for (const auto& r : rows) {
        const Bytes p = HeaderPage(r.copy, ChunkCode::Ecc16);
        EXPECT_EQ(ToHex(p.data(), 4) + " " + ToHex(p.data() + 20, 1), r.head) << r.copy;
    }
}

TEST(IceraPages, HeaderOfTheFourBitVariant) {
    const Bytes p = HeaderPage(0, ChunkCode::Bch4);
    EXPECT_EQ(ToHex(p.data(), 4), "02 E0 FF FF");
    EXPECT_EQ(ToHex(p.data() + 56, 4), "07 00 00 00");
    // Chunks 1 and 2 have the code of 528 bytes of 0xFF. Chunk 3 differs because it is 520 bytes
    // long and contains the three fields before it.
    const char* want[4] = {"80 E0 29 A7 EE 22 03 00", "F8 1F 48 9E F8 77 0C 00", "F8 1F 48 9E F8 77 0C 00",
                           "8F 95 82 66 16 6D 01 00"};
    for (int j = 0; j < 4; ++j) EXPECT_EQ(Field(p, j, ChunkCode::Bch4), want[j]) << j;
}

TEST(IceraPages, BitmapWithoutBadBlocks) {
    const Bytes e = BitmapPage({}, ChunkCode::Ecc16);
    for (int j = 0; j < 4; ++j) EXPECT_EQ(Field(e, j, ChunkCode::Ecc16), "00 00") << j;
    const Bytes b = BitmapPage({}, ChunkCode::Bch4);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(Field(b, j, ChunkCode::Bch4), "00 00 00 00 00 00 00 00") << j;
    // Chunk 3 holds the 0xFF spare bytes between the fields. They cancel in the 16-bit code, being
    // 56 bytes of even parity, but not in the BCH remainder.
    EXPECT_EQ(Field(b, 3, ChunkCode::Bch4), "28 CA 60 F1 99 D3 06 00");
    for (uint32_t i = 0; i < kMain; ++i) ASSERT_EQ(e[i], 0) << i;
    for (uint32_t s : {0u, 1u, 7u, 10u, 23u, 63u}) EXPECT_EQ(e[kMain + s], 0xFF) << s;
}

// Block b is bit b % 8 of byte b / 8, in whatever order the list comes. 2048 main bytes therefore
// end at block 16383.
TEST(IceraPages, BitmapBits) {
    const struct {
        std::vector<uint32_t> bad;
        std::vector<std::pair<uint32_t, uint8_t>> bytes;  // main bytes that are not 0
    } rows[] = {
        {{0}, {{0, 0x01}}},
        {{7, 9, 8}, {{0, 0x80}, {1, 0x03}}},
        {{1023, 1016}, {{127, 0x81}}},
        // The last block the page reaches, and one past it (left out).
        {{16383, 16384, 40000}, {{2047, 0x80}}},
    };
    for (const auto& r : rows) {
        const Bytes p = BitmapPage(r.bad, ChunkCode::Ecc16);
        Bytes want(kMain, 0);
        for (const auto& b : r.bytes) want[b.first] = b.second;
        EXPECT_EQ(Bytes(p.begin(), p.begin() + kMain), want) << ToHex(p.data(), 4);
        EXPECT_EQ(IceraChunkCoder{ChunkCode::Ecc16}.FirstMismatch(Bytes(p).data(), kMain, kPage), -1);
    }
}

class IceraWide : public ::testing::TestWithParam<ChunkCode> {};

// On a 16-bit device the page is the 8-bit one with its byte pairs exchanged.
TEST_P(IceraWide, PagesArePairExchanged) {
    const ChunkCode code = GetParam();
    const Bytes pages[2][2] = {{HeaderPage(2, code), HeaderPage(2, code, true)},
                               {BitmapPage({5, 6, 700}, code), BitmapPage({5, 6, 700}, code, true)}};
    for (const auto& pair : pages) {
        Bytes back = pair[1];
        // Exchanging pairs twice restores the page. The code fields must match too, which holds
        // only if the codes are computed in 8-bit order and the exchange comes last.
        IceraPages::ExchangePairs(back.data(), kPage);
        EXPECT_EQ(ToHex(back), ToHex(pair[0]));
        EXPECT_NE(ToHex(pair[1]), ToHex(pair[0]));
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, IceraWide, ::testing::Values(ChunkCode::Ecc16, ChunkCode::Bch4),
                         [](const ::testing::TestParamInfo<ChunkCode>& i) {
                             return std::string(i.param == ChunkCode::Ecc16 ? "Ecc16" : "Bch4");
                         });

}  // namespace
