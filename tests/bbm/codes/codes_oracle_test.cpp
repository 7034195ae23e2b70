// The engines against outside implementations: zlib's crc32, Boost.CRC and
// libfec's Reed-Solomon encoder, on random data from fixed seeds.
#include <gtest/gtest.h>
#include <zlib.h>

#include <boost/crc.hpp>
#include <cstring>
#include <memory>

extern "C" {
#include <fec.h>
}

#include "bbm/codes/Crc.h"
#include "bbm/codes/Rs.h"
#include "bbm/schemes/partition/RsSector_code.h"
#include "tests/bbm/codes/code_reference.h"

namespace {

using ref::Bytes;

// Compares the Crc and Rs engines with independent libraries on data that fixed seeds make
// repeatable. For the CRCs, each oracle first has to reproduce a known value for the nine digits
// in kCheck, which proves its parameters before random messages are compared. For Reed-Solomon, a
// libfec codec is set up with the same field, roots and shortening, and FecParity supplies the
// expected symbols. The sector test also covers the conversion from bytes to 9-bit symbols, which
// SectorSymbols repeats on its own.
const Bytes kCheck = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

uint32_t Zlib(const Bytes& d) {
    return static_cast<uint32_t>(crc32(0L, d.data(), static_cast<uInt>(d.size())));
}

TEST(CrcOracle, Crc32AgainstZlib) {
    ASSERT_EQ(Zlib(kCheck), 0xCBF43926u);
    const Crc standard(Crc::kCrc32);
    const Crc ubi(Crc::kCrc32NoFinal);
    std::mt19937 lengths(4242);
    for (uint32_t seed = 0; seed < 250; ++seed) {
        // Lengths run from 0 to 700, so the empty message can occur as well.
        const Bytes d = ref::Random(lengths() % 701, seed);
        ASSERT_EQ(standard.Compute(d.data(), d.size()), Zlib(d)) << d.size();
        // Leaving out the final inversion is the same as undoing it on zlib's result: 0xCBF43926 ^
        // 0xFFFFFFFF = 0x340BC6D9, the value tabled for kCrc32NoFinal.
        ASSERT_EQ(ubi.Compute(d.data(), d.size()), Zlib(d) ^ 0xFFFFFFFFu) << d.size();
    }
    for (uint8_t fill : {uint8_t{0}, uint8_t{0xFF}}) {
        const Bytes d(4096, fill);
        EXPECT_EQ(standard.Compute(d.data(), d.size()), Zlib(d));
    }
}

// Boost carries the CRC parameters in its type, so each set needs its own instantiation. The two
// descriptions are written separately, and check must match before they are compared on random
// data.
template <typename Boost>
void CompareWithBoost(const Crc::Params& params, uint32_t check) {
    Boost b;
    b.process_bytes(kCheck.data(), kCheck.size());
    ASSERT_EQ(static_cast<uint32_t>(b.checksum()), check) << "oracle parameters";
    const Crc crc(params);
    std::mt19937 lengths(99);
    for (uint32_t seed = 0; seed < 250; ++seed) {
        const Bytes d = ref::Random(lengths() % 701, seed + 1000);
        // A new object per message, because process_bytes continues from the remainder of earlier
        // calls.
        Boost o;
        o.process_bytes(d.data(), d.size());
        ASSERT_EQ(crc.Compute(d.data(), d.size()), static_cast<uint32_t>(o.checksum())) << d.size();
    }
}

TEST(CrcOracle, ParameterSetsAgainstBoost) {
    // The Boost arguments are width, polynomial, initial remainder, final XOR, reflected input and
    // reflected remainder.
    CompareWithBoost<boost::crc_optimal<16, 0x8005, 0x4F4E, 0, false, false>>(Crc::kCrc16Btss, 0x2771);
    CompareWithBoost<boost::crc_optimal<16, 0x1021, 0xFFFF, 0, true, true>>(Crc::kCrc16Mcrf4xx, 0x6F91);
    CompareWithBoost<boost::crc_optimal<32, 0x04C11DB7, 0xFFFFFFFF, 0xFFFFFFFF, false, false>>(Crc::kCrc32Bzip2,
                                                                                               0xFC891918u);
    CompareWithBoost<boost::crc_optimal<32, 0x04C11DB7, 0xFFFFFFFF, 0, true, true>>(Crc::kCrc32NoFinal, 0x340BC6D9u);
    CompareWithBoost<boost::crc_optimal<32, 0x00011021, 0x80000000, 0, true, true>>(Crc::kCrc32Hcc, 0x04FC6C0Au);
}

// A unique_ptr to void cannot use delete, and the codec must go back to libfec. The deleter also
// runs when an ASSERT leaves the test early.
struct FecDeleter {
    void operator()(void* rs) const { free_rs_int(rs); }
};
using FecRs = std::unique_ptr<void, FecDeleter>;

// No data length is passed: the codec reads the number of symbols fixed when it was created, so
// data must hold exactly that many.
std::vector<unsigned> FecParity(void* rs, std::vector<unsigned> data, int nroots) {
    std::vector<unsigned> parity(static_cast<size_t>(nroots));
    encode_rs_int(rs, data.data(), parity.data());
    return parity;
}

// The 462 symbols of a sector: complemented bytes 0..518, 9 bits each, LSB first.
std::vector<unsigned> SectorSymbols(const Bytes& sector) {
    std::vector<unsigned> s;
    uint32_t acc = 0;
    int bits = 0;
    for (int j = 0; j < 519; ++j) {
        acc |= uint32_t{static_cast<uint8_t>(~sector[j])} << bits;
        bits += 8;
        // At most one symbol is ready per byte. After bytes 0 and 1 there are 16 bits, so one
        // symbol leaves and 7 bits stay for the next.
        if (bits >= 9) {
            s.push_back(acc & 0x1FF);
            acc >>= 9;
            bits -= 9;
        }
    }
    // 519 bytes are 4152 bits = 461 * 9 + 3, so the last symbol holds 3 data bits below six zeros.
    s.push_back(acc);
    return s;
}

TEST(RsOracle, SectorCodeAgainstLibfec) {
    // The shortening must match the sector: 511 symbols minus 8 parity minus 41 padding leaves
    // 462.
    FecRs rs(init_rs_int(9, 0x211, 1, 1, 8, 41));
    ASSERT_NE(rs, nullptr);
    std::vector<Bytes> sectors;
    for (uint32_t seed = 0; seed < 50; ++seed) sectors.push_back(ref::Random(528, seed + 77));
    Bytes bbt0(528, 0xFF);
    const uint8_t tag[7] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF};
    // Offsets 512 to 518 are the last seven bytes the code covers, so this changes only the tail
    // of an otherwise 0xFF sector.
    std::memcpy(bbt0.data() + 512, tag, 7);
    sectors.push_back(bbt0);
    sectors.push_back(Bytes(528, 0));
    sectors.push_back(Bytes(528, 0xFF));
    for (const Bytes& s : sectors) {
        const auto symbols = SectorSymbols(s);
        ASSERT_EQ(symbols.size(), 462u);
        const auto expected = FecParity(rs.get(), symbols, 8);
        uint16_t r[8];
        Rs9SectorSymbols(s.data(), r);
        for (int i = 0; i < 8; ++i) ASSERT_EQ(r[i], expected[i]) << i;
    }
}

