// The named BCH codes and the scheme code forms the engine serves, with the
// worked values.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bbm/codes/Bch.h"
#include "bbm/codes/Monahans_BCH.h"
#include "bbm/codes/Bch8Spare_code.h"
#include "tests/bbm/codes/code_reference.h"

namespace {

using ref::Bytes;
using ref::Fill;
using ref::Hex;
using ref::With;

// Needs n of at least 3, since the three letters are stored without a size check; the rest of the
// buffer stays zero.
Bytes Abc(size_t n) {
    Bytes b(n, 0);
    b[0] = 'a';
    b[1] = 'b';
    b[2] = 'c';
    return b;
}
// Takes a by value, so the caller's first buffer is left as it was and a temporary can be passed
// directly.
Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---- bch_compute_checks ----

Bytes BchChecks(const Bytes& data) {
    // Starts from a zeroed record on each call, so no row depends on a record another row filled.
    // The input must hold 512 bytes, the length initialize_BCH sets in the record.
    codeparams cp{};
    decparams dp{};
    EXPECT_EQ(initialize_BCH(&cp, &dp), 0);
    // The 14th byte is a sentinel: the parity takes 13 bytes, and a changed 0x5A shows a write
    // past them. EXPECT is used here because ASSERT macros need a function that returns void.
    Bytes out(14, 0x5A);
    EXPECT_EQ(bch_compute_checks(&cp, data.data(), out.data()), 0);
    EXPECT_EQ(out[13], 0x5A) << "more than 13 bytes written";
    out.resize(13);
    return out;
}

// Passes the length 515 whatever the size of data, so each input must hold that many bytes.
Bytes Bch13B(const Bytes& data) {
    Bytes out(14, 0x5A);
    EXPECT_EQ(Ecc_13B_BCH(data.data(), out.data(), 515), 0);
    EXPECT_EQ(out[13], 0x5A) << "more than 13 bytes written";
    out.resize(13);
    return out;
}

// One worked example. The coder is a std::function so that the same test body can drive codes with
// different input lengths and parity sizes; expected is hex text that is parsed when the test
// runs.
struct Row {
    const char* what;
    std::function<Bytes(const Bytes&)> code;
    Bytes input;
    const char* expected;
};

// Holds no state. The three row tables in this file are all instantiated on it, so a new code
// needs just a wrapper and rows.
class BchWorked : public ::testing::TestWithParam<Row> {};

TEST_P(BchWorked, GivesTheWorkedValue) {
    const Row& r = GetParam();
    // Both sides go through ToHex, so a failure prints readable bytes and differences in spacing
    // of the expected text don't matter.
    EXPECT_EQ(ref::ToHex(r.code(r.input)), ref::ToHex(Hex(r.expected))) << r.what;
}

// The 512-byte rows number bits from the top of byte 0, so "last bit" is byte 511 = 01, and its
// parity is the generator without its top term. The 515-byte rows run from bit 0 upwards after a
// byte permutation: the first message bit is in byte 1, and the last is bit 7 of byte 512. The
// parity of that last bit is the same 13 generator bytes in reverse order, 23 FB .. F9 15.
const Row kBch8Rows[] = {
    {"Z(512)", BchChecks, Fill(512, 0), "00 00 00 00 00 00 00 00 00 00 00 00 00"},
    {"F(512)", BchChecks, Fill(512, 0xFF), "10 AE D1 F6 12 6C 65 3D 68 86 1A DB 4A"},
    {"last bit", BchChecks, With(Fill(512, 0), 511, 0x01), "15 F9 14 E0 7B 0C 13 87 41 C5 C4 FB 23"},
    {"byte 0 = 01", BchChecks, With(Fill(512, 0), 0, 0x01), "81 49 43 8C E4 9E C5 D7 D3 D6 CD FC D3"},
    {"first bit", BchChecks, With(Fill(512, 0), 0, 0x80), "98 F9 B9 0D 1B 5A 57 A3 DC C5 17 B6 EF"},
    {"abc", BchChecks, Abc(512), "73 8D 2F 17 14 2E 8A 1C EA 1D 9C 56 AF"},
    {"BTSS bad-block page", BchChecks, Cat(Hex("BA DD B1 0C 00 00 34 F7"), Fill(504, 0xFF)),
     "90 1C 3A 0D 2D 49 15 0F 80 6D 90 32 8C"},
    {"515 Z", Bch13B, Fill(515, 0), "00 00 00 00 00 00 00 00 00 00 00 00 00"},
    {"515 F", Bch13B, Fill(515, 0xFF), "C5 27 B4 B1 FF F9 D5 AA 7B F6 F9 83 43"},
    {"515 byte 0 = 01", Bch13B, With(Fill(515, 0), 0, 0x01), "C5 74 2D 4E 6C 48 24 FE A4 D0 98 62 56"},
    {"515 byte 0 = 80", Bch13B, With(Fill(515, 0), 0, 0x80), "AA 83 93 CF F3 03 D9 16 C3 03 1C 52 C9"},
    {"515 byte 514 = 01", Bch13B, With(Fill(515, 0), 514, 0x01), "33 36 54 5F 02 F3 73 8A 98 6A 72 4C A1"},
    {"515 first message bit", Bch13B, With(Fill(515, 0), 1, 0x01), "B6 49 8C 8B A0 C6 B6 F9 7B 7D 8F BE 68"},
    {"515 last message bit", Bch13B, With(Fill(515, 0), 512, 0x80), "23 FB C4 C5 41 87 13 0C 7B E0 14 F9 15"},
};
INSTANTIATE_TEST_SUITE_P(Bch8, BchWorked, ::testing::ValuesIn(kBch8Rows),
                         [](const ::testing::TestParamInfo<Row>& i) { return ref::RowName(i.index, i.param.what); });

// ---- the scheme code forms, built on the engine as their schemes will ----

const Bch& Engine(int m, uint32_t poly, int t, bool x1, Bch::Order order) {
    // One engine per parameter set, built once.
    struct Slot {
        int m;
        // Includes the top term, so its highest set bit is bit m: 0x201B has bit 13 set and 0x5803
        // has bit 14.
        uint32_t poly;
        int t;
        // Makes the parity one bit longer. With m = 13 and t = 4 it grows from 52 to 53 bits,
        // which is why the enc_reg last-bit row can end in E8: five bits of the seventh byte are
        // in use.
        bool x1;
        Bch::Order order;
        Bch bch;
    };
    // Static storage keeps the returned references valid for the whole run. The wrappers below use
    // seven different parameter sets; the array has to grow before a ninth is added, as the index
    // is not checked.
    static Slot slots[8];
    static int used = 0;
    for (int i = 0; i < used; ++i) {
        const Slot& s = slots[i];
        // All five parameters must match. Order counts too: 0x201B with t = 4 and no x1 is used
        // both MSB first and LSB first, and these need separate engines.
        if (s.m == m && s.poly == poly && s.t == t && s.x1 == x1 && s.order == order) return s.bch;
    }
    // The slot is taken before Init runs, so a failed Init is reported once and later calls with
    // the same parameters get that same slot back.
    Slot& s = slots[used++];
    s.m = m;
    s.poly = poly;
    s.t = t;
    s.x1 = x1;
    s.order = order;
    EXPECT_TRUE(s.bch.Init(m, poly, t, x1, order));
    return s.bch;
}

// The output size comes from the engine, rounded up to whole bytes; wrappers whose stored form is
// longer add the padding themselves.
Bytes Plain(const Bch& b, const Bytes& msg, Bch::Packing p, uint32_t adapt = Bch::kPlain) {
    Bytes out(static_cast<size_t>(b.ParityBytes()));
    b.Encode(msg.data(), msg.size(), adapt, p, out.data());
    return out;
}

// 52 bits MSB first in 7 bytes, then a zero byte.
Bytes Bch4m13(const Bytes& msg) {
    // Clearing bit 0 of the size rounds it down to even: 513 bytes become 512, so the row with an
    // extra 0x77 gives the same parity as the plain abc sector.
    Bytes m(msg.begin(), msg.begin() + static_cast<std::ptrdiff_t>(msg.size() & ~size_t{1}));
    return Cat(Plain(Engine(13, 0x2E91, 4, false, Bch::Order::kMsbFirst), m, Bch::Packing::kHighFirstMsb), Bytes{0});
}
Bytes PocketMory(const Bytes& msg) {
    return Plain(Engine(13, 0x201B, 4, true, Bch::Order::kMsbFirst), msg, Bch::Packing::kHighFirstMsb);
}
// Here m = 14 and t = 4 give 56 parity bits, which fill the seven bytes with no padding. The rows
// use 521 bytes: a 512-byte sector and nine more.
Bytes Brcm(const Bytes& msg) {
    return Plain(Engine(14, 0x5803, 4, false, Bch::Order::kMsbFirst), msg, Bch::Packing::kHighFirstMsb);
}
// 52-bit reflected stream, the high 20 bits' word padded with zeros.
Bytes Icera(const Bytes& msg) {
    // The 52 bits fill six bytes and the low nibble of the seventh, as the stream is packed from
    // bit 0 up. Cat supplies the eighth byte.
    return Cat(Plain(Engine(13, 0x25AF, 4, false, Bch::Order::kLsbFirst), msg, Bch::Packing::kHighFirstLsb), Bytes{0});
}
// Unit bytes 520..527 of a 528-byte unit: stream into 520.. 526 bit 3, the rest kept.
Bytes V310(const Bytes& unit) {
    // The unit must hold 528 bytes. Just the first 520 are coded; the last eight are the area the
    // parity is merged into.
    Bytes msg(unit.begin(), unit.begin() + 520);
    Bytes p = Plain(Engine(13, 0x201B, 4, false, Bch::Order::kLsbFirst), msg, Bch::Packing::kHighFirstLsb);
    Bytes out(unit.begin() + 520, unit.end());
    for (int i = 0; i < 6; ++i) out[i] = p[i];
    // 48 of the 52 bits are already placed, so four remain for the low nibble. For an all-0xFF
    // unit the kept nibble F and the parity nibble C give FC, and byte 527 stays FF.
    out[6] = static_cast<uint8_t>((out[6] & 0xF0) | (p[6] & 0x0F));
    return out;
}
// Complemented remainder, then ones, as 16-bit words stored low byte first.
Bytes ImxWords(const Bch& b, const Bytes& msg, size_t total) {
    // The message is complemented before division, so an all-0xFF sector divides as zeros and its
    // stored parity is all 0xFF as well. An all-zero sector therefore has a nonzero parity. The
    // pair swap is why the "first bit" rows set byte 1 instead of byte 0.
    Bytes p = Plain(b, msg, Bch::Packing::kHighFirstMsb, Bch::kSwapPairs | Bch::kComplement);
    const int r = b.ParityBits();
    // The parity must fit in total bytes: 104 bits in 14 for Mx51, 52 bits in 8 for IMx51.
    Bytes v(total, 0xFF);
    // Starts from all ones and clears a bit wherever the remainder has a one, which stores the
    // complement. Bit 13, for example, is mask 0x04 of byte 1. Bits from r upwards are never
    // visited and stay one.
    for (int i = 0; i < r; ++i) {
        const bool bit = (p[i / 8] >> (7 - i % 8)) & 1;
        if (bit) v[i / 8] = static_cast<uint8_t>(v[i / 8] & ~(0x80 >> (i % 8)));
    }
    // Must come after the bits are placed, since it moves the padding too. With 52 bits the bytes
    // before the swap end in CF FF for the all-zero sector, and the stored form ends in FF CF.
    // Both totals in use are even, so no byte is left without a partner.
    for (size_t i = 0; i + 1 < total; i += 2) std::swap(v[i], v[i + 1]);
    return v;
}
// Differs from IMx51 in t and the stored size: t = 8 gives 104 parity bits, t = 4 gives 52.
Bytes Mx51(const Bytes& msg) { return ImxWords(Engine(13, 0x201B, 8, false, Bch::Order::kMsbFirst), msg, 14); }
Bytes IMx51(const Bytes& msg) { return ImxWords(Engine(13, 0x201B, 4, false, Bch::Order::kMsbFirst), msg, 8); }

// "First" and "last" bit follow the order in which each code consumes its message. MX51 is coded
// in swapped pairs, so the last of its 524 bytes to be coded is byte 522. ICERA appears with 528
// and 520 bytes: the same first bit gives different parity, because its power depends on how many
// bits follow it.
const Row kSchemeFormRows[] = {
    {"BCH_4bits_m13 Z", Bch4m13, Fill(512, 0), "00 00 00 00 00 00 00 00"},
    {"BCH_4bits_m13 first bit", Bch4m13, With(Fill(512, 0), 0, 0x80), "89 F3 74 A7 89 38 A0 00"},
    {"BCH_4bits_m13 last bit", Bch4m13, With(Fill(512, 0), 511, 0x01), "38 1A 10 BD A2 D8 F0 00"},
    {"BCH_4bits_m13 F", Bch4m13, Fill(512, 0xFF), "E6 AB A8 AE 6F 98 90 00"},
    {"BCH_4bits_m13 abc", Bch4m13, Abc(512), "C0 9E 4F 41 EE D2 50 00"},
    {"BCH_4bits_m13 odd last byte dropped", Bch4m13, Cat(Abc(512), Bytes{0x77}), "C0 9E 4F 41 EE D2 50 00"},
    {"enc_reg abc", PocketMory, Hex("61 62 63"), "86 94 10 26 25 40 C0"},
    {"enc_reg F", PocketMory, Fill(512, 0xFF), "D7 EC 33 C6 69 53 80"},
    {"enc_reg abc sector", PocketMory, Abc(512), "BC 2E EA 96 F2 DE 80"},
    {"enc_reg first bit", PocketMory, With(Fill(512, 0), 0, 0x80), "3C 1A 2A 25 5D FA 40"},
    {"enc_reg last bit", PocketMory, With(Fill(512, 0), 511, 0x01), "E7 B2 86 27 E4 5F E8"},
    {"BRCM F", Brcm, Fill(521, 0xFF), "5A 5C A9 0D 3F 49 C0"},
    {"BRCM Z + F(9)", Brcm, Cat(Fill(512, 0), Fill(9, 0xFF)), "EE 94 23 4B A3 78 19"},
    {"BRCM abc + F(9)", Brcm, Cat(Abc(512), Fill(9, 0xFF)), "A6 77 7B 01 68 12 00"},
    {"BRCM Z(521)", Brcm, Fill(521, 0), "00 00 00 00 00 00 00"},
    {"BRCM first bit", Brcm, Cat(With(Fill(512, 0), 0, 0x80), Fill(9, 0xFF)), "19 E6 DE C0 03 95 39"},
    {"BRCM sector last bit", Brcm, Cat(With(Fill(512, 0), 511, 0x01), Fill(9, 0xFF)), "DD 28 46 97 46 F0 32"},
    {"ICERA Z", Icera, Fill(528, 0), "00 00 00 00 00 00 00 00"},
    {"ICERA first bit", Icera, With(Fill(528, 0), 0, 0x01), "08 20 D4 B9 FA 70 06 00"},
    {"ICERA last bit", Icera, With(Fill(528, 0), 527, 0x80), "00 00 86 8D 79 74 09 00"},
    {"ICERA F", Icera, Fill(528, 0xFF), "F8 1F 48 9E F8 77 0C 00"},
    {"ICERA 520 first bit", Icera, With(Fill(520, 0), 0, 0x01), "DE 20 47 36 1E D4 0F 00"},
    {"ICERA 520 F", Icera, Fill(520, 0xFF), "B5 1F 3D 12 0A 4C 05 00"},
    {"V310 first bit", V310, With(Fill(528, 0), 0, 0x01), "2E E9 E9 94 B3 1F 0E 00"},
    {"V310 last bit", V310, With(Fill(528, 0), 519, 0x80), "A2 C4 20 5C 1D 56 0D 00"},
    {"V310 F keeps 526 high nibble and 527", V310, Fill(528, 0xFF), "26 20 98 1B 87 6E FC FF"},
    {"MX51 F", Mx51, Fill(524, 0xFF), "FF FF FF FF FF FF FF FF FF FF FF FF FF FF"},
    {"MX51 Z", Mx51, Fill(524, 0), "34 C6 10 DA 92 29 EC 4C 8F FE A0 EC FF 1D"},
    {"MX51 first bit", Mx51, With(Fill(524, 0), 1, 0x80), "1A 63 08 6D C9 14 76 26 47 7F 50 F6 FF 0E"},
    {"MX51 byte 0 = 01", Mx51, With(Fill(524, 0), 0, 0x01), "07 AF E4 BD 0D A1 A4 6F 9F 6D 1F 2F FF 51"},
    {"MX51 last bit", Mx51, With(Fill(524, 0), 522, 0x01), "CD D3 F0 CE 9E 52 6B 5F 4A BF 5B 28 FF 3E"},
    {"iMX51 F", IMx51, Fill(520, 0xFF), "FF FF FF FF FF FF FF FF"},
    {"iMX51 Z", IMx51, Fill(520, 0), "FB 9B 27 E6 89 1E FF CF"},
    {"iMX51 first bit", IMx51, With(Fill(520, 0), 1, 0x80), "6C EF 0E 71 71 D3 FF BF"},
    {"iMX51 byte 0 = 01", IMx51, With(Fill(520, 0), 0, 0x01), "33 3D 5F 81 16 95 FF 7F"},
    {"iMX51 last bit", IMx51, With(Fill(520, 0), 518, 0x01), "D8 DE 1D E2 E3 A6 FF 7F"},
    {"iMX51 main table page", IMx51, Cat(Fill(512, 0xFF), Hex("42 62 74 30 01 FF FF FF")),
     "53 63 F5 8A C1 18 FF 8F"},
    {"iMX51 mirror page", IMx51, Cat(Fill(512, 0xFF), Hex("31 74 62 42 01 FF FF FF")), "25 50 13 AD 3D 2D FF 4F"},
};
INSTANTIATE_TEST_SUITE_P(SchemeForms, BchWorked, ::testing::ValuesIn(kSchemeFormRows),
                         [](const ::testing::TestParamInfo<Row>& i) { return ref::RowName(i.index, i.param.what); });

// ---- the record and the field helpers ----

TEST(Bch8Record, InitializeFillsTheConstants) {
    codeparams cp{};
    decparams dp{};
    ASSERT_EQ(initialize_BCH(&cp, &dp), 0);
    EXPECT_EQ(cp.m, 13);
    EXPECT_EQ(cp.two_t, 16);
    EXPECT_EQ(cp.parity_bits, 104);
    EXPECT_EQ(cp.two_t_plus_1, 17);
    EXPECT_EQ(cp.t, 8);
    EXPECT_EQ(cp.data_bits, 4096);
    // The sizes depend on each other: 4096 data bits and 13 * 8 = 104 parity bits make 4200, or
    // 525 bytes. Changing one constant means changing the others.
    EXPECT_EQ(cp.codeword_bits, 4200);
    EXPECT_EQ(cp.codeword_bytes, 525);
    EXPECT_EQ(cp.data_bytes, 512);
    EXPECT_EQ(cp.parity_bytes, 13);
    EXPECT_EQ(cp.table_rows, 256);
    EXPECT_EQ(cp.table_row_bytes, 13);
    EXPECT_EQ(cp.table_index_bits, 8);
    EXPECT_EQ(cp.field_size, 8191);
    // The 13 bytes hold the 104 lower coefficients of the generator; the x^104 term is implied.
    EXPECT_EQ(ref::ToHex(cp.genpoly, 13), "15 F9 14 E0 7B 0C 13 87 41 C5 C4 FB 23");
    codeparams again{};
    ASSERT_EQ(build_bch_encoder(&again), 0);
    // Compares addresses, not contents: a second record points to the same table as the first. The
    // check has to come before the release below.
    EXPECT_EQ(again.table, cp.table);
    free_bch_encoder(&cp);
    free_gf_tables();
}

TEST(Bch8Record, TableRowsAreTheRemaindersOfSingleBytes) {
    codeparams cp{};
    ASSERT_EQ(build_bch_encoder(&cp), 0);
    EXPECT_EQ(ref::ToHex(cp.table, 13), ref::ToHex(Fill(13, 0)));
    // Row 1 is x^104 mod g, which is the generator without its top term.
    EXPECT_EQ(ref::ToHex(cp.table + 13, 13), ref::ToHex(cp.genpoly, 13));
    const ref::Poly g = ref::BchGenerator(13, 0x201B, 8, false);
    // The loop variable is an int, because an 8-bit one would never reach 256. Each row is 13
    // bytes long and is checked against a bit-by-bit division that doesn't use the table.
    for (int v = 0; v < 256; ++v) {
        const Bytes expected = ref::PackHighFirstMsb(ref::BitSerialRemainder(ref::BitsMsbFirst(Bytes{uint8_t(v)}), g));
        ASSERT_EQ(ref::ToHex(cp.table + 13 * v, 13), ref::ToHex(expected)) << v;
    }
}

TEST(Bch8Record, ARecordOfAnotherCodeIsRefused) {
    codeparams cp{};
    uint8_t data[512] = {};
    uint8_t parity[13];
    // A known fill lets the final loop show that none of the refused calls wrote to the output.
    for (auto& p : parity) p = 0x33;
    EXPECT_EQ(bch_compute_checks(&cp, data, parity), -1);  // never initialised
    EXPECT_EQ(bch_compute_checks(nullptr, data, parity), -1);
    ASSERT_EQ(build_bch_encoder(&cp), 0);
    // The record is otherwise valid, so this shows that one wrong field is enough for a refusal.
    cp.parity_bits = 52;
    EXPECT_EQ(bch_compute_checks(&cp, data, parity), -1);
    for (auto p : parity) EXPECT_EQ(p, 0x33);
}

TEST(Bch8Record, DataBitsOfTheRecordSetTheLength) {
    codeparams cp{};
    ASSERT_EQ(build_bch_encoder(&cp), 0);
    // With 8 bits the call reads the single byte at one. The result equals the "last bit" row of
    // the 512-byte table, since the 511 leading zero bytes there don't change the remainder.
    cp.data_bits = 8;
    const uint8_t one = 0x01;
    uint8_t parity[13];
    ASSERT_EQ(bch_compute_checks(&cp, &one, parity), 0);
    EXPECT_EQ(ref::ToHex(parity, 13), "15 F9 14 E0 7B 0C 13 87 41 C5 C4 FB 23");
}

TEST(Ecc13B, OnlyThe515ByteFormIsCoded) {
    const Bytes data = Fill(515, 0xFF);
    uint8_t parity[13];
    for (auto& p : parity) p = 0x44;
    // Lengths below and above 515 are both refused with -1, and the 0x44 fill proves the parity
    // buffer is untouched.
    EXPECT_EQ(Ecc_13B_BCH(data.data(), parity, 512), -1);
    EXPECT_EQ(Ecc_13B_BCH(data.data(), parity, 516), -1);
    for (auto p : parity) EXPECT_EQ(p, 0x44);
}

TEST(Ecc13B, EqualsTheReferenceOfThePermutedCopy) {
    const ref::Poly g = ref::BchGenerator(13, 0x201B, 8, false);
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        const Bytes src = ref::Random(515, seed);
        Bytes copy = src;
        // Rebuilds the byte order the code works in: pairs are swapped up to byte 511, then bytes
        // 512 and 514 change places while 513 stays. Source byte 1 is thus coded first and source
        // byte 512 last.
        for (size_t i = 0; i < 512; i += 2) std::swap(copy[i], copy[i + 1]);
        std::swap(copy[512], copy[514]);
        const Bytes expected = ref::PackLowFirstLsb(ref::BitSerialRemainder(ref::BitsLsbFirst(copy), g));
        EXPECT_EQ(ref::ToHex(Bch13B(src)), ref::ToHex(expected)) << seed;
    }
}

