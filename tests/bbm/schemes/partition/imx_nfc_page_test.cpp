// The i.MX table page on its own: the bytes the writer lays down for main and
// mirror copies, the 16-bit pair exchange, the read of a page as the core
// hands it over and the bounded decode of its map.
#include <gtest/gtest.h>

#include <vector>

#include "bbm/schemes/partition/RsSector_code.h"
#include "bbm/tables/ImxNfcTablePage.h"

namespace {

using bbm::ImxNfcTablePage;
using Copy = ImxNfcTablePage::Copy;

constexpr uint32_t kPage = 2112;

std::vector<uint8_t> Built(Copy copy, const std::vector<uint32_t>& bad, bool width16 = false, bool second = true) {
    std::vector<uint8_t> p(kPage);
    ImxNfcTablePage::Build(p.data(), kPage, copy, bad.data(), static_cast<uint32_t>(bad.size()), width16, second);
    return p;
}

struct HeadCase {
    const char* what;
    Copy copy;
    std::vector<uint32_t> bad;
    std::vector<uint8_t> head;  // bytes 512..527
};

class TablePageHead : public ::testing::TestWithParam<HeadCase> {};

TEST_P(TablePageHead, SignatureVersionAndParity) {
    const HeadCase& c = GetParam();
    const auto p = Built(c.copy, c.bad);
    EXPECT_EQ(std::vector<uint8_t>(p.begin() + 512, p.begin() + 528), c.head);
    // Nothing of the second sector but its map: its parity is the blank one.
    for (uint32_t i = 1040; i < kPage; ++i) ASSERT_EQ(p[i], 0xFF) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TablePageHead,
    ::testing::Values(
        HeadCase{"main_blank", Copy::kMain, {},
                 {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}},
        HeadCase{"mirror_blank", Copy::kMirror, {},
                 {0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF, 0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35}},
        HeadCase{"main_bad5", Copy::kMain, {5},
                 {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xC3, 0xE2, 0xDF, 0x9D, 0x10, 0x65, 0xD1, 0xFD, 0xFB}},
        HeadCase{"main_bad0_5", Copy::kMain, {0, 5},
                 {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xA6, 0x45, 0x24, 0x61, 0x12, 0x69, 0x60, 0xE3, 0xAE}},
        HeadCase{"mirror_bad5", Copy::kMirror, {5},
                 {0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF, 0xC3, 0xB5, 0xF5, 0xF7, 0xD5, 0x26, 0x58, 0xD1, 0x25}}),
    [](const ::testing::TestParamInfo<HeadCase>& i) { return std::string(i.param.what); });

TEST(TablePageMap, PairsAndTheirPlaceInThePage) {
    // Blocks 2047 and 2048 sit on either side of the signature and parity.
    const auto p = Built(Copy::kMain, {0, 5, 6, 7, 2047, 2048, 4095});
    EXPECT_EQ(p[0], 0xFC);
    EXPECT_EQ(p[1], 0x03);
    EXPECT_EQ(p[511], 0x3F);
    EXPECT_EQ(p[528], 0xFC);
    EXPECT_EQ(p[1039], 0x3F);
    for (uint32_t i = 2; i < 511; ++i) ASSERT_EQ(p[i], 0xFF) << i;
    uint8_t parity[9];
    ComputeNFC_ECC(p.data(), parity, 528);
    EXPECT_EQ(std::vector<uint8_t>(p.begin() + 1047, p.begin() + 1056), std::vector<uint8_t>(parity, parity + 9));
    EXPECT_NE(parity[0] & parity[1] & parity[2], 0xFF);  // the second sector is coded, not blank
    // Without the second parity its bytes stay blank.
    const auto q = Built(Copy::kMain, {2048}, false, false);
    for (uint32_t i = 1040; i < 1056; ++i) ASSERT_EQ(q[i], 0xFF) << i;
}

TEST(TablePageMap, SixteenBitPagesExchangeEveryPairBeforeTheParity) {
    const auto p = Built(Copy::kMain, {5}, true);
    // "Bbt0" 01 FF FF with each pair exchanged; map byte 1 lands in byte 0.
    EXPECT_EQ(p[512], 0x62);
    EXPECT_EQ(p[513], 0x42);
    EXPECT_EQ(p[514], 0x30);
    EXPECT_EQ(p[515], 0x74);
    EXPECT_EQ(p[516], 0xFF);
    EXPECT_EQ(p[517], 0x01);
    EXPECT_EQ(p[0], 0xF3);
    EXPECT_EQ(p[1], 0xFF);
    uint8_t parity[9];
    ComputeNFC_ECC(p.data(), parity, 0);
    EXPECT_EQ(std::vector<uint8_t>(p.begin() + 519, p.begin() + 528), std::vector<uint8_t>(parity, parity + 9));
}

TEST(TablePageMap, SelfCheckFindsAWrongConstant) {
    std::vector<uint8_t> p(kPage);
    ImxNfcTablePage::Start(p.data(), kPage, Copy::kMirror);
    uint32_t k = 99;
    uint8_t w = 0, c = 0;
    EXPECT_TRUE(ImxNfcTablePage::SelfCheck(p.data(), &k, &w, &c));
    p[523] ^= 0x10;
    ASSERT_FALSE(ImxNfcTablePage::SelfCheck(p.data(), &k, &w, &c));
    EXPECT_EQ(k, 4u);
    EXPECT_EQ(w, 0x30 ^ 0x10);
    EXPECT_EQ(c, 0x30);
}

// The page as the core reads it: one 16-bit word per device word, high byte
// first; an 8-bit bus leaves the high byte 0x00.
std::vector<uint8_t> AsWords(const std::vector<uint8_t>& page, bool width16) {
    std::vector<uint8_t> w;
    if (!width16) {
        for (uint8_t b : page) {
            w.push_back(0x00);
            w.push_back(b);
        }
        return w;
    }
    // The page's bytes are the device's words, high byte first.
    return page;
}

struct ReadCase {
    const char* what;
    std::vector<uint8_t> page;
    bool width16;
    bool valid;
};

std::vector<uint8_t> Tampered(std::vector<uint8_t> p, uint32_t at, uint8_t v) {
    p[at] = v;
    return p;
}

class TablePageRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TablePageRead, OnlyTheMainSignatureCounts) {
    const ReadCase& c = GetParam();
    const auto words = AsWords(c.page, c.width16);
    std::vector<uint8_t> out(kPage);
    const uint32_t n_words = static_cast<uint32_t>(c.page.size() / (c.width16 ? 2 : 1));
    EXPECT_EQ(ImxNfcTablePage::Read(words.data(), n_words, c.width16, out.data(), kPage), c.valid);
    if (c.valid && !c.width16) {
        EXPECT_EQ(out, c.page);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TablePageRead,
    ::testing::Values(ReadCase{"main", Built(Copy::kMain, {5}), false, true},
                      ReadCase{"mirror", Built(Copy::kMirror, {5}), false, false},
                      ReadCase{"blank", std::vector<uint8_t>(kPage, 0xFF), false, false},
                      ReadCase{"parity_wrong", Tampered(Built(Copy::kMain, {5}), 520, 0x00), false, true},
                      ReadCase{"version_2", Tampered(Built(Copy::kMain, {}), 516, 0x02), false, false},
                      ReadCase{"byte_517", Tampered(Built(Copy::kMain, {}), 517, 0x00), false, false},
                      ReadCase{"main_16bit", Built(Copy::kMain, {5}, true), true, true}),
    [](const ::testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.what); });

