// The ICERA checksum and chunk codes: the worked values, the codes against
// the tests' own bit-by-bit forms, and the chained coding of a whole page.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bbm/schemes/mtk_icera/icera_codes.h"
#include "tests/bbm/codes/code_reference.h"

namespace {

using bbm::icera::ChunkCode;
using bbm::icera::IceraChunkCoder;
using ref::Bytes;
using ref::ToHex;

// Thirteen zero groups follow the one given, so the checksum shows the weights of a single group:
// 0x01, 0x00, 0x02, 0x00 makes 0x02 | 0x01 << 8 = 0x0102, and the complement of that is wanted.
Bytes Group(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    Bytes b(56, 0);
    b[0] = b0;
    b[1] = b1;
    b[2] = b2;
    b[3] = b3;
    return b;
}

struct SumRow {
    const char* what;
    Bytes data;
    uint32_t want;
};

TEST(IceraChecksum, WorkedValues) {
    const SumRow rows[] = {
        {"zeros", Bytes(56, 0x00), 0xFFFFFFFFu},
        {"ones", Bytes(56, 0xFF), 0xFFFF0000u},
        // b2 | b0 << 8 | b1 << 16 = 0x0001FFFF: folds with OR to 0xFFFF (adding would give 1).
        {"or fold", Group(0xFF, 0x01, 0xFF, 0x00), 0xFFFF0000u},
        {"fourth byte unused", Group(0x00, 0x00, 0x00, 0xFF), 0xFFFFFFFFu},
        {"byte weights", Group(0x01, 0x00, 0x02, 0x00), ~0x0102u},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(bbm::icera::CalculateChecksumI4(r.data.data(), static_cast<int>(r.data.size())), r.want) << r.what;
    }
    // A trailing partial group takes no part.
    Bytes tail(59, 0x00);
    // 59 bytes are fourteen groups and three bytes over. Byte 57 would be the second byte of a
    // fifteenth group; counting it would fold 0xFF into the result and give 0xFFFFFF00.
    tail[57] = 0xFF;
    EXPECT_EQ(bbm::icera::CalculateChecksumI4(tail.data(), 59), 0xFFFFFFFFu);
}

// ---- 16-bit code, from its definition ----

uint32_t Ecc16Reference(const Bytes& d) {
    // r is the XOR of the indices of all bytes with an odd number of ones, c the XOR of the bytes
    // themselves. An index below 528 needs 10 bits, so the code reaches bit 13 at most.
    uint32_t r = 0;
    uint8_t c = 0;
    for (size_t i = 0; i < d.size(); ++i) {
        int ones = 0;
        for (int b = 0; b < 8; ++b) ones += (d[i] >> b) & 1;
        if (ones % 2 != 0) r ^= static_cast<uint32_t>(i);
        c = static_cast<uint8_t>(c ^ d[i]);
    }
    auto k = [c](int i) { return (c >> i) & 1u; };
    // Each single bit of c gets its own nonzero nibble: bits 0 to 7 map to D, 7, C, A, 6, 9, 5 and
    // 3. One flipped data bit thus alters the code even in byte 0, whose index adds nothing to r.
    const uint32_t b0 = k(0) ^ k(1) ^ k(5) ^ k(6) ^ k(7);
    const uint32_t b1 = k(1) ^ k(3) ^ k(4) ^ k(7);
    const uint32_t b2 = k(0) ^ k(1) ^ k(2) ^ k(4) ^ k(6);
    const uint32_t b3 = k(0) ^ k(2) ^ k(3) ^ k(5);
    return b0 | b1 << 1 | b2 << 2 | b3 << 3 | r << 4;
}

TEST(IceraEcc16, WorkedValues) {
    const struct {
        const char* what;
        Bytes data;
        uint32_t want;
    } rows[] = {
        {"zeros", Bytes(528, 0x00), 0},
        {"ones", Bytes(528, 0xFF), 0},
        {"bit 0 of byte 0", ref::With(Bytes(528, 0), 0, 0x01), 0x000D},
        {"bit 7 of byte 527", ref::With(Bytes(528, 0), 527, 0x80), 0x20F3},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(bbm::icera::mphalnand_ECCCalculate(r.data.data(), 528), r.want) << r.what;
    }
}

TEST(IceraEcc16, MatchesDefinitionOnRandomChunks) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        const Bytes d = ref::Random(528, seed);
        EXPECT_EQ(bbm::icera::mphalnand_ECCCalculate(d.data(), 528), Ecc16Reference(d)) << seed;
    }
}

