// The CRC engine with the parameter sets of the schemes, against the worked
// values and a bit-at-a-time reference.
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/codes/Crc.h"
#include "core/include/ByteOrder.h"
#include "tests/bbm/codes/code_reference.h"

namespace {

using ref::Bytes;
using ref::Fill;
using ref::Hex;

// Tests the Crc engine in two ways. The CrcPreset tests run each parameter set against BitwiseCrc,
// which processes one bit per step, and check that Begin, Update and Finish give the same result
// as one Compute call. The CrcWorked tests build byte images with small helpers such as this one
// and compare them with fixed results, so they also pin the constants inside the parameter sets. A
// further test walks the lengths and split points around the steps of the reflected 32-bit path.
Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Takes the bytes up to the terminating zero and leaves the terminator out, so the text cannot
// contain a zero byte.
Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

struct Preset {
    const char* name;
    Crc::Params params;
    // Zero means that no value is tabled, and the test then relies on the bitwise reference alone.
    uint32_t check;  // of "123456789"
};

const Preset kPresets[] = {
    {"crc32", Crc::kCrc32, 0xCBF43926u},
    {"crc32_no_final", Crc::kCrc32NoFinal, 0x340BC6D9u},
    {"crc32_bzip2", Crc::kCrc32Bzip2, 0xFC891918u},
    {"crc32_hcc", Crc::kCrc32Hcc, 0x04FC6C0Au},
    {"crc16_btss", Crc::kCrc16Btss, 0x2771u},
    {"crc16_mcrf4xx", Crc::kCrc16Mcrf4xx, 0x6F91u},
    // mixed reflection, to keep the engine general
    {"crc16_refin_only", {16, 0x8005u, 0x0000u, true, false, 0}, 0},
    {"crc24_refout_only", {24, 0x864CFBu, 0xB704CEu, false, true, 0x123456u}, 0},
};

// Carries only the parameter; each test builds its own Crc, so no register state passes between
// tests.
class CrcPreset : public ::testing::TestWithParam<Preset> {};

TEST_P(CrcPreset, CheckValueAndBitwiseReference) {
    const Preset& p = GetParam();
    const Crc crc(p.params);
    ASSERT_TRUE(crc.Ready());
    // The model copies the same Params, so a wrong constant would go unnoticed in this comparison.
    // Only the tabled check value can reveal it.
    const ref::CrcModel model{p.params.width, p.params.poly, p.params.init,
                              p.params.refin, p.params.refout, p.params.xorout};
    const Bytes check = Text("123456789");
    if (p.check != 0) {
        EXPECT_EQ(crc.Compute(check.data(), check.size()), p.check);
    }
    EXPECT_EQ(crc.Compute(check.data(), check.size()), ref::BitwiseCrc(model, check.data(), check.size()));
    uint32_t seed = 500;
    // Length 0 tests the initial value, output reflection and final XOR alone; 7, 8 and 9 lie on
    // both sides of an eight-byte boundary.
    for (size_t n : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{60}, size_t{511}, size_t{700}}) {
        const Bytes d = ref::Random(n, seed++);
        EXPECT_EQ(crc.Compute(d.data(), n), ref::BitwiseCrc(model, d.data(), n)) << n;
    }
    // Single bits at both ends of the first and last byte expose a wrong bit order or a skipped
    // byte that random data might report less clearly.
    const Bytes edges[] = {Fill(512, 0x00), Fill(512, 0xFF), ref::With(Fill(512, 0), 0, 0x80),
                           ref::With(Fill(512, 0), 0, 0x01), ref::With(Fill(512, 0), 511, 0x01),
                           ref::With(Fill(512, 0), 511, 0x80)};
    for (const Bytes& d : edges) {
        EXPECT_EQ(crc.Compute(d.data(), d.size()), ref::BitwiseCrc(model, d.data(), d.size()));
    }
}

TEST_P(CrcPreset, PiecesEqualOneCall) {
    const Crc crc(GetParam().params);
    const Bytes d = ref::Random(300, 3);
    const uint32_t whole = crc.Compute(d.data(), d.size());
    // Each Update takes the register returned by the one before, and Finish is applied once after
    // the last piece. The pieces are 3 + 200 + 97 = 300 bytes.
    uint32_t reg = crc.Begin();
    reg = crc.Update(reg, d.data(), 3);
    reg = crc.Update(reg, d.data() + 3, 200);
    reg = crc.Update(reg, d.data() + 203, 97);
    EXPECT_EQ(crc.Finish(reg), whole);
}

