// The sector layouts, the two-bit map and the boot schemes' own code forms.
#include <gtest/gtest.h>

#include "bbm/schemes/boot/BBMgr_PantechH9_Skip_code.h"
#include "bbm/schemes/boot/BBMgr_Skip_MX51_code.h"
#include "bbm/tables/Bbt2Map.h"
#include "bbm/tables/SectorLayout528.h"
#include "tests/bbm/schemes/boot/boot_util.h"

namespace {

using boottest::Bytes;
using ref::Fill;
using ref::Hex;
using ref::ToHex;
using ref::With;

TEST(SectorLayout, DataOffsetsSkipTheExtraBytesOfEveryUnit) {
    using L528 = bbm::SectorLayout528;
    using L538 = bbm::SectorLayout538;
    // A unit is 512 data bytes followed by 16 extra ones, so an offset grows by 16 for each full
    // unit before it: 511 stays, 512 becomes 528 and 536 becomes 552.
    EXPECT_EQ(L528::MainOffset(52), 52u);
    EXPECT_EQ(L528::MainOffset(511), 511u);
    EXPECT_EQ(L528::MainOffset(512), 528u);
    EXPECT_EQ(L528::MainOffset(536), 552u);  // DPS entry 9, word B
    EXPECT_EQ(L528::MainOffset(2047), 2047u + 3 * 16);
    // Three whole units are 1584 bytes, plus 512 data bytes and 15, which gives the last byte of a
    // 2112-byte page.
    EXPECT_EQ(L528::SpareOffset(3, 15), 2111u);
    EXPECT_EQ(L538::MainOffset(536), 536u + 26);
    // Here each unit carries 26 extra bytes, and byte 4095 lies behind seven full units.
    EXPECT_EQ(L538::MainOffset(4095), 4095u + 7 * 26);
    EXPECT_EQ(L538::PageBytes(8) + 16, 4320u);
    EXPECT_EQ(L528::UnitsOf(2048, 64), 4u);
    EXPECT_EQ(L528::UnitsOf(512, 16), 1u);
    EXPECT_EQ(L528::UnitsOf(4096, 128), 8u);
    // The spare size must be 16 bytes for each 512-byte unit. Four units need 64, so 128 gives 0,
    // as does a page size that is no multiple of 512.
    EXPECT_EQ(L528::UnitsOf(2048, 128), 0u);
    EXPECT_EQ(L528::UnitsOf(1000, 16), 0u);
}

// Data-then-spare order and the layout, both ways, copied and in place, for
// several numbers of units.
class LayoutRoundTrip : public ::testing::TestWithParam<uint32_t> {};

TEST_P(LayoutRoundTrip, ConvertsBothWays) {
    using L = bbm::SectorLayout528;
    const uint32_t units = GetParam();
    const Bytes flat = ref::Random(size_t{units} * 528, units);
    Bytes laid(flat.size(), 0);
    ASSERT_TRUE(L::ToSectorLayout(laid.data(), flat.data(), units));
    for (uint32_t u = 0; u < units; ++u) {
        for (uint32_t j = 0; j < 512; ++j) ASSERT_EQ(laid[528 * u + j], flat[512 * u + j]);
        // In the flat form all the spare bytes follow all the data, so unit u finds its own at 512
        // * units + 16 * u.
        for (uint32_t j = 0; j < 16; ++j) ASSERT_EQ(laid[528 * u + 512 + j], flat[512 * units + 16 * u + j]);
    }
    Bytes in_place = flat;
    // Source and destination are the same buffer, so a converter that overwrote bytes before
    // reading them would differ from the copied result.
    ASSERT_TRUE(L::ToSectorLayout(in_place.data(), in_place.data(), units));
    EXPECT_EQ(in_place, laid);
    Bytes back(flat.size(), 0);
    ASSERT_TRUE(L::FromSectorLayout(back.data(), laid.data(), units));
    EXPECT_EQ(back, flat);
    // Comes last because it overwrites laid, which the steps above still need.
    ASSERT_TRUE(L::FromSectorLayout(laid.data(), laid.data(), units));
    EXPECT_EQ(laid, flat);
}
// 64 units is the largest count tried in place; 65 is refused in the next test.
INSTANTIATE_TEST_SUITE_P(Units, LayoutRoundTrip, ::testing::Values(1u, 4u, 8u, 64u));

TEST(SectorLayout, InPlaceBeyondItsLimitIsRefused) {
    using L = bbm::SectorLayout528;
    Bytes page(size_t{65} * 528, 0x5A);
    EXPECT_FALSE(L::ToSectorLayout(page.data(), page.data(), 65));
    EXPECT_FALSE(L::FromSectorLayout(page.data(), page.data(), 65));
    // A refusal must come before the first write, so the page still holds its fill value.
    for (auto b : page) ASSERT_EQ(b, 0x5A);
    Bytes out(page.size(), 0);
    // The limit applies only to in-place use; with separate buffers 65 units convert.
    EXPECT_TRUE(L::ToSectorLayout(out.data(), page.data(), 65));
}

// Each block owns two bits, four blocks to a byte, lowest pair first. Block 5 clears bits 2 and 3
// of byte 1 and block 7 clears bits 6 and 7, which turns 0xFF into 0x33.
TEST(Bbt2Map, ClearsOnlyTheBlocksOwnPair) {
    Bytes map(4, 0xFF);
    bbm::Bbt2Map::Clear(map.data(), 5);
    bbm::Bbt2Map::Clear(map.data(), 7);
    EXPECT_EQ(ToHex(map), "FF 33 FF FF");
    bbm::Bbt2Map::Clear(map.data(), 12);
    // Clearing the same block again must change nothing, neither its own pair nor a neighbour's.
    bbm::Bbt2Map::Clear(map.data(), 12);
    EXPECT_EQ(ToHex(map), "FF 33 FF FC");
    EXPECT_EQ(bbm::Bbt2Map::Get(map.data(), 13), 3u);
    EXPECT_EQ(bbm::Bbt2Map::Get(map.data(), 12), 0u);
}

// ---- the i.MX51 BCH forms: the worked values and the definition ----

struct CodeRow {
    const char* what;
    Bytes input;
    const char* expected;
};

// Runs the 524-byte form with one extra output byte as a guard. That byte must keep 0x5A, and it
// is dropped before the code is returned.
Bytes Mx51(const Bytes& in) {
    Bytes out(15, 0x5A);
    ECC_Skip_MX51_14BYTE(in.data(), out.data());
    EXPECT_EQ(out[14], 0x5A) << "more than 14 bytes written";
    out.resize(14);
    return out;
}
// The same guard for the 520-byte form, whose code takes 8 bytes.
Bytes IMx51(const Bytes& in) {
    Bytes out(9, 0x5A);
    ECC_Skip_iMX51_8BYTE(in.data(), out.data());
    EXPECT_EQ(out[8], 0x5A) << "more than 8 bytes written";
    out.resize(8);
    return out;
}

class Mx51Worked : public ::testing::TestWithParam<CodeRow> {};
TEST_P(Mx51Worked, GivesTheWorkedValue) { EXPECT_EQ(ToHex(Mx51(GetParam().input)), GetParam().expected); }
// All-0xFF input gives an all-0xFF code, so erased data agrees with an erased spare area. The bit
// rows follow 16-bit little-endian words: the first bit is the top of byte 1, the last is the
// bottom of byte 522.
INSTANTIATE_TEST_SUITE_P(
    Rows, Mx51Worked,
    ::testing::Values(CodeRow{"F", Fill(524, 0xFF), "FF FF FF FF FF FF FF FF FF FF FF FF FF FF"},
                      CodeRow{"Z", Fill(524, 0), "34 C6 10 DA 92 29 EC 4C 8F FE A0 EC FF 1D"},
                      CodeRow{"first bit", With(Fill(524, 0), 1, 0x80), "1A 63 08 6D C9 14 76 26 47 7F 50 F6 FF 0E"},
                      CodeRow{"byte 0", With(Fill(524, 0), 0, 0x01), "07 AF E4 BD 0D A1 A4 6F 9F 6D 1F 2F FF 51"},
                      CodeRow{"last bit", With(Fill(524, 0), 522, 0x01),
                              "CD D3 F0 CE 9E 52 6B 5F 4A BF 5B 28 FF 3E"}));

class IMx51Worked : public ::testing::TestWithParam<CodeRow> {};
TEST_P(IMx51Worked, GivesTheWorkedValue) { EXPECT_EQ(ToHex(IMx51(GetParam().input)), GetParam().expected); }
// Builds 512 bytes of 0xFF, 4 signature bytes and 4 more, exactly the 520 the code reads. The
// signature must have at least four characters.
Bytes TablePage(const char* sig) {
    Bytes b = Fill(512, 0xFF);
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(sig[i]));
    for (uint8_t v : {0x01, 0xFF, 0xFF, 0xFF}) b.push_back(v);
    return b;
}
// The main and mirror rows differ only in the signature, yet their codes differ, so the code
// covers the bytes behind the main area too. The low half of the last byte stays all ones in every
// row.
INSTANTIATE_TEST_SUITE_P(Rows, IMx51Worked,
                         ::testing::Values(CodeRow{"F", Fill(520, 0xFF), "FF FF FF FF FF FF FF FF"},
                                           CodeRow{"Z", Fill(520, 0), "FB 9B 27 E6 89 1E FF CF"},
                                           CodeRow{"byte 0", With(Fill(520, 0), 0, 0x01), "33 3D 5F 81 16 95 FF 7F"},
                                           CodeRow{"last bit", With(Fill(520, 0), 518, 0x01),
                                                   "D8 DE 1D E2 E3 A6 FF 7F"},
                                           CodeRow{"main", TablePage("Bbt0"), "53 63 F5 8A C1 18 FF 8F"},
                                           CodeRow{"mirror", TablePage("1tbB"), "25 50 13 AD 3D 2D FF 4F"}));

