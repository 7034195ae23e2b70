// The BCH engine in every configuration the schemes use, against the plain
// bit-serial division of the definition.
#include <gtest/gtest.h>

#include "bbm/codes/Bch.h"
#include "tests/bbm/codes/code_reference.h"

namespace {

using ref::Bytes;

// Checks the Bch engine against a bit-by-bit polynomial division. Each row of kVariants drives the
// BchVariant fixture: SetUp initialises the engine and builds the matching generator with the
// reference code. Most tests then pass messages to ExpectAllPackings, which gets the remainder
// from Reference, packs it three ways and compares the bytes with Encode. The generator test ties
// the reference itself to tabled hex, so the two sides cannot agree on a wrong polynomial.
// Separate tests cover the field polynomials, the parameters Init refuses and repeated cosets.
struct Variant {
    const char* name;
    int m;
    uint32_t poly;
    int t;
    // Multiplies the generator by x + 1, which adds one parity bit: the t = 4 row over 0x201B goes
    // from degree 52 to degree 53.
    bool x_plus_1;
    Bch::Order order;
    // The highest set bit is the parity length. "14523043AB86AB" is a leading 1 followed by 13 hex
    // digits, so its degree is 52 = 13 * 4.
    const char* generator_hex;  // bit i = x^i
};

// Rows that differ only in bit order share one generator, because the order decides how message
// bytes become coefficients and leaves g(x) alone.
const Variant kVariants[] = {
    {"m13_201B_t8_msb", 13, 0x201B, 8, false, Bch::Order::kMsbFirst, "115F914E07B0C138741C5C4FB23"},
    {"m13_201B_t8_lsb", 13, 0x201B, 8, false, Bch::Order::kLsbFirst, "115F914E07B0C138741C5C4FB23"},
    {"m13_201B_t4_msb", 13, 0x201B, 4, false, Bch::Order::kMsbFirst, "14523043AB86AB"},
    {"m13_201B_t4_lsb", 13, 0x201B, 4, false, Bch::Order::kLsbFirst, "14523043AB86AB"},
    {"m13_201B_t4_x1_msb", 13, 0x201B, 4, true, Bch::Order::kMsbFirst, "3CF650C4FC8BFD"},
    {"m13_2E91_t4_msb", 13, 0x2E91, 4, false, Bch::Order::kMsbFirst, "1381A10BDA2D8F"},
    {"m13_25AF_t4_lsb", 13, 0x25AF, 4, false, Bch::Order::kLsbFirst, "1000061B19E2E9"},
    {"m14_5803_t4_msb", 14, 0x5803, 4, false, Bch::Order::kMsbFirst, "1B98B3A06375B75"},
    {"m15_8003_t16_lsb", 15, 0x8003, 16, false, Bch::Order::kLsbFirst,
     "1464A5F88435B6FF6EB11FABF673F6AE2F02BF3ECBE322A13B6F3E9EE7741"},
};

class BchVariant : public ::testing::TestWithParam<Variant> {
protected:
    void SetUp() override {
        const Variant& v = GetParam();
        // A fatal failure here keeps GoogleTest from running the test body, so no test encodes
        // with an engine that did not initialise.
        ASSERT_TRUE(bch_.Init(v.m, v.poly, v.t, v.x_plus_1, v.order));
        gen_ = ref::BchGenerator(v.m, v.poly, v.t, v.x_plus_1);
    }

    // Reference parity of the bytes as the engine sees them after the adaptor.
    std::vector<uint8_t> Reference(Bytes msg, uint32_t adapt) const {
        // The bound leaves the last byte of an odd-length message in place: with 521 bytes, byte
        // 520 has no partner.
        if (adapt & Bch::kSwapPairs)
            for (size_t i = 0; i + 1 < msg.size(); i += 2) std::swap(msg[i], msg[i + 1]);
        if (adapt & Bch::kComplement)
            for (auto& b : msg) b = static_cast<uint8_t>(~b);
        // The adaptors work on whole bytes, so they must be applied before the message is spread
        // into bits.
        const auto bits =
            GetParam().order == Bch::Order::kMsbFirst ? ref::BitsMsbFirst(msg) : ref::BitsLsbFirst(msg);
        return ref::BitSerialRemainder(bits, gen_);
    }

