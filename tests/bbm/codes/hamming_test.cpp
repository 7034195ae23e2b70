// The Hamming kernel and every packing built on it, against direct parity
// sums and the worked values.
#include <gtest/gtest.h>

#include <functional>

#include "bbm/codes/EccGen.h"
#include "bbm/codes/HammingParts.h"
#include "bbm/codes/Monahans_ECC.h"
#include "tests/bbm/codes/code_reference.h"

namespace {

using ref::Bytes;
using ref::Fill;
using ref::Hex;
using ref::With;

// Direct sums of the definition.
struct RefParts {
    // x[k] is the parity of the bytes whose index has bit k set, y[k] that of the bytes where it
    // is clear. Entries from index_bits upwards stay 0.
    uint32_t x[32] = {};
    uint32_t y[32] = {};
    // Parity of the data bits selected by each mask. The masks come in complementary pairs, so
    // cp[0] ^ cp[1] is the parity of the whole block, as is x[k] ^ y[k] for a used k.
    uint32_t cp[6] = {};
    RefParts(const Bytes& d, int index_bits) {
        const uint8_t masks[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
        for (size_t i = 0; i < d.size(); ++i) {
            const uint32_t p = static_cast<uint32_t>(__builtin_popcount(d[i]) & 1);
            // A byte with an even number of ones changes no line sum. An odd byte at index 5 =
            // 101b flips x[0], y[1] and x[2], and y[k] for each higher k in use.
            for (int k = 0; k < index_bits; ++k) ((i >> k) & 1 ? x : y)[k] ^= p;
            for (int c = 0; c < 6; ++c) cp[c] ^= static_cast<uint32_t>(__builtin_popcount(d[i] & masks[c]) & 1);
        }
    }
};

// Needs n of at least 3. The bytes have 3, 3 and 4 ones, so only indexes 0 and 1 affect the line
// sums.
Bytes Abc(size_t n) {
    Bytes b(n, 0);
    b[0] = 'a';
    b[1] = 'b';
    b[2] = 'c';
    return b;
}

TEST(HammingParts, EqualsDirectSumsOnEveryPath) {
    // Multiples of 8 up to 1024 take the word path, the rest the byte path.
    const size_t lengths[] = {3, 4, 8, 128, 256, 512, 528, 1000, 1024, 2048, 513};
    uint32_t seed = 1;
    for (size_t n : lengths) {
        for (int rep = 0; rep < 4; ++rep) {
            const Bytes d = ref::Random(n, seed++);
            // Finds the number of bits needed for the largest index, n - 1: 2 for a length of 3, 9
            // for 512 and 10 for 513.
            int bits = 0;
            while ((size_t{1} << bits) < n) ++bits;
            const RefParts r(d, bits);
            const HammingParts p(d.data(), static_cast<uint32_t>(n));
            for (int k = 0; k < bits; ++k) {
                ASSERT_EQ(p.x(k), r.x[k]) << "n " << n << " k " << k;
                ASSERT_EQ(p.y(k), r.y[k]) << "n " << n << " k " << k;
            }
            // No line bit may be set above the index width, because packings take fixed bit ranges
            // from this word.
            EXPECT_EQ(p.lines >> bits, 0u) << n;
            for (int c = 0; c < 6; ++c) ASSERT_EQ(p.cp(c), r.cp[c]) << "n " << n << " cp " << c;
        }
    }
}

TEST(HammingParts, EverySingleBitOfASector) {
    Bytes d(512, 0);
    for (size_t i = 0; i < 512; ++i) {
        for (int b = 0; b < 8; ++b) {
            d[i] = static_cast<uint8_t>(1u << b);
            const HammingParts p(d.data(), 512);
            // With one bit set, the only odd byte is i, so the line word is that index itself. The
            // column byte is the XOR of all bytes and equals the one nonzero byte.
            ASSERT_EQ(p.lines, i);
            ASSERT_TRUE(p.parity);
            ASSERT_EQ(p.col, d[i]);
            // Clears the byte again so that the next round also has exactly one bit set.
            d[i] = 0;
        }
    }
}

// Wrappers below bring each code to the form bytes in, bytes out, so one test body can serve every
// packing whatever its real signature is.
struct Row {
    const char* what;
    std::function<Bytes(const Bytes&)> code;
    Bytes input;
    const char* expected;
};

class HammingWorked : public ::testing::TestWithParam<Row> {};

TEST_P(HammingWorked, GivesTheWorkedValue) {
    const Row& r = GetParam();
    // The expected text goes through Hex and back, so its spacing and letter case do not matter
    // and a failure prints readable bytes.
    EXPECT_EQ(ref::ToHex(r.code(r.input)), ref::ToHex(Hex(r.expected))) << r.what;
}

// EccGen3 leaves its result in the shared buffer ecc_gen, which the next call overwrites, so the
// three bytes are copied out at once.
Bytes Pair(const Bytes& s) {
    EccGen3(s.data(), false);
    return Bytes(ecc_gen, ecc_gen + 3);
}
// Same layout with each bit inverted: a zero sector gives FF FF FF here and 00 00 00 in Pair.
Bytes PairCompl(const Bytes& s) {
    EccGen3(s.data(), true);
    return Bytes(ecc_gen, ecc_gen + 3);
}
// Also returns its result through ecc_gen, so it needs the same immediate copy.
Bytes Make512(const Bytes& s) {
    make_ecc_512(s.data());
    return Bytes(ecc_gen, ecc_gen + 3);
}
// Unlike the wrappers above, EccGen_S takes an output pointer. The fourth byte of out guards
// against a write past the code, and the 0x99 fill shows whether the first byte of the shared
// buffer was disturbed.
Bytes EccS(const Bytes& s) {
    uint8_t out[4] = {0x11, 0x22, 0x33, 0x44};
    ecc_gen[0] = ecc_gen[1] = ecc_gen[2] = 0x99;
    EccGen_S(s.data(), out);
    EXPECT_EQ(out[3], 0x44);
    EXPECT_EQ(ecc_gen[0], 0x99);
    return Bytes(out, out + 3);
}
// NFC24 stored low byte first.
Bytes Nfc24(const Bytes& s) {
    // The code fills 24 bits of the returned word, so the top byte has to be 0.
    const uint32_t v = EccGen3Nfc24Of(s.data());
    EXPECT_EQ(v >> 24, 0u);
    return Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)};
}
// y-word then x-word, big-endian.
Bytes Split(const Bytes& s) {
    const HammingParts p(s.data(), static_cast<uint32_t>(s.size()));
    // Any size other than 512 is taken as 256, which has 8 index bits.
    const int bits = s.size() == 512 ? 9 : 8;
    // The three column bits are the lowest and the line bits follow. For byte 1 = 01, index bit 0
    // is set, so x is 0x008 and y is 0xFF7.
    const uint16_t y = EccGen3SplitY(p, bits);
    const uint16_t x = EccGen3SplitX(p, bits);
    return Bytes{uint8_t(y >> 8), uint8_t(y), uint8_t(x >> 8), uint8_t(x)};
}
// Checks that the fourth byte keeps its 0x77, then drops it so that only the three code bytes are
// compared.
Bytes C256(const Bytes& s) {
    Bytes out(4, 0x77);
    Compute256(s.data(), out.data());
    EXPECT_EQ(out[3], 0x77);
    out.resize(3);
    return out;
}
// Keeps a copy of the input to show that the call leaves the sector unchanged. The result is two
// three-byte codes: the single bits at bytes 0 and 1 affect the first, the last bit of the sector
// the second.
Bytes M23(const Bytes& s) {
    const Bytes before = s;
    Bytes out(6);
    ECC_Monahans_2_3BByte(s.data(), out.data());
    EXPECT_EQ(s, before);
    return out;
}
// Width 1 takes the low byte of each 16-bit word first. Swapping the bytes of a pair turns it into
// width 2, which is why byte 0 here gives the same code as byte 1 in M6w2.
Bytes M6w1(const Bytes& s) {
    Bytes out(6);
    ECC_Monahans_6BYTE(s.data(), out.data(), 1);
    return out;
}
// The high byte of each word comes first.
Bytes M6w2(const Bytes& s) {
    Bytes out(6);
    ECC_Monahans_6BYTE(s.data(), out.data(), 2);
    return out;
}
// Ten code bits in a 16-bit value, low byte first, so the second byte holds only the top two. Zero
// data gives 0x03FF, written FF 03.
Bytes Nfc3(const Bytes& s) {
    const uint16_t v = make_ecc_3byte(s.data());
    return Bytes{uint8_t(v), uint8_t(v >> 8)};
}
// a = the first 256 bytes, b = the rest; bytes 8..13.
Bytes Yaffs(const Bytes& s) {
    // The function fills a 16-byte area in which only bytes 8 to 13 hold the code; the others have
    // to come out as 0xFF.
    Bytes out(16);
    yaffs_ECCCalculate(s.data(), s.data() + 256, out.data());
    for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 14, 15}) EXPECT_EQ(out[i], 0xFF) << i;
    return Bytes(out.begin() + 8, out.begin() + 14);
}