// ---- 52-bit BCH, by plain polynomial division ----

constexpr uint64_t kGenerator = 0x1000061B19E2E9ull;

// Message bits byte 0 bit 0 first, the first bit the highest power; the
// remainder of m(x) x^52 mod g, emitted highest power first from bit 0.
Bytes Bch4Reference(const uint8_t* m, size_t n) {
    const uint64_t mask = (uint64_t{1} << 52) - 1;
    uint64_t r = 0;
    for (size_t i = 0; i < n; ++i) {
        for (int b = 0; b < 8; ++b) {
            // Feeding the message bit in at the top of the register multiplies by x^52 on the way,
            // so no 52 zero bits have to follow the message.
            const uint64_t fb = ((m[i] >> b) & 1u) ^ ((r >> 51) & 1u);
            r = (r << 1) & mask;
            if (fb != 0) r ^= kGenerator & mask;
        }
    }
    Bytes out(8, 0);
    for (int k = 0; k < 52; ++k) {
        // Bit 51 of r lands in bit 0 of byte 0, and bit 0 of r in bit 3 of byte 6. The high half
        // of byte 6 and all of byte 7 stay zero.
        if ((r >> (51 - k)) & 1u) out[k / 8] = static_cast<uint8_t>(out[k / 8] | (1u << (k % 8)));
    }
    return out;
}

Bytes Parity(const Bytes& m) {
    // The 0xAA filling makes a byte among 0 to 6 that is not stored, or only ORed into, show as a
    // mismatch. Byte 7 is cleared afterwards because the 52 bits end in byte 6, so its content is
    // not compared.
    Bytes out(8, 0xAA);
    bbm::icera::CalculateParity(m.data(), static_cast<uint32_t>(m.size()), out.data());
    out[7] = 0;
    return out;
}

TEST(IceraBch4, Generator) { EXPECT_EQ(bbm::icera::Bch4Generator(), kGenerator); }

// A lone 1 in the last message bit leaves the low 52 bits of the generator, 0x000061B19E2E9, which
// highest power first read 00 00 86 8D 79 74 09. The first bit stands for x^4223 in 528 bytes but
// x^4159 in 520, hence two codes for the same byte.
TEST(IceraBch4, WorkedValues) {
    const struct {
        const char* what;
        Bytes msg;
        const char* want;
    } rows[] = {
        {"528 zeros", Bytes(528, 0), "00 00 00 00 00 00 00 00"},
        {"528 bit 0 of byte 0", ref::With(Bytes(528, 0), 0, 0x01), "08 20 D4 B9 FA 70 06 00"},
        {"528 bit 7 of byte 527", ref::With(Bytes(528, 0), 527, 0x80), "00 00 86 8D 79 74 09 00"},
        {"528 ones", Bytes(528, 0xFF), "F8 1F 48 9E F8 77 0C 00"},
        {"520 zeros", Bytes(520, 0), "00 00 00 00 00 00 00 00"},
        {"520 byte 0 = 1", ref::With(Bytes(520, 0), 0, 0x01), "DE 20 47 36 1E D4 0F 00"},
        {"520 ones", Bytes(520, 0xFF), "B5 1F 3D 12 0A 4C 05 00"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(ToHex(Parity(r.msg)), r.want) << r.what;
        EXPECT_EQ(ToHex(Bch4Reference(r.msg.data(), r.msg.size())), r.want) << r.what << " (reference)";
    }
}

TEST(IceraBch4, MatchesDivisionOnRandomChunks) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        const Bytes d = ref::Random(seed % 2 ? 528 : 520, seed);
        EXPECT_EQ(ToHex(Parity(d)), ToHex(Bch4Reference(d.data(), d.size()))) << seed;
    }
}

// ---- chained chunks of a 2048 + 64 page ----

constexpr uint32_t kMain = 2048;
constexpr uint32_t kPage = 2112;

