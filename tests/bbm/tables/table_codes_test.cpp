// The codes of the table-page schemes against the worked values and against
// references written here from their definitions, bit by bit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bbm/schemes/table_page/BBMgr_Motorola_NAND.h"
#include "bbm/schemes/table_page/BBMgr_Skip_HCC_EFFS.h"
#include "bbm/schemes/table_page/BBMgr_Skip_PalmOne.h"
#include "bbm/schemes/table_page/BBMgr_Voicemate2.h"
#include "bbm/tables/SgBbtTables.h"
#include "tests/bbm/codes/code_reference.h"

namespace {

using ref::Bytes;
using ref::Fill;
using ref::With;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes AbcThenZero(size_t n) {
    Bytes b(n, 0);
    std::memcpy(b.data(), "abc", 3);
    return b;
}

uint32_t Bit(uint32_t v, int i) { return (v >> i) & 1u; }

// ---- PalmOne: the stated augmented-register form, its own MSB-first table.
uint32_t PalmOneReference(const Bytes& d) {
    uint32_t tab[256];
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i << 24;
        for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
        tab[i] = r;
    }
    uint32_t r = ~((uint32_t{d[0]} << 24) | (uint32_t{d[1]} << 16) | (uint32_t{d[2]} << 8) | d[3]);
    for (size_t i = 4; i < d.size(); ++i) r = tab[r >> 24] ^ ((r << 8) | d[i]);
    return ~r;
}

TEST(PalmOneCrc, WorkedValueAndStatedForm) {
    const Bytes nine = Text("123456789");
    EXPECT_EQ(BBMgr_Skip_PalmOne::calc_crc(nine.data(), 9), 0x74527081u);
    uint32_t seed = 7;
    for (size_t n : {4u, 5u, 12u, 512u, 2048u, 700u}) {
        const Bytes d = ref::Random(n, seed++);
        EXPECT_EQ(BBMgr_Skip_PalmOne::calc_crc(d.data(), static_cast<uint32_t>(n)), PalmOneReference(d)) << n;
    }
}

// ---- HCC check value: the stated shift-right register.
uint32_t HccReference(const Bytes& d) {
    uint32_t reg = 1;
    for (uint8_t byte : d) {
        for (int b = 0; b < 8; ++b) {
            const uint32_t bit = (byte >> b) & 1u;
            reg = ((reg ^ bit) & 1u) ? (reg >> 1) ^ 0x84088000u : reg >> 1;
        }
    }
    return reg;
}

TEST(HccCheckValue, WorkedValuesAndStatedRegister) {
    const Bytes abc = Text("abc");
    EXPECT_EQ(BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(abc.data(), 3), 0x03794644u);
    EXPECT_EQ(BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(abc.data(), 0), 1u);
    const Bytes nine = Text("123456789");
    EXPECT_EQ(BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(nine.data(), 9), 0x04FC6C0Au);
    // The list page of a socket without bad blocks: bytes 8..2047.
    Bytes empty = Fill(2040, 0xFF);
    empty[0] = empty[1] = 0;
    EXPECT_EQ(BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(empty.data(), 2040), 0x81688C7Cu);
    uint32_t seed = 3;
    for (size_t n : {1u, 7u, 64u, 2040u}) {
        const Bytes d = ref::Random(n, seed++);
        EXPECT_EQ(BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(d.data(), static_cast<uint32_t>(n)),
                  HccReference(d))
            << n;
    }
}

// ---- HCC bit-index code: little-endian words, bit j of word i is k = 32i + j.
uint32_t BitIndexReference(const Bytes& d) {
    uint32_t acc = 0;
    for (uint32_t i = 0; i < 512; ++i) {
        const uint32_t w = uint32_t{d[4 * i]} | (uint32_t{d[4 * i + 1]} << 8) | (uint32_t{d[4 * i + 2]} << 16) |
                           (uint32_t{d[4 * i + 3]} << 24);
        for (uint32_t j = 0; j < 32; ++j) {
            if ((w >> j) & 1u) acc ^= (32 * i + j + 1) * 0xFFFFu;
        }
    }
    return acc;
}

TEST(HccBitIndexCode, SingleBitsAndRandomPages) {
    Bytes z = Fill(2048, 0);
    EXPECT_EQ(BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(z.data()), 0u);
    // Bit 0 of byte 0 is k = 0; the top bit of byte 3 is k = 31; the last bit k = 16383.
    EXPECT_EQ(BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(With(z, 0, 0x01).data()), 0x0000FFFFu);
    EXPECT_EQ(BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(With(z, 3, 0x80).data()), 32u * 0xFFFFu);
    EXPECT_EQ(BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(With(z, 2047, 0x80).data()), 16384u * 0xFFFFu);
    for (uint32_t seed = 1; seed < 4; ++seed) {
        const Bytes d = ref::Random(2048, seed);
        EXPECT_EQ(BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(d.data()), BitIndexReference(d));
    }
}