// A zero sector with one byte set, so the code shows the position and value of that byte and
// nothing else.
Bytes Z512(size_t i, uint8_t v) { return With(Fill(512, 0), i, v); }
Bytes Z256(size_t i, uint8_t v) { return With(Fill(256, 0), i, v); }

// Zero data exposes any built-in inversion, and one bit at either end gives opposite line
// patterns. In the pair layout byte 0 = 01 sets each y and no x, hence 55 55 55; byte 1 swaps the
// lowest pair from 01 to 10, hence 56. Full 0xFF data matches zero data, as each sum covers an
// even number of ones.
const Row kRows[] = {
    {"EccGen3 Z", Pair, Fill(512, 0), "00 00 00"},
    {"EccGen3 Z compl", PairCompl, Fill(512, 0), "FF FF FF"},
    {"EccGen3 F", Pair, Fill(512, 0xFF), "00 00 00"},
    {"EccGen3 byte 0", Pair, Z512(0, 0x01), "55 55 55"},
    {"EccGen3 byte 0 compl", PairCompl, Z512(0, 0x01), "AA AA AA"},
    {"EccGen3 byte 1", Pair, Z512(1, 0x01), "56 55 55"},
    {"EccGen3 last bit", Pair, Z512(511, 0x80), "AA AA AA"},
    {"EccGen3 last bit compl", PairCompl, Z512(511, 0x80), "55 55 55"},
    {"EccGen3 abc", Pair, Abc(512), "03 00 3C"},
    {"EccGen3 abc compl", PairCompl, Abc(512), "FC FF C3"},
    {"EccGen3 byte 291 = 07", Pair, Z512(291, 0x07), "5A 59 6A"},
    {"EccGen3 byte 291 = 07 compl", PairCompl, Z512(291, 0x07), "A5 A6 95"},
    {"make_ecc_512 byte 0", Make512, Z512(0, 0x01), "5A 55 55"},
    {"make_ecc_512 last bit", Make512, Z512(511, 0x80), "A5 AA AA"},
    {"make_ecc_512 byte 1", Make512, Z512(1, 0x01), "59 55 55"},
    {"make_ecc_512 abc", Make512, Abc(512), "03 00 3C"},
    {"make_ecc_512 byte 291 = 07", Make512, Z512(291, 0x07), "55 59 6A"},
    {"make_ecc_512 Z", Make512, Fill(512, 0), "00 00 00"},
    {"make_ecc_512 F", Make512, Fill(512, 0xFF), "00 00 00"},
    {"EccGen_S byte 0", EccS, Z512(0, 0x01), "AA AA AA"},
    {"EccGen_S Z", EccS, Fill(512, 0), "FF FF FF"},
    {"EccGen_S F", EccS, Fill(512, 0xFF), "FF FF FF"},
    {"EccGen_S last bit", EccS, Z512(511, 0x80), "55 55 55"},
    {"NFC24 Z", Nfc24, Fill(512, 0), "FF FF FF"},
    {"NFC24 F", Nfc24, Fill(512, 0xFF), "FF FF FF"},
    {"NFC24 byte 0", Nfc24, Z512(0, 0x01), "AA AA AA"},
    {"NFC24 last bit", Nfc24, Z512(511, 0x80), "55 55 55"},
    {"NFC24 byte 1", Nfc24, Z512(1, 0x01), "AA AA 6A"},
    {"NFC24 abc", Nfc24, Abc(512), "FF FF 30"},
    {"NFC24 map bad block 5", Nfc24, With(Fill(512, 0xFF), 1, 0xF3), "FF FF FC"},
    {"split Z", Split, Fill(512, 0), "00 00 00 00"},
    {"split F", Split, Fill(512, 0xFF), "00 00 00 00"},
    {"split byte 0", Split, Z512(0, 0x01), "0F FF 00 00"},
    {"split last bit", Split, Z512(511, 0x80), "00 00 0F FF"},
    {"split byte 1", Split, Z512(1, 0x01), "0F F7 00 08"},
    {"split abc", Split, Abc(512), "00 0B 00 0B"},
    {"Compute256 Z", C256, Fill(256, 0), "FF FF FF"},
    {"Compute256 F", C256, Fill(256, 0xFF), "FF FF FF"},
    {"Compute256 first bit", C256, Z256(0, 0x01), "AA AA AB"},
    {"Compute256 last bit", C256, Z256(255, 0x80), "55 55 57"},
    {"Compute256 abc", C256, Abc(256), "FF FC C3"},
    {"2_3BByte Z", M23, Fill(512, 0), "FF FF FF FF FF FF"},
    {"2_3BByte byte 1", M23, Z512(1, 0x01), "AA AA AB FF FF FF"},
    {"2_3BByte byte 0", M23, Z512(0, 0x01), "AA A9 AB FF FF FF"},
    {"2_3BByte F", M23, Fill(512, 0xFF), "FF FF FF FF FF FF"},
    {"2_3BByte last bit", M23, Z512(511, 0x80), "FF FF FF 55 56 57"},
    {"6BYTE w1 Z", M6w1, Fill(512, 0), "00 00 00 00 00 00"},
    {"6BYTE w2 Z", M6w2, Fill(512, 0), "00 00 00 00 00 00"},
    {"6BYTE w1 F", M6w1, Fill(512, 0xFF), "00 00 00 00 00 00"},
    {"6BYTE w2 F", M6w2, Fill(512, 0xFF), "00 00 00 00 00 00"},
    {"6BYTE w2 byte 1", M6w2, Z512(1, 0x01), "55 55 15 00 00 00"},
    {"6BYTE w1 byte 0", M6w1, Z512(0, 0x01), "55 55 15 00 00 00"},
    {"6BYTE w2 byte 0", M6w2, Z512(0, 0x01), "45 55 15 04 00 00"},
    {"6BYTE w1 byte 1", M6w1, Z512(1, 0x01), "45 55 15 04 00 00"},
    {"6BYTE w1 last bit", M6w1, Z512(511, 0x80), "00 00 80 AA AA 0A"},
    {"6BYTE w2 last bit", M6w2, Z512(511, 0x80), "20 00 80 A2 AA 0A"},
    {"6BYTE w1 abc", M6w1, Abc(512), "E2 FF 7F 07 00 00"},
    {"6BYTE w2 abc", M6w2, Abc(512), "D2 FF 7F 0B 00 00"},
    {"NFC3 Z", Nfc3, Hex("00 00 00"), "FF 03"},
    {"NFC3 F", Nfc3, Hex("FF FF FF"), "FF 03"},
    {"NFC3 Bbt", Nfc3, Hex("42 62 74"), "AA 01"},
    {"NFC3 1tb", Nfc3, Hex("31 74 62"), "0C 03"},
    {"NFC3 01", Nfc3, Hex("01 00 00"), "AA 02"},
    {"NFC3 last bit", Nfc3, Hex("00 00 80"), "55 02"},
    {"yaffs a[0] = 01", Yaffs, With(Fill(512, 0), 0, 0x01), "AA AA 00 2A 00 00"},
    {"yaffs b[255] = 80", Yaffs, With(Fill(512, 0), 511, 0x80), "00 00 55 40 05 55"},
    {"yaffs a abc", Yaffs, Abc(512), "00 8A 22 80 00 00"},
    {"yaffs Z", Yaffs, Fill(512, 0), "00 00 00 00 00 00"},
    {"yaffs F", Yaffs, Fill(512, 0xFF), "00 00 00 00 00 00"},
};
// The index prefix keeps test names unique even if two descriptions reduce to the same letters;
// row 3 is named 3_EccGen3_byte_0.
INSTANTIATE_TEST_SUITE_P(Codes, HammingWorked, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& i) { return ref::RowName(i.index, i.param.what); });