    // The remainder is computed once per message; the three packings are different byte layouts of
    // the same coefficients.
    void ExpectAllPackings(const Bytes& msg, uint32_t adapt) const {
        const auto rem = Reference(msg, adapt);
        const struct {
            Bch::Packing packing;
            Bytes expected;
        } forms[] = {
            {Bch::Packing::kHighFirstMsb, ref::PackHighFirstMsb(rem)},
            {Bch::Packing::kHighFirstLsb, ref::PackHighFirstLsb(rem)},
            {Bch::Packing::kLowFirstLsb, ref::PackLowFirstLsb(rem)},
        };
        for (const auto& f : forms) {
            // The buffer starts as 0xA5 and not zero, so unused bits must be cleared by Encode: 52
            // parity bits fill 7 bytes and leave 4 bits that the reference holds at 0.
            Bytes out(f.expected.size() + 2, 0xA5);
            bch_.Encode(msg.data(), msg.size(), adapt, f.packing, out.data());
            EXPECT_EQ(ref::ToHex(Bytes(out.begin(), out.end() - 2)), ref::ToHex(f.expected))
                << "length " << msg.size() << " adapt " << adapt << " packing " << static_cast<int>(f.packing);
            EXPECT_EQ(out[out.size() - 2], 0xA5) << "wrote past the parity";
        }
    }

    Bch bch_;
    ref::Poly gen_;
};

TEST_P(BchVariant, GeneratorIsTheProductOfTheDistinctMinimalPolynomials) {
    const ref::Poly expected = ref::PolyFromHex(GetParam().generator_hex);
    ASSERT_EQ(gen_, expected) << "reference generator differs from the tabled hex";
    ASSERT_EQ(bch_.ParityBits(), static_cast<int>(expected.size()) - 1);
    // Runs three indexes past the leading coefficient, where GeneratorCoef must report false:
    // degree 52 gives 53 coefficients, and 53 to 55 are probed too.
    for (size_t i = 0; i < expected.size() + 3; ++i) {
        EXPECT_EQ(bch_.GeneratorCoef(static_cast<int>(i)), i < expected.size() && expected[i] == 1) << i;
    }
}

TEST_P(BchVariant, MatchesBitSerialDivisionOnRandomMessages) {
    // Lengths 1 and 3 are shorter than the parity itself, 8 and 24 message bits against at least
    // 52 parity bits.
    const size_t lengths[] = {1, 3, 511, 512, 515, 520, 521, 524, 528, 2080};
    uint32_t seed = 1000;
    for (size_t n : lengths) {
        ExpectAllPackings(ref::Random(n, seed++), Bch::kPlain);
    }
}

TEST_P(BchVariant, AdaptorsSwapPairsAndComplement) {
    uint32_t seed = 2000;
    for (size_t n : {size_t{520}, size_t{521}, size_t{524}}) {
        for (uint32_t adapt : {uint32_t{Bch::kSwapPairs}, uint32_t{Bch::kComplement},
                               uint32_t{Bch::kSwapPairs | Bch::kComplement}}) {
            ExpectAllPackings(ref::Random(n, seed++), adapt);
        }
    }
}

TEST_P(BchVariant, EdgeMessages) {
    for (size_t n : {size_t{512}, size_t{2080}}) {
        ExpectAllPackings(ref::Fill(n, 0x00), Bch::kPlain);
        ExpectAllPackings(ref::Fill(n, 0xFF), Bch::kPlain);
        // A single bit at either end of the message shows a wrong bit order or an off-by-one
        // shift. With MSB-first order, 0x01 in the last byte is the x^0 term, so its parity is the
        // generator without its leading term.
        ExpectAllPackings(ref::With(ref::Fill(n, 0), 0, 0x80), Bch::kPlain);
        ExpectAllPackings(ref::With(ref::Fill(n, 0), 0, 0x01), Bch::kPlain);
        ExpectAllPackings(ref::With(ref::Fill(n, 0), n - 1, 0x01), Bch::kPlain);
        ExpectAllPackings(ref::With(ref::Fill(n, 0), n - 1, 0x80), Bch::kPlain);
    }
}

TEST_P(BchVariant, FeedingInPiecesEqualsOneCall) {
    const Bytes msg = ref::Random(528, 77);
    Bytes whole(static_cast<size_t>(bch_.ParityBytes()));
    Bytes pieces(whole.size());
    bch_.Encode(msg.data(), msg.size(), Bch::kPlain, Bch::Packing::kHighFirstMsb, whole.data());
    Bch::State s;
    bch_.Begin(s);
    // Begin must come before the first Feed, and the register in s carries over between calls. The
    // pieces 17 + 500 + 11 make up the 528 bytes, with splits at odd offsets.
    bch_.Feed(s, msg.data(), 17);
    bch_.Feed(s, msg.data() + 17, 500);
    bch_.Feed(s, msg.data() + 517, 11);
    bch_.Pack(s, Bch::Packing::kHighFirstMsb, pieces.data());
    EXPECT_EQ(whole, pieces);
}

INSTANTIATE_TEST_SUITE_P(Codes, BchVariant, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<Variant>& i) { return std::string(i.param.name); });