// The reflected 32-bit engine moves 32, 16, 8 and 4 bytes a step: every
// length around those steps, and pieces that start inside a step, must
// match the bit-at-a-time reference.
TEST(Crc, Reflected32StepsMatchReference) {
    for (const Crc::Params& params : {Crc::kCrc32, Crc::kCrc32Hcc}) {
        const Crc crc(params);
        const ref::CrcModel model{params.width, params.poly, params.init, params.refin, params.refout, params.xorout};
        // The longest length used below is 2048 + 37 = 2085, within these 2088 bytes.
        const Bytes d = ref::Random(2048 + 40, 77);
        std::vector<size_t> lengths;
        // Up to 72 covers two full 32-byte steps plus an 8-byte one, with each possible tail on
        // the way.
        for (size_t n = 0; n <= 72; ++n) lengths.push_back(n);
        for (size_t n : {size_t{152}, size_t{2048}, size_t{2048 + 37}}) lengths.push_back(n);
        for (size_t n : lengths) {
            EXPECT_EQ(crc.Compute(d.data(), n), ref::BitwiseCrc(model, d.data(), n)) << n;
        }
        // The second piece starts at an offset that is mostly not a multiple of the step size. Cut
        // 33, for example, ends one byte after a 32-byte step, and the rest must still reach the
        // CRC of all 2048 bytes.
        for (size_t cut : {size_t{1}, size_t{4}, size_t{7}, size_t{12}, size_t{20}, size_t{31}, size_t{33}}) {
            uint32_t reg = crc.Update(crc.Begin(), d.data(), cut);
            reg = crc.Update(reg, d.data() + cut, 2048 - cut);
            EXPECT_EQ(crc.Finish(reg), ref::BitwiseCrc(model, d.data(), 2048)) << cut;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Crc, CrcPreset, ::testing::ValuesIn(kPresets),
                         [](const ::testing::TestParamInfo<Preset>& i) { return std::string(i.param.name); });

TEST(Crc, RefusesWidthsOutside8To32) {
    Crc c;
    EXPECT_FALSE(c.Init({7, 0x5, 0, false, false, 0}));
    EXPECT_FALSE(c.Init({33, 0x5, 0, false, false, 0}));
    // A refused Init leaves the default-constructed object not ready.
    EXPECT_FALSE(c.Ready());
}

// ---- worked values of the schemes' CRCs ----

uint32_t Of(const Crc::Params& p, const Bytes& d) { return Crc(p).Compute(d.data(), d.size()); }

// CRC-32/BZIP2 of all but the last 4 bytes XOR those bytes read big-endian.
uint32_t PalmOne(const Bytes& d) {
    // Needs at least 4 bytes, since the unsigned subtraction would wrap. For "123456789" the CRC
    // runs over "12345" and is XORed with 0x36373839.
    return Crc(Crc::kCrc32Bzip2).Compute(d.data(), d.size() - 4) ^ load_be32(d.data() + d.size() - 4);
}
// Every 4-byte group reversed.
Bytes Reversed4(const Bytes& s) {
    Bytes w(s.size());
    // Index 5 reads byte 4 + 3 - 1 = 6. The length must be a multiple of 4, or the last group
    // would read past the end.
    for (size_t i = 0; i < s.size(); ++i) w[i] = s[(i & ~size_t{3}) + 3 - (i & 3)];
    return w;
}

TEST(CrcWorked, BtssPages) {
    const struct {
        const char* data;
        const char* stored;  // low byte first
    } rows[] = {
        {"BA DD B1 0C 00 00", "34 F7"},
        {"BA DD B1 0C 00 01 00 05", "BE 32"},
        {"BA DD B1 0C 00 03 00 05 01 2C 03 FF", "40 FD"},
    };
    for (const auto& r : rows) {
        const uint32_t v = Of(Crc::kCrc16Btss, Hex(r.data));
        // The result 0xF734 is stored as 34 F7, which is the form of the table.
        const Bytes stored{uint8_t(v), uint8_t(v >> 8)};
        EXPECT_EQ(ref::ToHex(stored), r.stored) << r.data;
    }
    // The parts are 4 + 6 + 6 + 1250 + 4 + 750 = 2020 bytes.
    Bytes stat = Cat(Cat(Cat(Cat(Cat(Text("STAT"), Hex("00 00 00 01 00 01")), Fill(6, 0)), Fill(1250, 0xFF)),
                         Fill(4, 0)),
                     Fill(750, 0xFF));
    ASSERT_EQ(stat.size(), 2020u);
    EXPECT_EQ(Of(Crc::kCrc16Btss, stat), 0x1FB8u);
    // Rewrites bytes 4 and 5 from 00 00 to 00 01 and leaves the rest, so the second value depends
    // on that one change.
    stat[4] = 0x00;
    stat[5] = 0x01;
    EXPECT_EQ(Of(Crc::kCrc16Btss, stat), 0x44C6u);
}

TEST(CrcWorked, LexmarkLowByteOverReversedGroups) {
    // Uniform fills look the same after reversal, so only the last two cases test the byte order:
    // byte 0 moves to 3, and byte 291 moves to 288.
    EXPECT_EQ(Of(Crc::kCrc16Mcrf4xx, Reversed4(Fill(512, 0xFF))) & 0xFF, 0x96u);
    EXPECT_EQ(Of(Crc::kCrc16Mcrf4xx, Reversed4(Fill(512, 0x00))) & 0xFF, 0x68u);
    EXPECT_EQ(Of(Crc::kCrc16Mcrf4xx, Reversed4(ref::With(Fill(512, 0), 0, 0x01))) & 0xFF, 0xCDu);
    EXPECT_EQ(Of(Crc::kCrc16Mcrf4xx, Reversed4(ref::With(Fill(512, 0), 291, 0x07))) & 0xFF, 0xB1u);
}

TEST(CrcWorked, HccCheckValue) {
    EXPECT_EQ(Of(Crc::kCrc32Hcc, Text("abc")), 0x03794644u);
    // No data passes through the register, so the result is the reflected initial value:
    // 0x80000000 turns into 1.
    EXPECT_EQ(Of(Crc::kCrc32Hcc, Bytes{}), 1u);
    EXPECT_EQ(Of(Crc::kCrc32Hcc, Cat(Fill(2, 0), Fill(2038, 0xFF))), 0x81688C7Cu);
}

TEST(CrcWorked, PalmOneAugmentedForm) {
    EXPECT_EQ(PalmOne(Text("123456789")), 0x74527081u);
    // Both images are padded to 512 bytes, 12 + 500 and 20 + 492; the later cases add 1536 to
    // reach 2048. Their last four bytes are 0xFF, so PalmOne's XOR inverts the CRC of what
    // precedes them.
    const Bytes page = Cat(Hex("CE FA AD BA 00 00 00 00 AF DE FE CA"), Fill(500, 0xFF));
    const Bytes bad = Cat(Hex("CE FA AD BA 02 00 00 00 05 00 00 00 2C 01 00 00 AF DE FE CA"), Fill(492, 0xFF));
    EXPECT_EQ(PalmOne(page), 0x3EB603B4u);
    EXPECT_EQ(PalmOne(bad), 0x6BD6B318u);
    EXPECT_EQ(PalmOne(Cat(page, Fill(1536, 0xFF))), 0xC56225A0u);
    EXPECT_EQ(PalmOne(Cat(bad, Fill(1536, 0xFF))), 0xEEA53465u);
}

TEST(CrcWorked, UbiAndDbbmHeaders) {
    // 8 + 8 + 12 + 32 = 60 bytes go into the CRC.
    const Bytes ubi = Cat(Cat(Cat(Hex("55 42 49 23 01 00 00 00"), Fill(8, 0)),
                              Hex("00 00 08 00 00 00 10 00 44 33 22 11")),
                          Fill(32, 0));
    ASSERT_EQ(ubi.size(), 60u);
    EXPECT_EQ(Of(Crc::kCrc32NoFinal, ubi), 0x61F5569Fu);

    const Bytes head = Hex(
        "64 42 42 4D 35 2E 30 30 00 00 00 00 0C 00 00 00 40 00 0B 00 1A 00 00 00 E6 03 00 00 1A 00 00 00 "
        "01 00 00 00 FF 03 00 00 00 00 00 00");
    Bytes rest = Fill(24 * 4, 0xFF);
    // 44 + 4 + 8 + 96 = 152 bytes; the 24 four-byte groups in rest begin at offset 56.
    const Bytes dbbm = Cat(Cat(Cat(head, Fill(4, 0)), Hex("FF 03 00 10 FE 03 00 10")), rest);
    ASSERT_EQ(dbbm.size(), 152u);
    EXPECT_EQ(Of(Crc::kCrc32, dbbm), 0xEEC66401u);
    // Changes only the first group of rest, from FF FF FF FF to 64 00 00 00, and the whole image
    // is built again because dbbm holds its own copy.
    rest[0] = 0x64;
    rest[1] = rest[2] = rest[3] = 0x00;
    EXPECT_EQ(Of(Crc::kCrc32, Cat(Cat(Cat(head, Fill(4, 0)), Hex("FF 03 00 10 FE 03 00 10")), rest)), 0x99D986A4u);
}

}  // namespace
