// The MediaTek sector codes and the two spare layouts: the worked values,
// each code against the definition bit by bit, and every spare byte of
// every form.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bbm/schemes/mtk_icera/MtkCodes.h"
#include "bbm/schemes/mtk_icera/MtkSpare.h"
#include "tests/bbm/codes/code_reference.h"

namespace {

using ref::Bytes;
using ref::ToHex;

// ---- the definition, bit by bit ----

int Bit(const Bytes& d, size_t i, int b) { return (d[i] >> b) & 1; }

int ByteParity(const Bytes& d, size_t i) {
    int p = 0;
    for (int b = 0; b < 8; ++b) p ^= Bit(d, i, b);
    return p;
}

// x_k (set) or y_k (clear): parity of the bytes whose index has bit k so.
int Line(const Bytes& d, int k, bool set) {
    int p = 0;
    for (size_t i = 0; i < d.size(); ++i) {
        // Bit k of the index decides whether byte i counts: byte 5 (binary 101) goes into x0, y1
        // and x2. For a given k a byte falls in exactly one of the two lines, so x_k XOR y_k is
        // the parity of the whole input.
        if ((((i >> k) & 1) != 0) == set) p ^= ByteParity(d, i);
    }
    return p;
}

int Column(const Bytes& d, std::initializer_list<int> bits) {
    int p = 0;
    for (size_t i = 0; i < d.size(); ++i) {
        for (int b : bits) p ^= Bit(d, i, b);
    }
    return p;
}

struct Named {
    std::vector<int> cp;  // CP0..CP5
    std::vector<int> x, y;
};

// index_bits must be log2 of the input length: 9 for 512 bytes, 8 for 256, 3 for 8. The column
// sets come in complementary pairs (CP0/CP1, CP2/CP3, CP4/CP5), so a single set bit raises exactly
// one parity of each pair.
Named Parities(const Bytes& d, int index_bits) {
    Named n;
    n.cp = {Column(d, {0, 2, 4, 6}), Column(d, {1, 3, 5, 7}), Column(d, {0, 1, 4, 5}),
            Column(d, {2, 3, 6, 7}), Column(d, {0, 1, 2, 3}), Column(d, {4, 5, 6, 7})};
    for (int k = 0; k < index_bits; ++k) {
        n.x.push_back(Line(d, k, true));
        n.y.push_back(Line(d, k, false));
    }
    return n;
}

// A byte from its bits, most significant first.
uint8_t Msb(std::initializer_list<int> bits) {
    uint8_t v = 0;
    for (int b : bits) v = static_cast<uint8_t>(v << 1 | (b & 1));
    return v;
}

// The parities go out uninverted, so zero data gives a zero code. With only bit 0 of byte 0 set,
// the y parities and CP0, CP2, CP4 are 1 and the rest 0, which packs to FF 0F 00 00.
Bytes RefGetEccVal(const Bytes& d) {
    const Named n = Parities(d, 9);
    const auto& y = n.y;
    const auto& x = n.x;
    const auto& c = n.cp;
    return {Msb({y[4], y[3], y[2], y[1], y[0], c[4], c[2], c[0]}), Msb({0, 0, 0, 0, y[8], y[7], y[6], y[5]}),
            Msb({x[4], x[3], x[2], x[1], x[0], c[5], c[3], c[1]}), Msb({0, 0, 0, 0, x[8], x[7], x[6], x[5]})};
}

// Unlike the 512-byte code, this one stores the complement of each parity. Bit 7 of the first byte
// and bit 3 of the second are constant 0, so zero data gives 7F F7 FF and not three FF bytes.
Bytes Ref256(const Bytes& d) {
    const Named n = Parities(d, 8);
    auto y = [&](int k) { return 1 - n.y[k]; };
    auto x = [&](int k) { return 1 - n.x[k]; };
    auto c = [&](int k) { return 1 - n.cp[k]; };
    return {Msb({0, y(7), y(6), y(5), y(4), y(3), y(2), y(1)}), Msb({y(0), c(4), c(2), c(0), 0, x(7), x(6), x(5)}),
            Msb({x(4), x(3), x(2), x(1), x(0), c(5), c(3), c(1)})};
}

Bytes Ref8(const Bytes& d) {
    const Named n = Parities(d, 3);
    // Over 8 bytes x3 covers no byte (0) and y3 covers all of them.
    int all = 0;
    for (size_t i = 0; i < d.size(); ++i) all ^= ByteParity(d, i);
    auto y = [&](int k) { return 1 - (k == 3 ? all : n.y[k]); };
    auto x = [&](int k) { return 1 - n.x[k]; };
    auto c = [&](int k) { return 1 - n.cp[k]; };
    // The constant 1 in the second byte is the complement of x3 = 0. For bit 7 of byte 7 alone,
    // y3, the other x bits and CP1, CP3, CP5 are stored as 0, which gives 3F 40.
    return {Msb({0, y(3), y(2), y(1), y(0), c(4), c(2), c(0)}), Msb({0, 1, x(2), x(1), x(0), c(5), c(3), c(1)})};
}

struct Code {
    const char* name;
    size_t in;
    size_t out;
    // Input first, output second. The two ECC2 functions take the output first, so their wrappers
    // in Codes() swap the arguments.
    std::function<void(const uint8_t*, uint8_t*)> run;
    std::function<Bytes(const Bytes&)> ref;
};

// The order matters: WorkedValues picks a code by its index here, so a new entry belongs at the
// end. The static vector is built on the first call, and the returned reference stays valid after
// it.
const std::vector<Code>& Codes() {
    static const std::vector<Code> codes = {
        {"GetECCVal", 512, 4, [](const uint8_t* d, uint8_t* o) { bbm::mtk::GetECCVal(d, o); }, RefGetEccVal},
        {"make_ecc_256_ECC2", 256, 3, [](const uint8_t* d, uint8_t* o) { bbm::mtk::make_ecc_256_ECC2(o, d); }, Ref256},
        {"make_ecc_8_ECC2", 8, 2, [](const uint8_t* d, uint8_t* o) { bbm::mtk::make_ecc_8_ECC2(o, d); }, Ref8},
    };
    return codes;
}

Bytes Apply(const Code& c, const Bytes& d) {
    // The extra byte is a guard that must still hold 0xA5 after the call; the same fill lets an
    // output byte that was left unwritten show up as A5. The check below is an EXPECT because
    // ASSERT cannot return from a non-void function.
    Bytes out(c.out + 1, 0xA5);
    c.run(d.data(), out.data());
    EXPECT_EQ(out[c.out], 0xA5) << c.name << " wrote past its output";
    out.resize(c.out);
    return out;
}

TEST(MtkCodes, WorkedValues) {
    struct Case {
        int code;
        Bytes in;
        const char* out;
    };
    // In the rows of FF bytes the parities cover an even number of set bits, so the result equals
    // that of zero data. For bit 0 of byte 511 the index is all ones, so the x parities are set in
    // place of the y parities: 07 00 F8 0F.
    const std::vector<Case> cases = {
        {0, ref::Fill(512, 0x00), "00 00 00 00"},
        {0, ref::Fill(512, 0xFF), "00 00 00 00"},
        {0, ref::With(ref::Fill(512, 0), 0, 0x01), "FF 0F 00 00"},
        {0, ref::With(ref::Fill(512, 0), 511, 0x01), "07 00 F8 0F"},
        {1, ref::Fill(256, 0x00), "7F F7 FF"},
        {1, ref::Fill(256, 0xFF), "7F F7 FF"},
        {1, ref::With(ref::Fill(256, 0), 0, 0x01), "00 07 FF"},
        {2, ref::Fill(8, 0x00), "7F 7F"},
        {2, ref::Fill(8, 0xFF), "7F 7F"},
        {2, ref::With(ref::Fill(8, 0), 0, 0x01), "00 7F"},
        {2, ref::With(ref::Fill(8, 0), 7, 0x80), "3F 40"},
    };
    for (const Case& c : cases) {
        const Code& code = Codes()[c.code];
        EXPECT_EQ(ToHex(Apply(code, c.in)), c.out) << code.name;
        EXPECT_EQ(ToHex(code.ref(c.in)), c.out) << code.name << " (reference)";
    }
}

TEST(MtkCodes, AgreeWithTheDefinitionOnRandomDataAndEverySingleBit) {
    for (const Code& c : Codes()) {
        SCOPED_TRACE(c.name);
        for (uint32_t seed = 1; seed <= 8; ++seed) {
            const Bytes d = ref::Random(c.in, seed);
            ASSERT_EQ(ToHex(Apply(c, d)), ToHex(c.ref(d))) << "seed " << seed;
        }
        const Bytes base = ref::Random(c.in, 99);
        const Bytes base_out = c.ref(base);
        // Bit n sits in byte n / 8 at position n % 8, so GetECCVal gets 4096 rounds. A single set
        // bit shows exactly which parities it feeds, which random data could mask.
        for (size_t bit = 0; bit < 8 * c.in; ++bit) {
            Bytes one(c.in, 0);
            one[bit / 8] = static_cast<uint8_t>(1u << (bit % 8));
            ASSERT_EQ(ToHex(Apply(c, one)), ToHex(c.ref(one))) << "bit " << bit;
            // A flip on random data changes the code as the definition says.
            Bytes flipped = base;
            flipped[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
            ASSERT_EQ(ToHex(Apply(c, flipped)), ToHex(c.ref(flipped))) << "flipped bit " << bit;
            // This holds for any position: a bit belongs to exactly one of CP0 and CP1, so one
            // flip inverts that parity and the code cannot stay the same.
            ASSERT_NE(ToHex(c.ref(flipped)), ToHex(base_out)) << "bit " << bit;
        }
    }
}

TEST(MtkCodes, XorTableIsTheParityOfEachByte) {
    for (int i = 0; i < 256; ++i) EXPECT_EQ(bbm::mtk::XORTable[i], __builtin_parity(i)) << i;
}

// ---- spare layouts ----

struct Page {
    Bytes main;
    Bytes spare;
};

Page MakePage(uint32_t main, uint32_t spare, uint32_t seed) { return {ref::Random(main, seed), ref::Random(spare, seed + 1)}; }

// Works on a copy of the spare, so the caller's page stays as it was and can serve as the base of
// the expected bytes. A page_words of 0 takes the main size as the word count; another value
// separates that count from the byte sizes.
Bytes Written(bbm::MtkForm form, bbm::MtkVariant v, bbm::MtkLayout layout, const Page& p, uint32_t value,
              uint32_t page_words = 0) {
    Bytes spare = p.spare;
    const uint32_t words = page_words != 0 ? page_words : static_cast<uint32_t>(p.main.size());
    bbm::MtkSpare::Write(form, v, layout,
                         {p.main.data(), spare.data(), words, static_cast<uint32_t>(p.main.size()),
                          static_cast<uint32_t>(spare.size())},
                         value);
    return spare;
}

Bytes Ecc(const Bytes& main, size_t sector) {
    return RefGetEccVal(Bytes(main.begin() + 512 * sector, main.begin() + 512 * sector + 512));
}

void Put(Bytes& b, size_t at, const Bytes& v) { std::copy(v.begin(), v.end(), b.begin() + at); }
void PutLe32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Adds the little-endian 16-bit words before the last two bytes and stores the low 16 bits there.
// It must run after the codes are put in, as they are part of the sum. For 64 bytes it covers 0 ..
// 61, for 16 bytes 0 .. 13.
void PutSum(Bytes& b) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 2 < b.size(); i += 2) sum += b[i] | b[i + 1] << 8;
    b[b.size() - 2] = static_cast<uint8_t>(sum);
    b[b.size() - 1] = static_cast<uint8_t>(sum >> 8);
}