TEST(EccGen3, MakeEcc512IsTheCodeOfTheReversedGroups) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        const Bytes s = ref::Random(512, seed);
        Bytes rev(512);
        // Index 5 reads byte 6. Byte 0 lands at index 3, which sets index bits 0 and 1 and
        // explains 5A in make_ecc_512 where EccGen3 gives 55.
        for (size_t i = 0; i < 512; ++i) rev[i] = s[(i & ~size_t{3}) + 3 - (i & 3)];
        EXPECT_EQ(Make512(s), Pair(rev)) << seed;
    }
}

TEST(EccGen3, LayoutsAgainstDirectSums) {
    for (uint32_t seed = 100; seed < 120; ++seed) {
        const Bytes s = ref::Random(512, seed);
        // Nine index bits, since the sector has 512 = 2^9 bytes.
        const RefParts r(s, 9);
        // pair layout bit by bit
        const uint32_t pair[24] = {r.x[3], r.y[3], r.x[2], r.y[2], r.x[1], r.y[1], r.x[0], r.y[0],
                                   r.x[7], r.y[7], r.x[6], r.y[6], r.x[5], r.y[5], r.x[4], r.y[4],
                                   r.cp[5], r.cp[4], r.cp[3], r.cp[2], r.cp[1], r.cp[0], r.x[8], r.y[8]};
        Bytes expected(3, 0);
        // Entry 0 becomes the top bit of byte 0, and entry 8 the top bit of byte 1. Entries 22 and
        // 23, the x and y sums of index bit 8, end in the two lowest bits of byte 2.
        for (int i = 0; i < 24; ++i) expected[i / 8] = static_cast<uint8_t>(expected[i / 8] | (pair[i] << (7 - i % 8)));
        EXPECT_EQ(Pair(s), expected);
        // NFC24, bit 23 first
        const uint32_t nfc[24] = {r.x[0], r.y[0], r.cp[5], r.cp[4], r.cp[3], r.cp[2], r.cp[1], r.cp[0],
                                  r.x[8], r.y[8], r.x[7], r.y[7], r.x[6], r.y[6], r.x[5], r.y[5],
                                  r.x[4], r.y[4], r.x[3], r.y[3], r.x[2], r.y[2], r.x[1], r.y[1]};
        uint32_t v = 0;
        // Shifting left 24 times puts entry 0 in bit 23. Each sum is stored inverted, so data with
        // all sums 0 gives 0xFFFFFF.
        for (int i = 0; i < 24; ++i) v = (v << 1) | (nfc[i] ^ 1u);
        EXPECT_EQ(EccGen3Nfc24Of(s.data()), v);
    }
}