TEST(BchReference, MinimalPolynomialsOfTheFields) {
    const struct {
        int m;
        uint32_t poly;
        std::vector<uint32_t> minimal;  // of alpha, alpha^3, alpha^5, ...
    } fields[] = {
        {13, 0x201B, {0x201B, 0x26B1, 0x2993, 0x274F, 0x31E1, 0x23A3, 0x3079, 0x22BF}},
        {13, 0x2E91, {0x2E91, 0x3499, 0x3AD5, 0x2AEB}},
        {13, 0x25AF, {0x25AF, 0x3753, 0x3931, 0x2599}},
        {14, 0x5803, {0x5803, 0x6A23, 0x606B, 0x6CC7}},
    };
    for (const auto& f : fields) {
        for (size_t k = 0; k < f.minimal.size(); ++k) {
            // Only odd exponents are listed, since squaring keeps the minimal polynomial: alpha^2
            // shares the one of alpha. Index k = 2 stands for alpha^5.
            const ref::Poly p = ref::MinimalPoly(static_cast<uint32_t>(2 * k + 1), f.m, f.poly);
            uint32_t mask = 0;
            for (size_t i = 0; i < p.size(); ++i) mask |= uint32_t{p[i]} << i;
            EXPECT_EQ(mask, f.minimal[k]) << "field " << std::hex << f.poly << " i " << 2 * k + 1;
        }
    }
}

TEST(BchInit, RefusesParametersThatGiveNoCode) {
    Bch b;
    EXPECT_FALSE(b.Init(13, 0x2001, 4, false, Bch::Order::kMsbFirst));  // x^13 + 1: not primitive
    EXPECT_FALSE(b.Init(13, 0x101B, 4, false, Bch::Order::kMsbFirst));  // degree 12, not 13
    EXPECT_FALSE(b.Init(16, 0x1100B, 4, false, Bch::Order::kMsbFirst));
    EXPECT_FALSE(b.Init(15, 0x8003, 40, false, Bch::Order::kMsbFirst));  // beyond 255 parity bits
    EXPECT_FALSE(b.Ready());
    uint8_t out[4] = {1, 2, 3, 4};
    // Message and output are the same buffer, so an unchanged first byte shows that the call left
    // it alone.
    b.Encode(out, 4, Bch::kPlain, Bch::Packing::kHighFirstMsb, out);
    EXPECT_EQ(out[0], 1);  // an engine that is not ready writes nothing
    // Earlier refusals must not spoil the object. Four distinct cosets of degree 13 give 52 bits,
    // rounded up to 7 bytes.
    EXPECT_TRUE(b.Init(13, 0x201B, 4, false, Bch::Order::kMsbFirst));
    EXPECT_EQ(b.ParityBits(), 52);
    EXPECT_EQ(b.ParityBytes(), 7);
}

// A repeated coset must not enter the generator twice: over GF(2^4) with
// t = 3 the cosets of 1, 3 and 5 give degree 4 + 4 + 2 = 10.
TEST(BchInit, RepeatedMinimalPolynomialsEnterOnce) {
    Bch b;
    ASSERT_TRUE(b.Init(4, 0x13, 3, false, Bch::Order::kMsbFirst));
    EXPECT_EQ(b.ParityBits(), 10);
    // Initialises an engine that is already ready, so the new code must replace the old. Exponents
    // 1, 3, 5 and 7 contribute 4 + 4 + 2 + 4 = 14.
    ASSERT_TRUE(b.Init(4, 0x13, 6, false, Bch::Order::kMsbFirst));  // 9 and 11 repeat cosets of 3 and 7
    EXPECT_EQ(b.ParityBits(), 14);
}

}  // namespace