// ---- SG NAND_m_Ecc1Calculate from its bit table.
uint16_t Ecc1Reference(const uint8_t* d) {
    uint32_t col_odd = 0, col_23 = 0, col_hi = 0, col_even = 0, col_01 = 0;
    uint32_t x[8] = {};
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t b = d[i];
        col_odd ^= __builtin_popcount(b & 0xAA) & 1;
        col_23 ^= __builtin_popcount(b & 0xCC) & 1;
        col_hi ^= __builtin_popcount(b & 0xF0) & 1;
        col_even ^= __builtin_popcount(b & 0x55) & 1;
        col_01 ^= __builtin_popcount(b & 0x33) & 1;
        for (int k = 0; k < 8; ++k) {
            if ((i >> k) & 1u) x[k] ^= __builtin_popcount(b) & 1;
        }
    }
    uint32_t v = col_odd | (col_23 << 1) | (col_hi << 2) | (col_even << 12) | (col_01 << 13);
    for (int k = 0; k < 8; ++k) v |= x[k] << (3 + k);
    uint32_t p = 0;
    for (int i = 1; i <= 10; ++i) p ^= Bit(v, i);
    p ^= Bit(v, 13);
    return static_cast<uint16_t>(v | (p << 15));
}

uint16_t Ecc1(const Bytes& d) {
    uint16_t v = 0xABCD;
    NAND_m_Ecc1Calculate(d.data(), &v, 256);
    return v;
}

TEST(SgEcc1, WorkedValues) {
    EXPECT_EQ(Ecc1(Fill(256, 0xFF)), 0x0000);
    EXPECT_EQ(Ecc1(Fill(256, 0x00)), 0x0000);
    EXPECT_EQ(Ecc1(With(Fill(256, 0), 0, 0x01)), 0xB000);
    EXPECT_EQ(Ecc1(With(Fill(256, 0), 255, 0x80)), 0x07FF);
    EXPECT_EQ(Ecc1(AbcThenZero(256)), 0xB00B);
}

TEST(SgEcc1, EveryBitAndRandomBlocksAgainstTheTable) {
    const Bytes z = Fill(256, 0);
    for (uint32_t i = 0; i < 256; ++i) {
        for (int b = 0; b < 8; ++b) {
            const Bytes d = With(z, i, static_cast<uint8_t>(1u << b));
            ASSERT_EQ(Ecc1(d), Ecc1Reference(d.data())) << i << "." << b;
        }
    }
    // One value per 256 bytes, in order, and the position after the last.
    const Bytes d = ref::Random(1024, 11);
    uint16_t out[5] = {0, 0, 0, 0, 0x5A5A};
    EXPECT_EQ(NAND_m_Ecc1Calculate(d.data(), out, 1024), out + 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], Ecc1Reference(d.data() + 256 * i)) << i;
    EXPECT_EQ(out[4], 0x5A5A);
}

// ---- Motorola ECC_Hamming_3BYTE over 16-bit words.
Bytes MotorolaReference(const Bytes& d, bool wide) {
    uint32_t x[8] = {}, y[8] = {}, cp[8] = {};
    uint32_t col = 0;
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t w = wide ? (uint32_t{d[2 * i]} << 8) | d[2 * i + 1] : d[2 * i] | (uint32_t{d[2 * i + 1]} << 8);
        const uint32_t p = __builtin_popcount(w) & 1;
        for (int k = 0; k < 8; ++k) ((i >> k) & 1u ? x : y)[k] ^= p;
        col ^= w;
    }
    for (int k = 0; k < 4; ++k) {
        for (uint32_t pos = 0; pos < 16; ++pos) {
            if (Bit(col, static_cast<int>(pos)) == 0) continue;
            cp[2 * k + ((pos >> k) & 1u)] ^= 1;
        }
    }
    Bytes out(3);
    out[0] = static_cast<uint8_t>((y[3] << 7) | (y[2] << 6) | (y[1] << 5) | (y[0] << 4) | (cp[6] << 3) |
                                  (cp[4] << 2) | (cp[2] << 1) | cp[0]);
    out[1] = static_cast<uint8_t>((x[3] << 7) | (x[2] << 6) | (x[1] << 5) | (x[0] << 4) | (cp[7] << 3) |
                                  (cp[5] << 2) | (cp[3] << 1) | cp[1]);
    out[2] = static_cast<uint8_t>((x[7] << 7) | (x[6] << 6) | (x[5] << 5) | (x[4] << 4) | (y[7] << 3) |
                                  (y[6] << 2) | (y[5] << 1) | y[4]);
    return out;
}

Bytes Motorola(const Bytes& d, uint32_t width) {
    Bytes out(3, 0xEE);
    ECC_Hamming_3BYTE(d.data(), width, out.data());
    return out;
}

struct MotorolaRow {
    const char* name;
    Bytes input;
    const char* narrow;
    const char* wide;
};

class MotorolaEcc : public ::testing::TestWithParam<MotorolaRow> {};