TEST(Yaffs, ColumnParityTable) {
    EXPECT_EQ(ref::ToHex(yaffs_ColParityTable, 8), "00 55 59 0C 65 30 3C 69");
    for (int v = 0; v < 256; ++v) {
        // Zero index bits means that no line sums are collected; only the column sums of this one
        // byte are wanted.
        const RefParts r(Bytes{uint8_t(v)}, 0);
        uint32_t e = static_cast<uint32_t>(__builtin_popcount(v) & 1);
        // Bit 0 is the byte's parity, bit 1 stays clear and bits 2 to 7 are the column sums. For v
        // = 1 the parity and sums 0, 2 and 4 are set, giving 0x55; for v = 3 only sums 0 and 1
        // are, giving 0x0C.
        for (int c = 0; c < 6; ++c) e |= r.cp[c] << (2 + c);
        ASSERT_EQ(yaffs_ColParityTable[v], e) << v;
    }
}

TEST(Yaffs, StreamSplitAndTheWordForm) {
    Bytes words(512, 0);
    uint8_t a[256];
    uint8_t b[256];
    // Bit 0 of a word is an even position and goes to b, while bit 1 is odd and goes to a. Both
    // land in bit 0 of their output byte.
    words[0] = 0x01;
    stream_split(words.data(), a, b);
    EXPECT_EQ(a[0], 0x00);
    EXPECT_EQ(b[0], 0x01);
    words[0] = 0x02;
    stream_split(words.data(), a, b);
    EXPECT_EQ(a[0], 0x01);
    EXPECT_EQ(b[0], 0x00);
    words[0] = 0x00;
    words[1] = 0x80;  // word bit 15: an odd position, a's bit 7
    stream_split(words.data(), a, b);
    EXPECT_EQ(a[0], 0x80);
    EXPECT_EQ(b[0], 0x00);

    // EccGen_IMI6B on the unsplit words has to equal splitting them first and then calculating
    // over a and b, for all 16 output bytes.
    const Bytes w = ref::Random(512, 9);
    stream_split(w.data(), a, b);
    uint8_t direct[16];
    yaffs_ECCCalculate(a, b, direct);
    uint8_t via[16];
    EccGen_IMI6B(w.data(), via);
    EXPECT_EQ(ref::ToHex(direct, 16), ref::ToHex(via, 16));
}