struct DecodeCase {
    const char* what;
    std::vector<uint32_t> bad;
    uint32_t dev;
    uint32_t own;
    std::vector<uint32_t> recorded;
    bool own_named;
};

class TablePageDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(TablePageDecode, BadBlocksBoundedByTheDevice) {
    const DecodeCase& c = GetParam();
    const auto p = Built(Copy::kMain, c.bad);
    std::vector<uint8_t> bits(c.dev + 8, 0);  // room past the device shows a stray write
    EXPECT_EQ(ImxNfcTablePage::Decode(p.data(), kPage, 2048, c.dev, c.own, bits.data(), 2), c.own_named);
    std::vector<uint32_t> got;
    for (uint32_t b = 0; b < bits.size(); ++b) {
        if (bits[b] != 0) {
            EXPECT_EQ(bits[b], 4u) << b;
            got.push_back(b);
        }
    }
    EXPECT_EQ(got, c.recorded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TablePageDecode,
    ::testing::Values(DecodeCase{"plain", {0, 5, 1020}, 1024, 1023, {0, 5, 1020}, false},
                      DecodeCase{"own_block_left_out", {5, 1022}, 1024, 1022, {5}, true},
                      // A 1022-block device: pairs 1022 and 1023 of the last byte are no blocks.
                      DecodeCase{"dev_not_multiple_of_4", {3, 1021, 1022, 1023}, 1022, 1021, {3}, true},
                      DecodeCase{"second_sector", {2048, 4095}, 4096, 4095, {2048}, true}),
    [](const ::testing::TestParamInfo<DecodeCase>& i) { return std::string(i.param.what); });

TEST(TablePageDecode, OnlyZeroPairsAreBad) {
    std::vector<uint8_t> p = Built(Copy::kMain, {});
    p[0] = 0x1B;  // pairs 00 01 10 11 from the top: block 3 bad, 0, 1 and 2 not
    std::vector<uint8_t> bits(1024, 0);
    ImxNfcTablePage::Decode(p.data(), kPage, 2048, 1024, 1023, bits.data(), 0);
    EXPECT_EQ(bits[3], 1u);
    EXPECT_EQ(bits[0] | bits[1] | bits[2], 0u);
}

}  // namespace