TEST_P(MotorolaEcc, WorkedValue) {
    EXPECT_EQ(ref::ToHex(Motorola(GetParam().input, 1)), GetParam().narrow);
    EXPECT_EQ(ref::ToHex(Motorola(GetParam().input, 2)), GetParam().wide);
}

Bytes MotorolaBbtChunk0() {
    Bytes b = Fill(512, 0xFF);
    b[1] = 0x33;
    b[12] = 0xCF;
    b[15] = 0x3C;
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MotorolaEcc,
    ::testing::Values(MotorolaRow{"zero", Fill(512, 0), "00 00 00", "00 00 00"},
                      MotorolaRow{"ones", Fill(512, 0xFF), "00 00 00", "00 00 00"},
                      MotorolaRow{"first", With(Fill(512, 0), 0, 0x01), "FF 00 0F", "F7 08 0F"},
                      MotorolaRow{"last", With(Fill(512, 0), 511, 0x80), "00 FF F0", "08 F7 F0"},
                      MotorolaRow{"second", With(Fill(512, 0), 1, 0x01), "F7 08 0F", "FF 00 0F"},
                      MotorolaRow{"abc", AbcThenZero(512), "0B 0B 00", "0B 0B 00"},
                      MotorolaRow{"bbt", MotorolaBbtChunk0(), "01 01 00", "01 01 00"}),
    [](const ::testing::TestParamInfo<MotorolaRow>& i) { return std::string(i.param.name); });

TEST(MotorolaEccReference, EveryBitBothWidths) {
    const Bytes z = Fill(512, 0);
    for (uint32_t i = 0; i < 512; ++i) {
        for (int b = 0; b < 8; ++b) {
            const Bytes d = With(z, i, static_cast<uint8_t>(1u << b));
            ASSERT_EQ(Motorola(d, 1), MotorolaReference(d, false)) << i << "." << b;
            ASSERT_EQ(Motorola(d, 2), MotorolaReference(d, true)) << i << "." << b;
        }
    }
    for (uint32_t seed = 20; seed < 24; ++seed) {
        const Bytes d = ref::Random(512, seed);
        EXPECT_EQ(Motorola(d, 1), MotorolaReference(d, false));
        EXPECT_EQ(Motorola(d, 2), MotorolaReference(d, true));
    }
}

}  // namespace

namespace {

// ---- Voicemate2 tools_calculate_ecc from its stated layout.

uint32_t VoicemateReference(const Bytes& d) {
    const uint32_t n = static_cast<uint32_t>(d.size());
    const int bits = n > 4 ? 7 : 2;
    uint32_t x = 0, cp = 0;
    uint32_t lp[14] = {};
    for (uint32_t i = 0; i < n; ++i) {
        x ^= d[i];
        const uint32_t p = __builtin_popcount(d[i]) & 1;
        for (int j = 0; j < bits; ++j) lp[2 * j + ((i >> j) & 1u)] ^= p;
    }
    const uint8_t masks[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
    for (int c = 0; c < 6; ++c) cp |= static_cast<uint32_t>(__builtin_popcount(x & masks[c]) & 1) << c;
    uint32_t b2 = 0, b3 = 0;
    for (int k = 0; k < 8; ++k) b3 |= lp[k] << k;
    for (int k = 0; k < 6; ++k) b2 |= lp[8 + k] << k;
    return (cp << 16) | (b2 << 8) | b3;
}

uint32_t Vm(const Bytes& d) { return BBMgr_Voicemate2::tools_calculate_ecc(d.data(), static_cast<uint32_t>(d.size())); }

TEST(Voicemate2Ecc, WorkedValues) {
    EXPECT_EQ(Vm(Bytes{0x61, 0x62, 0x63, 0x00}), 0x000F0003u);
    EXPECT_EQ(Vm(Fill(4, 0xFF)), 0u);
    Bytes ramp(128);
    for (int i = 0; i < 128; ++i) ramp[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(Vm(ramp), 0u);
    Bytes head = Fill(128, 0xFF);
    std::memcpy(head.data(), "Voicemate2", 10);
    EXPECT_EQ(Vm(head), 0x00251599u);
    EXPECT_EQ(Vm(AbcThenZero(128)), 0x000F0003u);
}

TEST(Voicemate2Ecc, EveryBitAndRandomAgainstTheLayout) {
    for (uint32_t n : {4u, 128u}) {
        const Bytes z = Fill(n, 0);
        for (uint32_t i = 0; i < n; ++i) {
            for (int b = 0; b < 8; ++b) {
                const Bytes d = With(z, i, static_cast<uint8_t>(1u << b));
                ASSERT_EQ(Vm(d), VoicemateReference(d)) << n << " " << i << "." << b;
            }
        }
        for (uint32_t seed = 40; seed < 44; ++seed) {
            const Bytes d = ref::Random(n, seed);
            EXPECT_EQ(Vm(d), VoicemateReference(d));
        }
    }
}

}  // namespace