TEST(Nfc3Byte, AgainstTheBitTable) {
    for (uint32_t seed = 0; seed < 200; ++seed) {
        const Bytes b = ref::Random(3, seed);
        auto par = [](uint32_t v) { return static_cast<uint32_t>(__builtin_popcount(v) & 1); };
        // Column sums need only the XOR of the three bytes, because parity over several bytes
        // equals the parity of their XOR.
        const uint8_t all = static_cast<uint8_t>(b[0] ^ b[1] ^ b[2]);
        // The line sums treat the bytes as indexes 0 to 2. The first two entries split them by
        // index bit 1, {0, 1} and {2}; the last two by index bit 0, {0, 2} and {1}.
        const uint32_t bits[10] = {par(b[0] ^ b[1]), par(b[2]), par(all & 0x55), par(all & 0xAA), par(all & 0x33),
                                   par(all & 0xCC),  par(all & 0x0F), par(all & 0xF0), par(b[0] ^ b[2]), par(b[1])};
        uint32_t v = 0;
        // Entry i becomes bit i, inverted. For 01 00 00 the even entries are 1, which is 0x155
        // before inversion and 0x2AA after, the AA 02 of the worked table.
        for (int i = 0; i < 10; ++i) v |= (bits[i] ^ 1u) << i;
        ASSERT_EQ(make_ecc_3byte(b.data()), v);
    }
}