TEST(Bch8Field, ExplicitArithmetic) {
    // Doubling 0x1000 gives 0x2000, which is reduced with 0x201B to 0x001B.
    EXPECT_EQ(gfmul_explicit(0x1000, 2), 0x001B);
    EXPECT_EQ(gfmul_explicit(0, 0x1234), 0);
    EXPECT_EQ(gfmul_explicit(1, 0x1FFF), 0x1FFF);
    EXPECT_EQ(alphapower_explicit(0), 1);
    EXPECT_EQ(alphapower_explicit(12), 0x1000);
    EXPECT_EQ(alphapower_explicit(13), 0x001B);
    // Exponents repeat with period 8191, so 8191 acts as 0 and 8191 + 13 as 13.
    EXPECT_EQ(alphapower_explicit(8191), 1);
    EXPECT_EQ(alphapower_explicit(8191 + 13), 0x001B);
    // The exponent 8191 counts as 0 even for a zero base, so the result is 1, while exponent 5
    // gives 0.
    EXPECT_EQ(gfpow_explicit(0, 8191), 1);
    EXPECT_EQ(gfpow_explicit(0, 0), 1);
    EXPECT_EQ(gfpow_explicit(0, 5), 0);
    // Holds 0x0ABC to the power n, built by repeated multiplication, so gfpow_explicit is checked
    // against gfmul_explicit.
    int32_t a = 1;
    for (int32_t n = 0; n < 40; ++n) {
        EXPECT_EQ(gfpow_explicit(0x0ABC, n), a) << n;
        a = gfmul_explicit(a, 0x0ABC);
    }
    for (int m : {13}) {
        EXPECT_EQ(make_gf_tables(m), 0);
        EXPECT_EQ(make_gf_explicit(m), 0);
        EXPECT_EQ(build_gf(m), 0);
    }
    for (int m : {12, 14, 15}) {
        EXPECT_EQ(make_gf_tables(m), -1);
        EXPECT_EQ(make_gf_explicit(m), -1);
        EXPECT_EQ(build_gf(m), -1);
    }
}

