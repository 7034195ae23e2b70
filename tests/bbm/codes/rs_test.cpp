// The Reed-Solomon engine, the sector code of the i.MX schemes and the two
// GF(2^10) scheme codes the engine serves.
#include <gtest/gtest.h>

#include <functional>

#include "bbm/codes/Rs.h"
#include "bbm/schemes/partition/RsSector_code.h"
#include "tests/bbm/codes/code_reference.h"

namespace {

using ref::Bytes;
using ref::Fill;
using ref::Hex;
using ref::With;

// Checks Reed-Solomon parity in three layers: the bare engine, the nine-byte sector code, and two
// GF(2^10) layouts assembled here from the engine's calls. The engine tests compare generators
// with fixed coefficients and parity with a reference division. Two tables of worked values then
// send whole buffers through a coding function by way of one shared parameterised test, so a new
// example needs just a new row.
Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Returns the engine for one parameter set, initialising it on first use. The slots are static and
// never move, so the reference stays valid for the whole run. There is room for four different
// sets, of which these tests use three.
const Rs& Engine(int m, uint32_t poly, int fcr, int nroots) {
    struct Slot {
        int m, fcr, nroots;
        uint32_t poly;
        Rs rs;
    };
    static Slot slots[4];
    static int used = 0;
    for (int i = 0; i < used; ++i)
        if (slots[i].m == m && slots[i].poly == poly && slots[i].fcr == fcr && slots[i].nroots == nroots)
            return slots[i].rs;
    Slot& s = slots[used++];
    s.m = m;
    s.poly = poly;
    s.fcr = fcr;
    s.nroots = nroots;
    EXPECT_TRUE(s.rs.Init(m, poly, fcr, nroots));
    return s.rs;
}

TEST(RsEngine, GeneratorsOfTheThreeCodes) {
    const Rs& rs9 = Engine(9, 0x211, 1, 8);
    // The constant term is the product of the roots, so its logarithm is the sum of theirs: roots
    // a^1 to a^8 give 1 + 2 + ... + 8 = 36, the last entry.
    const int exps[8] = {400, 209, 121, 112, 130, 227, 427, 36};  // x^7 .. x^0
    EXPECT_EQ(rs9.GeneratorCoef(8), 1u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(rs9.Log(rs9.GeneratorCoef(7 - i)), exps[i]) << i;
    // With x^9 = x^4 + 1 the inverse of x is x^8 + x^3, or 256 + 8 = 264. The 511 nonzero elements
    // form one cycle, so power 511 is 1 again.
    EXPECT_EQ(rs9.Alpha(510), 264u);
    EXPECT_EQ(rs9.Alpha(511), 1u);
    EXPECT_EQ(rs9.Log(0), -1);

    const Rs& mixed = Engine(10, 0x409, 1, 8);
    // Plain values, lowest power first. Entry 0 is again a^36, which reduces with x^10 = x^3 + 1
    // to x^9 + x^8 + x^6 + x^2 = 836.
    const uint32_t g[9] = {836, 587, 58, 928, 663, 323, 51, 510, 1};
    for (int i = 0; i <= 8; ++i) EXPECT_EQ(mixed.GeneratorCoef(i), g[i]) << i;

    const Rs& pantech = Engine(10, 0x409, 0, 6);
    const int pexp[6] = {966, 303, 603, 308, 976, 15};  // x^5 .. x^0
    EXPECT_EQ(pantech.GeneratorCoef(6), 1u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(pantech.Log(pantech.GeneratorCoef(5 - i)), pexp[i]) << i;
}

TEST(RsEngine, MatchesLongDivisionOnRandomSymbols) {
    // 519 sector bytes are 4152 bits and need 462 symbols of 9 bits; the wider codes take one
    // symbol per byte. The last entry is a message shorter than its own parity.
    const struct {
        int m, fcr, nroots;
        uint32_t poly;
        size_t symbols;
    } codes[] = {{9, 1, 8, 0x211, 462}, {10, 1, 8, 0x409, 512}, {10, 0, 6, 0x409, 520}, {10, 0, 6, 0x409, 1}};
    uint32_t seed = 7;
    for (const auto& c : codes) {
        const Rs& rs = Engine(c.m, c.poly, c.fcr, c.nroots);
        const ref::RsRef reference(c.m, c.poly, c.fcr, c.nroots);
        for (int rep = 0; rep < 10; ++rep) {
            std::mt19937 gen(seed++);
            std::vector<uint32_t> msg(c.symbols);
            std::vector<uint16_t> msg16(c.symbols);
            for (size_t i = 0; i < c.symbols; ++i) {
                msg[i] = gen() & ((1u << c.m) - 1);
                msg16[i] = static_cast<uint16_t>(msg[i]);
            }
            // The first repetition uses the largest symbol value throughout. Both copies must
            // change together, since one goes to the reference and the other to the engine.
            if (rep == 0) std::fill(msg.begin(), msg.end(), (1u << c.m) - 1);
            if (rep == 0) std::fill(msg16.begin(), msg16.end(), static_cast<uint16_t>((1u << c.m) - 1));
            const auto r = reference.Remainder(msg);
            std::vector<uint16_t> parity(static_cast<size_t>(c.nroots));
            rs.Encode(msg16.data(), msg16.size(), parity.data());
            // The engine writes the highest power first while the reference keeps the constant
            // term at index 0, so with eight roots parity[0] is compared with r[7].
            for (int i = 0; i < c.nroots; ++i) ASSERT_EQ(parity[i], r[c.nroots - 1 - i]) << "m " << c.m << " i " << i;
        }
    }
}

TEST(RsEngine, RefusesWhatItCannotCode) {
    Rs rs;
    // Here x^9 = 1, so the powers of x repeat after nine steps and cannot reach all 511 nonzero
    // elements.
    EXPECT_FALSE(rs.Init(9, 0x201, 1, 8));   // x^9 + 1
    EXPECT_FALSE(rs.Init(11, 0x805, 1, 8));  // beyond 10 bits
    EXPECT_FALSE(rs.Init(9, 0x211, 1, 9));   // beyond 8 roots
    EXPECT_FALSE(rs.Init(9, 0x211, 1, 0));
    EXPECT_FALSE(rs.Ready());
}

// ---- calc_ecc ----

Bytes Sector(const Bytes& tail7) { return Cat(Cat(Fill(512, 0xFF), tail7), Fill(9, 0x00)); }

// Pads or cuts the input to 528 bytes, so a whole page may be passed to code its first sector. The
// spare is a separate copy, which lets the loop show that calc_ecc leaves its first seven bytes
// alone.
Bytes CalcEcc(const Bytes& sector) {
    Bytes s = sector;
    s.resize(528, 0);
    Bytes spare(s.begin() + 512, s.end());
    EXPECT_EQ(calc_ecc(s.data(), spare.data()), 0);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(spare[i], s[512 + i]) << "spare byte " << i << " changed";
    return Bytes(spare.begin() + 7, spare.end());
}

struct Row {
    const char* what;
    std::function<Bytes(const Bytes&)> code;
    Bytes input;
    const char* expected;
};
class RsWorked : public ::testing::TestWithParam<Row> {};
TEST_P(RsWorked, GivesTheWorkedValue) {
    const Row& r = GetParam();
    EXPECT_EQ(ref::ToHex(r.code(r.input)), ref::ToHex(Hex(r.expected))) << r.what;
}

const Row kCalcEccRows[] = {
    {"erased", CalcEcc, Sector(Fill(7, 0xFF)), "FF FF FF FF FF FF FF FF FF"},
    {"Bbt0", CalcEcc, Sector(Hex("42 62 74 30 01 FF FF")), "C8 7C A1 AC F5 D9 62 B7 EB"},
    {"1tbB", CalcEcc, Sector(Hex("31 74 62 42 01 FF FF")), "C8 2B 8B C6 30 9A EB 9B 35"},
    {"zero", CalcEcc, Fill(528, 0), "0F BD B0 78 C0 40 41 B5 28"},
    {"first bit", CalcEcc, With(Fill(528, 0), 0, 0x01), "23 DE 19 D3 C1 A4 2F C3 1B"},
    {"last bit", CalcEcc, With(Fill(528, 0), 518, 0x80), "C4 B2 99 33 03 80 3B 13 AA"},
    {"main, bad 5", CalcEcc, With(Sector(Hex("42 62 74 30 01 FF FF")), 1, 0xF3), "C3 E2 DF 9D 10 65 D1 FD FB"},
    {"main, bad 0 and 5", CalcEcc, With(With(Sector(Hex("42 62 74 30 01 FF FF")), 0, 0xFC), 1, 0xF3),
     "A6 45 24 61 12 69 60 E3 AE"},
    {"mirror, bad 5", CalcEcc, With(Sector(Hex("31 74 62 42 01 FF FF")), 1, 0xF3), "C3 B5 F5 F7 D5 26 58 D1 25"},
};
INSTANTIATE_TEST_SUITE_P(CalcEcc, RsWorked, ::testing::ValuesIn(kCalcEccRows),
                         [](const ::testing::TestParamInfo<Row>& i) { return ref::RowName(i.index, i.param.what); });

TEST(CalcEcc, SymbolsBeforePacking) {
    uint16_t r[8];
    const Bytes s = Sector(Hex("42 62 74 30 01 FF FF"));
    Rs9SectorSymbols(s.data(), r);
    // Inverted and packed from the low bit up, these give the code of the Bbt0 row: 0x137 inverts
    // to 0x0C8 for byte C8, and its top bit 0 below the low seven bits of inverted 0x141 (0x0BE)
    // makes 7C.
    const uint16_t expected[8] = {0x137, 0x141, 0x0D7, 0x14A, 0x060, 0x0E9, 0x122, 0x028};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(r[i], expected[i]) << i;
}

TEST(CalcEcc, BytesFrom519OnDoNotEnter) {
    Bytes s = ref::Random(528, 11);
    const Bytes p = CalcEcc(s);
    for (size_t i = 519; i < 528; ++i) {
        Bytes t = s;
        t[i] ^= 0xA5;
        EXPECT_EQ(CalcEcc(t), p) << i;
    }
    s[518] ^= 0x01;
    EXPECT_NE(CalcEcc(s), p);
}

TEST(CalcEcc, OffsetFormAndPacking) {
    Bytes page = ref::Random(2112, 12);
    uint8_t first[9];
    uint8_t second[9];
    ComputeNFC_ECC(page.data(), first, 0);
    ComputeNFC_ECC(page.data(), second, 528);
    Bytes own(page.begin() + 528, page.begin() + 1056);
    EXPECT_EQ(ref::ToHex(second, 9), ref::ToHex(CalcEcc(own)));
    EXPECT_EQ(ref::ToHex(first, 9), ref::ToHex(CalcEcc(page)));
    EXPECT_NE(ref::ToHex(first, 9), ref::ToHex(second, 9));

    // calc_spare packs the symbols into bytes 519..527, and nothing with a flag.
    uint16_t r[8];
    Rs9SectorSymbols(page.data(), r);
    uint32_t sym[8];
    for (int i = 0; i < 8; ++i) sym[i] = r[i];
    Bytes out(528, 0x5A);
    // With 1 as first argument the buffer stays untouched; with 0 the nine code bytes are written.
    // The shorter overload below must match the 0 form.
    calc_spare(1, 4, sym, out.data());
    for (auto b : out) ASSERT_EQ(b, 0x5A);
    calc_spare(0, 4, sym, out.data());
    EXPECT_EQ(ref::ToHex(out.data() + 519, 9), ref::ToHex(first, 9));
    EXPECT_EQ(out[518], 0x5A);
    Bytes out2(528, 0x5A);
    calc_spare(4, sym, out2.data());
    EXPECT_EQ(out, out2);
}

// ---- the GF(2^10) scheme codes as the engine serves them ----

// 512 bytes as symbols; r0 + r1 * 2^10 + ... + r7 * 2^70 little-endian.
Bytes Mixed(const Bytes& unit) {
    const Rs& rs = Engine(10, 0x409, 1, 8);
    Rs::State s;
    rs.Begin(s);
    for (size_t i = 0; i < 512; ++i) rs.Feed(s, unit[i]);
    // Eight symbols of 10 bits fill exactly ten bytes, low bit first: bit 0 of symbol 1 is stream
    // bit 10, which is bit 2 of byte 1.
    Bytes out(10, 0);
    for (int i = 0; i < 8; ++i)
        for (int b = 0; b < 10; ++b)
            if ((rs.Coef(s, i) >> b) & 1u) out[(10 * i + b) / 8] |= static_cast<uint8_t>(1u << ((10 * i + b) % 8));
    return out;
}

uint8_t BitRev8(uint8_t v) {
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i) r = static_cast<uint8_t>(r | (((v >> i) & 1) << (7 - i)));
    return r;
}

// Output bytes 520..527 of the Pantech code of 520 input bytes.
Bytes Pantech(const Bytes& in) {
    const Rs& rs = Engine(10, 0x409, 0, 6);
    Rs::State s;
    rs.Begin(s);
    for (size_t j = 0; j < 520; ++j) {
        // Reads each group of four bytes backwards: j = 0 takes byte 3 and j = 519 takes byte 516,
        // the two positions the first and last symbol rows change.
        const uint8_t m = in[4 * (j / 4) + 3 - j % 4];
        rs.Feed(s, uint32_t{BitRev8(m)} << 2);
    }
    uint16_t R[6];
    rs.Parity(s, R);
    // Four leading zero bits bring the 60 parity bits to 64, so the high nibble of the first
    // output byte is zero.
    std::vector<uint8_t> stream(4, 0);
    for (int i = 0; i < 6; ++i)
        for (int b = 0; b < 10; ++b) stream.push_back((R[i] >> b) & 1);
    Bytes out(8, 0);
    for (int i = 0; i < 64; ++i)
        if (stream[i]) out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    return out;
}

Bytes Oknfs() {
    const char* text = "OKNFS_SYS_FAT_100S";
    Bytes b(text, text + 18);
    b.push_back(0);
    return Cat(b, Fill(501, 0xFF));
}

// Zero input gives a zero code here, unlike calc_ecc. With a single 1 in the last symbol the
// remainder is the generator without its leading term: in "mixed last", 44 2F holds 0x344 = 836 in
// its low ten bits.
const Row kGf10Rows[] = {
    {"mixed F", Mixed, Fill(512, 0xFF), "3F 27 56 F5 29 D8 61 D9 9D 14"},
    {"mixed Z", Mixed, Fill(512, 0), "00 00 00 00 00 00 00 00 00 00"},
    {"mixed abc", Mixed, Cat(Hex("61 62 63"), Fill(509, 0)), "1B 4E 24 77 26 C6 FD 43 0D 7D"},
    {"mixed bad 5", Mixed, With(Fill(512, 0xFF), 1, 0xF3), "5B 02 1C 80 15 C9 49 BE E9 63"},
    {"mixed first", Mixed, With(Fill(512, 0), 0, 0x01), "5C 5C D9 72 C7 93 07 A1 BD 73"},
    {"mixed last", Mixed, With(Fill(512, 0), 511, 0x01), "44 2F A9 03 E8 97 0E 35 83 7F"},
    {"Pantech Z", Pantech, Fill(520, 0), "00 00 00 00 00 00 00 00"},
    {"Pantech F", Pantech, Fill(520, 0xFF), "0A DD C5 F4 61 41 F2 CB"},
    {"Pantech OKNFS", Pantech, Oknfs(), "03 BF B9 D0 61 D9 44 CC"},
    {"Pantech first symbol", Pantech, With(Fill(520, 0), 3, 0x01), "04 8E 3F 87 6C 6B ED 3D"},
    {"Pantech last symbol", Pantech, With(Fill(520, 0), 516, 0x80), "03 F3 04 C5 C8 8A 8E 44"},
};
INSTANTIATE_TEST_SUITE_P(Gf10, RsWorked, ::testing::ValuesIn(kGf10Rows),
                         [](const ::testing::TestParamInfo<Row>& i) { return ref::RowName(i.index, i.param.what); });

}  // namespace