TEST(Monahans, SingleBitFlipChangesElevenBitsOfCompute256) {
    const Bytes base = ref::Random(256, 3);
    const Bytes c0 = C256(base);
    for (size_t i = 0; i < 256; ++i) {
        for (int b = 0; b < 8; ++b) {
            Bytes d = base;
            d[i] ^= static_cast<uint8_t>(1u << b);
            const Bytes c = C256(d);
            int changed = 0;
            for (int k = 0; k < 3; ++k) changed += __builtin_popcount(c[k] ^ c0[k]);
            // There are 8 line pairs and 3 column pairs, and a flipped bit belongs to exactly one
            // half of each, so 8 + 3 = 11 code bits change wherever it is. This holds for any base
            // data.
            ASSERT_EQ(changed, 11) << i << " " << b;
            // The pairs use 22 of the 24 bits; the two left over are the lowest of the third byte
            // and stay 1.
            ASSERT_EQ(c[2] & 3, 3);
        }
    }
}

// The two LE 24-bit numbers hold the lane pairs CP0 CP2 CP4 y0..y7 CP1 and
// CP3 CP5 x0..x7 from bit 0 up, A in the lower bit.
TEST(Monahans, SixByteCodeIsTheLanePairs) {
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        const Bytes s = ref::Random(512, seed);
        for (int width : {1, 2}) {
            Bytes A(256), B(256);
            for (int i = 0; i < 256; ++i) {
                // Both widths read the same two bytes per word and differ only in which is the low
                // one.
                const uint32_t w = width == 1 ? s[2 * i] | (s[2 * i + 1] << 8) : (s[2 * i] << 8) | s[2 * i + 1];
                uint32_t a = 0, b = 0;
                for (int q = 0; q < 8; ++q) {
                    // Even bits of the word go to lane A and odd bits to lane B, each packed down
                    // to 8 bits. With width 1, s[0] = 01 gives w = 1 and sets bit 0 of A[0].
                    a |= ((w >> (2 * q)) & 1u) << q;
                    b |= ((w >> (2 * q + 1)) & 1u) << q;
                }
                A[i] = uint8_t(a);
                B[i] = uint8_t(b);
            }
            // Each lane is 256 bytes long, hence 8 index bits.
            const RefParts ra(A, 8), rb(B, 8);
            std::vector<uint32_t> first, second;
            // Pushes A before B, so that a position in the vector is directly the bit number in
            // the packed value.
            auto lanes = [](std::vector<uint32_t>& v, uint32_t a, uint32_t b) {
                v.push_back(a);
                v.push_back(b);
            };
            lanes(first, ra.cp[0], rb.cp[0]);
            lanes(first, ra.cp[2], rb.cp[2]);
            lanes(first, ra.cp[4], rb.cp[4]);
            for (int k = 0; k < 8; ++k) lanes(first, ra.y[k], rb.y[k]);
            lanes(first, ra.cp[1], rb.cp[1]);
            lanes(second, ra.cp[3], rb.cp[3]);
            lanes(second, ra.cp[5], rb.cp[5]);
            for (int k = 0; k < 8; ++k) lanes(second, ra.x[k], rb.x[k]);
            uint32_t v1 = 0, v2 = 0;
            // The first number has 6 + 16 + 2 = 24 bits, the second only 4 + 16 = 20, so the upper
            // half of the last code byte stays 0.
            for (size_t i = 0; i < first.size(); ++i) v1 |= first[i] << i;
            for (size_t i = 0; i < second.size(); ++i) v2 |= second[i] << i;
            const Bytes expected{uint8_t(v1), uint8_t(v1 >> 8), uint8_t(v1 >> 16),
                                 uint8_t(v2), uint8_t(v2 >> 8), uint8_t(v2 >> 16)};
            EXPECT_EQ(ref::ToHex(width == 1 ? M6w1(s) : M6w2(s)), ref::ToHex(expected)) << width;
        }
    }
}