TEST(Bch8Field, ChunkArrays) {
    uint8_t a[3] = {0x0F, 0xF0, 0x55};
    const uint8_t b[3] = {0xFF, 0x0F, 0xAA};
    uint8_t out[3] = {0, 0, 0x77};
    // The length is in bits and is rounded up to whole bytes: 12 bits process two full bytes, and
    // the third keeps its 0x77.
    xor_chunks_n(a, b, out, 12);  // two bytes
    EXPECT_EQ(ref::ToHex(out, 3), "F0 FF 77");

    const uint8_t src[2] = {0x80, 0x01};
    uint8_t dst[2];
    // Byte 0 is the most significant, so 80 01 shifted by one loses its top bit and becomes 00 02.
    shift_chunkarray_left(src, 1, dst, 16);
    EXPECT_EQ(ref::ToHex(dst, 2), "00 02");
    shift_chunkarray_left_limited(src, 0, dst, 16);
    EXPECT_EQ(ref::ToHex(dst, 2), "80 01");
    shift_chunkarray_left_limited(src, 3, dst, 16);
    EXPECT_EQ(ref::ToHex(dst, 2), "00 08");
    const uint8_t wide[3] = {0x12, 0x34, 0x56};
    uint8_t w[3];
    // A shift of more than eight bits moves whole bytes as well: 12 34 56 shifted by 12 is 45 60
    // 00.
    shift_chunkarray_left(wide, 12, w, 24);
    EXPECT_EQ(ref::ToHex(w, 3), "45 60 00");
    uint8_t in_place[3] = {0x12, 0x34, 0x56};
    // Source and destination are the same array, so the routine must read each byte before it
    // overwrites it.
    shift_chunkarray_left(in_place, 4, in_place, 24);
    EXPECT_EQ(ref::ToHex(in_place, 3), "23 45 60");
}