// Chunk by chunk in order, each field zero while its chunk is coded.
Bytes CodePageReference(Bytes page, ChunkCode code) {
    // The 528-byte chunks run straight through the page, so chunk 3 starts at byte 1584 and takes
    // in the last 464 main bytes and the spare with the fields of chunks 0 to 2. Those must be
    // stored before chunk 3 is coded; another order gives another code.
    for (uint32_t j = 0; j < 4; ++j) {
        const size_t at = kMain + 8 + 16 * j;
        const size_t width = code == ChunkCode::Ecc16 ? 2 : 8;
        for (size_t i = 0; i < width; ++i) page[at + i] = 0;
        if (code == ChunkCode::Ecc16) {
            const uint32_t v = Ecc16Reference(Bytes(page.begin() + 528 * j, page.begin() + 528 * j + 528));
            page[at] = static_cast<uint8_t>(v);
            page[at + 1] = static_cast<uint8_t>(v >> 8);
        } else {
            // With 520 bytes chunk 3 ends at byte 2103, right before its own field at 2104, so the
            // code does not cover itself.
            const Bytes p = Bch4Reference(page.data() + 528 * j, j == 3 ? 520 : 528);
            for (size_t i = 0; i < 8; ++i) page[at + i] = p[i];
        }
    }
    return page;
}

class IceraChunks : public ::testing::TestWithParam<ChunkCode> {};

TEST_P(IceraChunks, PageMatchesChainedReference) {
    const IceraChunkCoder coder{GetParam()};
    ASSERT_TRUE(coder.Fits(kMain, kPage));
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        Bytes page = ref::Random(kPage, seed * 7);
        const Bytes want = CodePageReference(page, GetParam());
        coder.Code(page.data(), kMain, kPage);
        EXPECT_EQ(ToHex(page), ToHex(want)) << seed;
    }
}

TEST_P(IceraChunks, EveryFlippedBitFailsItsChunk) {
    const IceraChunkCoder coder{GetParam()};
    Bytes coded = ref::Random(kPage, 99);
    coder.Code(coded.data(), kMain, kPage);
    {
        Bytes same = coded;
        EXPECT_EQ(coder.FirstMismatch(same.data(), kMain, kPage), -1);
        EXPECT_EQ(same, coded);
    }
    const bool bch = GetParam() == ChunkCode::Bch4;
    for (uint32_t bit = 0; bit < kPage * 8; ++bit) {
        const uint32_t byte = bit / 8;
        Bytes bad = coded;
        bad[byte] = static_cast<uint8_t>(bad[byte] ^ (1u << (bit % 8)));
        int want = static_cast<int>(byte / 528);
        // A stored field that no longer matches shows at its own chunk.
        for (int j = 0; j < 4; ++j) {
            // All fields lie within the last 528 bytes, but damage to field j is reported for
            // chunk j. Byte 2072 gives 2072 / 528 = 3, yet it belongs to field 1, so 1 is
            // expected. Field bits that the code leaves zero count as well.
            const uint32_t at = kMain + 8 + 16 * j;
            if (byte >= at && byte < at + (bch ? 8 : 2)) want = std::min(want, j);
        }
        ASSERT_EQ(coder.FirstMismatch(bad.data(), kMain, kPage), want) << "bit " << bit;
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, IceraChunks, ::testing::Values(ChunkCode::Ecc16, ChunkCode::Bch4),
                         [](const ::testing::TestParamInfo<ChunkCode>& i) {
                             return std::string(i.param == ChunkCode::Ecc16 ? "Ecc16" : "Bch4");
                         });

TEST(IceraChunks, FitsRefusesPagesWithoutRoom) {
    // Fields sit at 8 + 16 j in the spare, one per 512 main bytes. 4096 main bytes need eight, the
    // last at 120: beyond 64 spare bytes, while 128 just hold it. In 512 + 8 the spare ends where
    // the first field would start.
    const struct {
        ChunkCode code;
        uint32_t main, page;
        bool fits;
    } rows[] = {
        {ChunkCode::Ecc16, 2048, 2112, true},  {ChunkCode::Bch4, 2048, 2112, true},
        {ChunkCode::Ecc16, 512, 528, true},    {ChunkCode::Bch4, 512, 528, true},
        {ChunkCode::Ecc16, 512, 520, false},   {ChunkCode::Bch4, 4096, 4160, false},
        {ChunkCode::Ecc16, 4096, 4160, false}, {ChunkCode::Bch4, 4096, 4224, true},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(IceraChunkCoder{r.code}.Fits(r.main, r.page), r.fits) << r.main << "+" << r.page - r.main;
    }
}

}  // namespace