// All these codes are affine over GF(2): code(a) ^ code(b) ^ code(c) = code(a ^ b ^ c).
TEST(HammingFamily, AffineOverGf2) {
    const struct {
        const char* what;
        std::function<Bytes(const Bytes&)> code;
        // Input size for this code; the random messages must be exactly as long as the function
        // reads.
        size_t n;
    } codes[] = {
        {"pair", Pair, 512}, {"pair compl", PairCompl, 512}, {"make_ecc_512", Make512, 512},
        {"NFC24", Nfc24, 512}, {"split", Split, 512}, {"Compute256", C256, 256},
        {"2_3BByte", M23, 512}, {"6BYTE w1", M6w1, 512}, {"6BYTE w2", M6w2, 512},
        {"NFC3", Nfc3, 3}, {"yaffs", Yaffs, 512},
    };
    for (const auto& c : codes) {
        for (uint32_t seed = 0; seed < 5; ++seed) {
            // Three messages are needed because inverted codes have a constant part. XORing three
            // results keeps it, as FF ^ FF ^ FF = FF, while two would cancel it. The seeds 3 *
            // seed + 1 to + 3 do not repeat between rounds.
            const Bytes a = ref::Random(c.n, 3 * seed + 1);
            const Bytes b = ref::Random(c.n, 3 * seed + 2);
            const Bytes d = ref::Random(c.n, 3 * seed + 3);
            Bytes x(c.n);
            // With this property shown, a code is fixed by its value on zero data and on single
            // bits, which is why the worked rows concentrate on those inputs.
            for (size_t i = 0; i < c.n; ++i) x[i] = static_cast<uint8_t>(a[i] ^ b[i] ^ d[i]);
            const Bytes ca = c.code(a), cb = c.code(b), cd = c.code(d), cx = c.code(x);
            for (size_t i = 0; i < ca.size(); ++i)
                ASSERT_EQ(static_cast<uint8_t>(ca[i] ^ cb[i] ^ cd[i]), cx[i]) << c.what << " byte " << i;
        }
    }
}

}  // namespace