// ---- the boot-ROM code ----

Bytes BootRom(const Bytes& in) {
    // The input must hold 2080 bytes. The parity is 30 bytes, and the 31st is the sentinel for an
    // overrun.
    Bytes out(31, 0x5A);
    CalBootRomEcc(in.data(), out.data());
    EXPECT_EQ(out[30], 0x5A);
    out.resize(30);
    return out;
}

// Bits run from bit 0 up within a byte, so the first is byte 0 = 01 and the last is byte 2079 =
// 80. The last-bit row is the generator with its bytes reversed and the bits of each mirrored: the
// low end E9 EE 77 41 becomes 82 EE 77 97.
const Row kBootRomRows[] = {
    {"Z", BootRom, Fill(2080, 0), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
    {"F", BootRom, Fill(2080, 0xFF),
     "FC 87 5C 7F 5D A4 ED 53 9F 01 99 E8 14 12 E8 CF D7 1B 5D 58 12 3E F8 C1 6F 6C BE 08 C4 ED"},
    {"first bit", BootRom, With(Fill(2080, 0), 0, 0x01),
     "00 55 0B AE 78 36 A7 5C 39 F8 C5 A7 94 29 B7 FD 80 E0 1D 57 27 ED D6 AE 04 31 E1 ED E9 F3"},
    {"byte 0 bit 7", BootRom, With(Fill(2080, 0), 0, 0x80),
     "2A 85 D7 3C 1B 53 AE 1C FC 62 D3 CA 14 DB FE C0 70 0E AB 93 F6 EB 57 02 18 F0 F6 F4 F9 80"},
    {"last bit", BootRom, With(Fill(2080, 0), 2079, 0x80),
     "82 EE 77 97 CF 6D C8 54 4C 7D 37 CF D4 0F 47 56 FC E6 FD 5F 88 D7 6F F6 DA C2 11 FA 52 62"},
};
INSTANTIATE_TEST_SUITE_P(BootRom, BchWorked, ::testing::ValuesIn(kBootRomRows),
                         [](const ::testing::TestParamInfo<Row>& i) { return ref::RowName(i.index, i.param.what); });

TEST(BootRomBch, ClassFieldAndGenerator) {
    const BCH& b = BootRomBch();
    EXPECT_EQ(BCH::exp2IntConversionTable[0], 1);
    // In this field x^15 reduces to x + 1, hence 3.
    EXPECT_EQ(BCH::exp2IntConversionTable[15], 0x0003);
    EXPECT_EQ(BCH::exp2IntConversionTable[32767], 0);
    // Zero is not a power of the generator element, so it gets the marker kZero in place of an
    // exponent.
    EXPECT_EQ(b.int2ExpConversionTable[0], BCH::kZero);
    EXPECT_EQ(b.int2ExpConversionTable[2], 1);
    EXPECT_EQ(b.multiply(BCH::kZero, 5), BCH::kZero);
    EXPECT_EQ(b.multiply(5, BCH::kZero), BCH::kZero);
    // Operands are exponents, so multiplying adds them modulo 32767: 32766 + 1 wraps to 0.
    EXPECT_EQ(b.multiply(32766, 1), 0);
    for (int32_t e : {0, 1, 77, 32766}) {
        // Adding an element to itself gives zero in a field of characteristic 2, whatever its
        // exponent.
        EXPECT_EQ(b.add(e, e), BCH::kZero);
        EXPECT_EQ(b.add(e, BCH::kZero), e);
    }
    // The exponents 1 to 32 are consecutive; after them 33 and 35 are absent.
    const int32_t first[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                             17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 34, 36};
    for (size_t i = 0; i < sizeof first / sizeof first[0]; ++i) EXPECT_EQ(BCH::root[i], first[i]) << i;
    const ref::Poly g = ref::PolyFromHex("1464A5F88435B6FF6EB11FABF673F6AE2F02BF3ECBE322A13B6F3E9EE7741");
    // A leading 1 and 60 more hex digits give 241 coefficients, degree 240. The size is asserted
    // because the loop indexes up to 240.
    ASSERT_EQ(g.size(), 241u);
    for (int i = 0; i <= 240; ++i) {
        EXPECT_EQ(b.generatorPoly[i], g[i]) << i;
        // The generator exists both as the class's integer array and inside the engine; the two
        // must agree, as the class remainder uses one and is compared with the encoder's output
        // below.
        EXPECT_EQ(b.Engine().GeneratorCoef(i), g[i] == 1) << i;
    }
}

TEST(BootRomBch, ClassRemainderEqualsTheEncoder) {
    const BCH& b = BootRomBch();
    for (uint32_t seed = 31; seed < 33; ++seed) {
        const Bytes in = ref::Random(2080, seed);
        // 16640 message bits plus 240 zero low coefficients. Leaving those zero multiplies the
        // message by x^240: bit 0 of byte 0 lands at index 16879 and bit 7 of byte 2079 at index
        // 240.
        std::vector<int32_t> msg(16880, 0);
        for (int j = 0; j < 2080; ++j)
            for (int k = 0; k < 8; ++k) msg[16879 - 8 * j - k] = (in[j] >> k) & 1;
        std::vector<int32_t> rem(240);
        b.findRemainderGF2(msg.data(), 16879, b.generatorPoly, 240, rem.data());
        Bytes expected(30, 0);
        for (int j = 0; j < 30; ++j)
            for (int k = 0; k < 8; ++k) expected[j] = static_cast<uint8_t>(expected[j] | (rem[8 * j + 7 - k] << k));
        // The expected bytes are packed with the lowest power in bit 7: byte 0 holds coefficients
        // 0 to 7, with coefficient 0 at the top.
        EXPECT_EQ(ref::ToHex(BootRom(in)), ref::ToHex(expected));
    }
    // Short message: copied, not divided.
    const int32_t shortmsg[3] = {1, 0, 1};
    int32_t rem[5] = {9, 9, 9, 9, 9};
    // Degree 2 is below the divisor degree 5, so the three coefficients are the remainder and the
    // other two places are cleared. The 9s show that all five entries are written.
    b.findRemainderGF2(shortmsg, 2, b.generatorPoly, 5, rem);
    EXPECT_EQ(rem[0], 1);
    EXPECT_EQ(rem[1], 0);
    EXPECT_EQ(rem[2], 1);
    EXPECT_EQ(rem[3], 0);
    EXPECT_EQ(rem[4], 0);
}

TEST(BootRomBch, StoredFormIsACodeword) {
    const ref::Poly g = ref::BchGenerator(15, 0x8003, 16, false);
    for (uint32_t seed = 41; seed < 44; ++seed) {
        const Bytes in = ref::Random(2080, seed);
        const Bytes out = BootRom(in);
        Bytes stored(30);
        BootRomParityStore(out.data(), stored.data(), false);
        // Reversing the parity bytes puts coefficient 239 first when bits are read from bit 0 up,
        // so the parity continues the message stream in falling powers. Without this order the
        // division below would not leave zero.
        for (int i = 0; i < 30; ++i) ASSERT_EQ(stored[i], out[29 - i]);
        const Bytes codeword = Cat(in, stored);
        // m(x) x^r mod g = 0 exactly when m(x) is a multiple of g.
        const auto rem = ref::BitSerialRemainder(ref::BitsLsbFirst(codeword), g);
        for (auto c : rem) ASSERT_EQ(c, 0);
        // One flipped message bit changes the parity.
        Bytes flipped = in;
        // The seeds 41 to 43 pick bytes 287 to 301, well inside the 2080-byte input.
        flipped[seed * 7] ^= 0x10;
        EXPECT_NE(BootRom(flipped), out);
    }
}

TEST(BootRomBch, SixteenBitBufferOrder) {
    Bytes out(30);
    // Each byte holds its own index, so a misplaced byte shows where it came from.
    for (int i = 0; i < 30; ++i) out[i] = static_cast<uint8_t>(i);
    Bytes stored(30);
    BootRomParityStore(out.data(), stored.data(), true);
    for (int k = 0; k < 15; ++k) {
        // Words are reversed but the two bytes inside each keep their order: the result starts 28,
        // 29, 26, 27, where the byte-wise form starts 29, 28.
        EXPECT_EQ(stored[2 * k], out[28 - 2 * k]);
        EXPECT_EQ(stored[2 * k + 1], out[29 - 2 * k]);
    }
}

TEST(BootRomBch, SecondCallSameInstanceSameResult) {
    // Keeps the address to show that later calls return the same object, and that encoding once
    // leaves nothing behind that changes the next result.
    const BCH* first = &BootRomBch();
    const Bytes in = ref::Random(2080, 5);
    const Bytes a = BootRom(in);
    EXPECT_EQ(first, &BootRomBch());
    EXPECT_EQ(a, BootRom(in));
}

}  // namespace