TEST(ImxWordCodes, EqualTheDefinitionOnRandomMessages) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        const Bytes m14 = ref::Random(524, seed);
        EXPECT_EQ(ToHex(Mx51(m14)), ToHex(boottest::ImxWordsRef(m14.data(), 524, 8, 14))) << seed;
        // Byte 12 is a fixed 0xFF in this form; the last code byte comes after it.
        EXPECT_EQ(Mx51(m14)[12], 0xFF);
        const Bytes m8 = ref::Random(520, seed + 10);
        EXPECT_EQ(ToHex(IMx51(m8)), ToHex(boottest::ImxWordsRef(m8.data(), 520, 4, 8))) << seed;
    }
}

// ---- the Pantech sector code ----

Bytes Oknfs() {
    // The text has 18 characters and is copied without its end mark. The zero is added separately,
    // and resize fills the rest up to 520 with 0xFF.
    const char* text = "OKNFS_SYS_FAT_100S";
    Bytes b(text, text + 18);
    b.push_back(0);
    b.resize(520, 0xFF);
    return b;
}

class PantechWorked : public ::testing::TestWithParam<std::tuple<const char*, Bytes, const char*, const char*>> {};
TEST_P(PantechWorked, GivesTheWorkedValue) {
    const Bytes& in = std::get<1>(GetParam());
    // 520 data bytes, 8 code bytes and one guard byte that must survive.
    Bytes out(529, 0x5A);
    shm_gen_ecc520(in.data(), out.data());
    EXPECT_EQ(out[528], 0x5A);
    EXPECT_EQ(ToHex(out.data(), 8), std::get<2>(GetParam()));
    EXPECT_EQ(ToHex(out.data() + 520, 8), std::get<3>(GetParam()));
}
// The first eight stored bytes show the reversal in groups of four: "OKNF" is stored as "FNKO", or
// 46 4E 4B 4F. For the same reason the first symbol is input byte 3 and the last is input byte
// 516, which is stored at 519.
INSTANTIATE_TEST_SUITE_P(
    Rows, PantechWorked,
    ::testing::Values(std::make_tuple("Z", Fill(520, 0), "00 00 00 00 00 00 00 00", "00 00 00 00 00 00 00 00"),
                      std::make_tuple("F", Fill(520, 0xFF), "FF FF FF FF FF FF FF FF", "0A DD C5 F4 61 41 F2 CB"),
                      std::make_tuple("OKNFS", Oknfs(), "46 4E 4B 4F 59 53 5F 53", "03 BF B9 D0 61 D9 44 CC"),
                      std::make_tuple("first symbol", With(Fill(520, 0), 3, 0x01), "01 00 00 00 00 00 00 00",
                                      "04 8E 3F 87 6C 6B ED 3D"),
                      std::make_tuple("last symbol", With(Fill(520, 0), 516, 0x80), "00 00 00 00 00 00 00 00",
                                      "03 F3 04 C5 C8 8A 8E 44")));

TEST(PantechCode, StoredBytesAreTheGroupsReversedAndInPlaceWorks) {
    const Bytes in = ref::Random(520, 77);
    Bytes out(528, 0);
    shm_gen_ecc520(in.data(), out.data());
    // Output byte 0 comes from input byte 3, byte 3 from byte 0, and byte 4 from byte 7.
    for (size_t j = 0; j < 520; ++j) ASSERT_EQ(out[j], in[4 * (j / 4) + 3 - j % 4]) << j;
    Bytes same = in;
    // The buffer must grow to 528 first, because the code is written behind the 520 data bytes.
    same.resize(528, 0);
    ecc_gen_ecc(same.data(), same.data());
    EXPECT_EQ(same, out);
}

}  // namespace