TEST(MtkSpareLayout, NormalFormOfAnErasedPage) {
    const Page p{Bytes(2048, 0xFF), Bytes(64, 0xFF)};
    const Bytes s = Written(bbm::MtkForm::kNormal, bbm::MtkVariant::FileTrans(), bbm::MtkLayout::kMtk, p, 0);
    EXPECT_EQ(ToHex(Bytes(s.begin() + 44, s.begin() + 60)), ToHex(Bytes(16, 0)));
    // 23 of the words summed are FFFF (22 in bytes 0 .. 43, one in 60 .. 61) and the eight code
    // words are 0. 23 * FFFF leaves FFE9 in 16 bits, stored as E9 FF.
    EXPECT_EQ(ToHex(Bytes(s.begin() + 60, s.end())), "FF FF E9 FF");
    EXPECT_EQ(ToHex(Bytes(s.begin(), s.begin() + 44)), ToHex(Bytes(44, 0xFF)));
}

TEST(MtkSpareLayout, EveryByteOfTheMtkForms) {
    struct Case {
        const char* name;
        uint32_t main, spare;
        bbm::MtkForm form;
        std::function<void(const Page&, Bytes&)> expect;
    };
    const uint32_t kValue = 0x1234ABCD;
    const std::vector<Case> cases = {
        {"2048 normal", 2048, 64, bbm::MtkForm::kNormal,
         [](const Page& p, Bytes& e) {
             for (size_t i = 0; i < 4; ++i) Put(e, 44 + 4 * i, Ecc(p.main, i));
             PutSum(e);
         }},
        {"2048 pattern", 2048, 64, bbm::MtkForm::kPattern,
         [&](const Page& p, Bytes& e) {
             Put(e, 8, Ecc(p.main, 0));
             Put(e, 24, Ecc(p.main, 1));
             PutLe32(e, 4, kValue);
         }},
        {"512 normal", 512, 16, bbm::MtkForm::kNormal,
         [](const Page& p, Bytes& e) {
             Put(e, 8, Ecc(p.main, 0));
             PutSum(e);
         }},
        {"512 pattern", 512, 16, bbm::MtkForm::kPattern,
         [&](const Page& p, Bytes& e) {
             Put(e, 0, Ecc(p.main, 0));
             PutLe32(e, 12, kValue);
         }},
        {"4096 codes its first sector only", 4096, 128, bbm::MtkForm::kNormal,
         [](const Page& p, Bytes& e) {
             Put(e, 8, Ecc(p.main, 0));
             PutSum(e);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Page p = MakePage(c.main, c.spare, 5);
        // Starting from the random spare makes the comparison cover the bytes a form must leave
        // alone. The normal cases get kValue too, and their expected spare has no place for it.
        Bytes expect = p.spare;
        c.expect(p, expect);
        EXPECT_EQ(ToHex(Written(c.form, bbm::MtkVariant::FileTrans(), bbm::MtkLayout::kMtk, p, kValue)),
                  ToHex(expect));
    }
}

TEST(MtkSpareLayout, SumTakesBytes60And61ButNotItself) {
    Page p = MakePage(2048, 64, 11);
    const Bytes base = Written(bbm::MtkForm::kNormal, bbm::MtkVariant::FileTrans(), bbm::MtkLayout::kMtk, p, 0);
    for (size_t at : {60, 61}) {
        Page q = p;
        q.spare[at] ^= 0x01;
        const Bytes s = Written(bbm::MtkForm::kNormal, bbm::MtkVariant::FileTrans(), bbm::MtkLayout::kMtk, q, 0);
        EXPECT_NE(ToHex(Bytes(s.end() - 2, s.end())), ToHex(Bytes(base.end() - 2, base.end()))) << at;
    }
    for (size_t at : {62, 63}) {
        Page q = p;
        q.spare[at] ^= 0x5A;
        const Bytes s = Written(bbm::MtkForm::kNormal, bbm::MtkVariant::FileTrans(), bbm::MtkLayout::kMtk, q, 0);
        EXPECT_EQ(ToHex(s), ToHex(base)) << at;
    }
}

TEST(MtkSpareLayout, TheFourSectorTestCountsDeviceWordsForFileTransAndBytesForWct) {
    // A 16-bit device of 1024 words: 2048 main bytes, yet not the four-sector form.
    const Page p = MakePage(2048, 64, 21);
    Bytes e = p.spare;
    Put(e, 8, Ecc(p.main, 0));
    PutSum(e);
    // The same page and count go to both variants: FileTrans sees 1024 and codes one sector at 8,
    // while Wct goes by the 2048 main bytes and codes four from 44.
    EXPECT_EQ(ToHex(Written(bbm::MtkForm::kNormal, bbm::MtkVariant::FileTrans(), bbm::MtkLayout::kMtk, p, 0, 1024)),
              ToHex(e));
    Bytes w = p.spare;
    for (size_t i = 0; i < 4; ++i) Put(w, 44 + 4 * i, Ecc(p.main, i));
    PutSum(w);
    EXPECT_EQ(ToHex(Written(bbm::MtkForm::kNormal, bbm::MtkVariant::Wct(false), bbm::MtkLayout::kMtk, p, 0, 1024)),
              ToHex(w));
}

TEST(MtkSpareLayout, WctPatternFormsCodeAllFourSectors) {
    const Page p = MakePage(2048, 64, 31);
    for (bool fmd5 : {false, true}) {
        Bytes e = p.spare;
        for (size_t i = 0; i < 4; ++i) Put(e, 16 * i + 8, Ecc(p.main, i));
        // With fmd5 set the value 77 is not stored, so bytes 4 .. 7 must keep what the page had.
        if (!fmd5) PutLe32(e, 4, 77);
        EXPECT_EQ(ToHex(Written(bbm::MtkForm::kPattern, bbm::MtkVariant::Wct(fmd5), bbm::MtkLayout::kMtk, p, 77)),
                  ToHex(e))
            << fmd5;
    }
}

Bytes Half(const Bytes& main, size_t at) { return Ref256(Bytes(main.begin() + at, main.begin() + at + 256)); }

TEST(MtkSpareLayout, EveryByteOfTheEcc2Forms) {
    struct Case {
        const char* name;
        uint32_t main, spare;
        bbm::MtkForm form;
        bbm::MtkVariant variant;
        size_t sectors;
    };
    const std::vector<Case> cases = {
        {"2048 normal", 2048, 64, bbm::MtkForm::kNormal, bbm::MtkVariant::FileTrans(), 4},
        {"2048 pattern", 2048, 64, bbm::MtkForm::kPattern, bbm::MtkVariant::FileTrans(), 2},
        {"512 normal", 512, 16, bbm::MtkForm::kNormal, bbm::MtkVariant::FileTrans(), 1},
        {"512 pattern", 512, 16, bbm::MtkForm::kPattern, bbm::MtkVariant::FileTrans(), 1},
        {"WCT 2048 pattern", 2048, 64, bbm::MtkForm::kPattern, bbm::MtkVariant::Wct(false), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Page p = MakePage(c.main, c.spare, 41);
        Bytes e = p.spare;
        for (size_t i = 0; i < c.sectors; ++i) {
            // Each 512-byte sector is coded as two halves of 3 bytes, at 8 and 11 of its 16-byte
            // section. In the pattern form a 2-byte code over section bytes 0 .. 7 follows at 14,
            // which fills the section. The value 0x55 has no place in either form.
            Put(e, 16 * i + 8, Half(p.main, 512 * i));
            Put(e, 16 * i + 11, Half(p.main, 512 * i + 256));
            if (c.form == bbm::MtkForm::kPattern) {
                Put(e, 16 * i + 14, Ref8(Bytes(p.spare.begin() + 16 * i, p.spare.begin() + 16 * i + 8)));
            }
        }
        EXPECT_EQ(ToHex(Written(c.form, c.variant, bbm::MtkLayout::kEcc2, p, 0x55)), ToHex(e));
    }
}

TEST(MtkSpareLayout, Ecc2PatternCodeFollowsTheSectionBytes) {
    Page p = MakePage(2048, 64, 51);
    const Bytes a = Written(bbm::MtkForm::kPattern, bbm::MtkVariant::FileTrans(), bbm::MtkLayout::kEcc2, p, 0);
    // Spare byte 19 lies in section 1 (its coded bytes are 16 .. 23), so the code at 30 .. 31 must
    // change while that of section 0 at 14 .. 15 stays.
    p.spare[16 + 3] ^= 0x10;
    const Bytes b = Written(bbm::MtkForm::kPattern, bbm::MtkVariant::FileTrans(), bbm::MtkLayout::kEcc2, p, 0);
    EXPECT_EQ(ToHex(Bytes(a.begin() + 14, a.begin() + 16)), ToHex(Bytes(b.begin() + 14, b.begin() + 16)));
    EXPECT_NE(ToHex(Bytes(a.begin() + 30, a.begin() + 32)), ToHex(Bytes(b.begin() + 30, b.begin() + 32)));
}

}  // namespace