TEST(RsOracle, Gf10CodesAgainstLibfec) {
    const struct {
        int fcr, nroots, pad;
        // Data symbols are 1023 - nroots - pad: 1023 - 8 - 503 = 512 and 1023 - 6 - 497 = 520.
        size_t symbols;
    } codes[] = {{1, 8, 503, 512}, {0, 6, 497, 520}};
    for (const auto& c : codes) {
        FecRs fec(init_rs_int(10, 0x409, c.fcr, 1, c.nroots, c.pad));
        ASSERT_NE(fec, nullptr);
        Rs rs;
        ASSERT_TRUE(rs.Init(10, 0x409, c.fcr, c.nroots));
        std::mt19937 gen(static_cast<uint32_t>(c.symbols));
        for (int rep = 0; rep < 52; ++rep) {
            std::vector<unsigned> data(c.symbols);
            std::vector<uint16_t> data16(c.symbols);
            for (size_t i = 0; i < c.symbols; ++i) {
                // Round 0 uses all-ones symbols, round 1 all zeros and the other 50 random 10-bit
                // values. The same values go into both vectors because the two encoders take
                // different integer widths.
                data[i] = rep == 0 ? 0x3FF : rep == 1 ? 0 : gen() & 0x3FF;
                data16[i] = static_cast<uint16_t>(data[i]);
            }
            const auto expected = FecParity(fec.get(), data, c.nroots);
            std::vector<uint16_t> parity(static_cast<size_t>(c.nroots));
            rs.Encode(data16.data(), data16.size(), parity.data());
            for (int i = 0; i < c.nroots; ++i) ASSERT_EQ(parity[i], expected[i]) << "fcr " << c.fcr << " i " << i;
        }
    }
}

}  // namespace
