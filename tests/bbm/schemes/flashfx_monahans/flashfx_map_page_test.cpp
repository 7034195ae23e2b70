// The FlashFX map page's shared pieces: the parity bit of its count fields,
// the block-size code and the complemented sector code with its 4.1 form,
// against worked values and a bit-by-bit reference written from the code's
// definition.
#include <gtest/gtest.h>

#include "bbm/schemes/flashfx_monahans/FlashFxMapPage.h"
#include "tests/bbm/schemes/flashfx_monahans/FlashFxTestUtil.h"

namespace {

using bbmtest::Raised;
using ffxtest::Bytes;

// Straight from the definition: one bit at a time.
uint32_t ReferenceDcl(const Bytes& d) {
    // x and y collect the parity of the set bits whose byte index has bit k set or clear, cp the
    // parity under six column masks, and p the parity of the whole sector.
    uint32_t x = 0, y = 0, cp = 0, p = 0;
    const uint8_t masks[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
    for (size_t i = 0; i < d.size(); ++i) {
        for (int b = 0; b < 8; ++b) {
            // Clear bits add nothing to a parity, so an all-zero sector leaves every sum at 0.
            if (((d[i] >> b) & 1) == 0) continue;
            p ^= 1;
            for (int k = 0; k < 9; ++k) {
                // A set bit flips exactly one of x and y at each k. A single set bit therefore
                // gives complementary halves, while two set bits in the same byte cancel in both.
                if ((i >> k) & 1) x ^= 1u << k; else y ^= 1u << k;
            }
            for (int c = 0; c < 6; ++c) {
                if ((masks[c] >> b) & 1) cp ^= 1u << c;
            }
        }
    }
    // Column parities take bits 0 to 5; above them each index bit k has a pair, y at 6 + 2k and x
    // at 7 + 2k, which ends at bit 23. Only these 24 bits are complemented.
    uint32_t r = cp;
    for (int k = 0; k < 9; ++k) r |= ((y >> k) & 1u) << (6 + 2 * k) | ((x >> k) & 1u) << (7 + 2 * k);
    r = ~r & 0xFFFFFFu;
    // The top byte carries the overall parity four times, each beside a fixed 1: 0xFF when the
    // number of set bits is even, 0xAA when it is odd.
    const uint32_t np = p ^ 1;
    for (int j = 0; j < 4; ++j) r |= (1u << (31 - 2 * j)) | (np << (30 - 2 * j));
    return r;
}

// A sector with one set bit has odd overall parity and shows directly which positions of the word
// its byte index and bit number reach.
Bytes OneBit(uint32_t byte, int bit) {
    Bytes d(512, 0);
    d[byte] = static_cast<uint8_t>(1u << bit);
    return d;
}

TEST(FlashFxCode, WorkedValuesOfTheWordAndThe41Form) {
    struct Case {
        const char* name;
        Bytes data;
        uint32_t word;
        const char* form41;
    };
    // Bit 0 of byte 0 sets every y bit and columns 0, 2 and 4, giving 0x555555; complemented that
    // is 0xAAAAAA, with 0xAA on top for odd parity. Bit 7 of byte 511 sets the opposite half and
    // ends in 0x555555. Sectors of all 00 and all FF have even parity throughout, so both read as
    // all ones.
    const std::vector<Case> cases = {
        {"all 00", Bytes(512, 0x00), 0xFFFFFFFFu, "FF FF FF"},
        {"all FF", Bytes(512, 0xFF), 0xFFFFFFFFu, "FF FF FF"},
        {"bit 0 of byte 0", OneBit(0, 0), 0xAAAAAAAAu, "AA AA AB"},
        {"bit 7 of byte 511", OneBit(511, 7), 0xAA555555u, "55 55 57"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bbm::DclEccGenerate(c.data.data(), 512), c.word);
        uint8_t out[3];
        bbm::FlashFx41SectorCode(c.data.data(), out);
        EXPECT_EQ(ref::ToHex(out, 3), c.form41);
    }
}

TEST(FlashFxCode, MatchesTheBitByBitReferenceOnRandomSectors) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        const Bytes d = ref::Random(512, seed);
        ASSERT_EQ(bbm::DclEccGenerate(d.data(), 512), ReferenceDcl(d)) << seed;
    }
    // Counts other than whole 8-byte words take the byte-at-a-time path.
    const Bytes odd = ref::Random(300, 9);
    EXPECT_EQ(bbm::DclEccGenerate(odd.data(), 300), ReferenceDcl(odd));
}

// InsertParityBit changes the value in place so that the count of ones, parity bit included, is
// odd or even as asked. Whatever stood in the parity position before does not count, so a second
// call leaves the value unchanged.
TEST(FlashFxParity, FieldValuesAndBitPositions) {
    auto h = ffxtest::Make(76);
    BadBlockMgr& s = h->Build();
    struct Case32 {
        uint32_t in;
        int odd;
        int bit;
        uint32_t out;
    };
    const std::vector<Case32> wide = {
        {1000, 1, 31, 0x800003E8u},        // six ones: the bit is set
        {0x800003E8u, 1, 31, 0x800003E8u},  // already right
        {0x000003E9u, 1, 31, 0x000003E9u},  // seven ones: clear
        {0x800003E9u, 1, 31, 0x000003E9u},  // a wrong bit is cleared
        {0, 1, 0, 1},
        {0, 0, 0, 0},                        // even parity wants no bit
        {0x7, 0, 31, 0x80000007u},
        {0x11, 1, 15, 0x8011},               // the block-size field of this device
        {0x4000, 1, 15, 0x4000},             // 16384: one one, bit clear
    };
    for (const Case32& c : wide) {
        uint32_t v = c.in;
        bbm::InsertParityBit(s, v, c.odd, c.bit);
        EXPECT_EQ(v, c.out) << std::hex << c.in << " bit " << std::dec << c.bit;
    }
    // The 16-bit overload: 0x18 has two ones, so bit 15 is set to make three.
    uint16_t v16 = 0x18;
    bbm::InsertParityBit(s, v16, 1, 15);
    EXPECT_EQ(v16, 0x8018);
    // With the parity at bit 0, bit 15 is ordinary data. It is the single one, the count is odd
    // already, and bit 0 stays clear.
    v16 = 0x8000;
    bbm::InsertParityBit(s, v16, 1, 0);
    EXPECT_EQ(v16, 0x8000);

    struct Bad {
        bool wide;
        int bit;
    };
    // These are the first positions outside each width; 15 and 31, the last ones inside, are used
    // as valid positions above.
    for (const Bad& b : std::vector<Bad>{{false, 16}, {false, -1}, {true, 32}, {true, -1}}) {
        const auto e = Raised([&] {
            uint32_t w = 0;
            uint16_t n = 0;
            // The type of the variable selects the overload, so the same position 16 would be
            // valid for w but is refused for n.
            if (b.wide) bbm::InsertParityBit(s, w, 1, b.bit); else bbm::InsertParityBit(s, n, 1, b.bit);
        });
        ASSERT_TRUE(e.has_value()) << b.bit;
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, "parity bit location invalid");
        EXPECT_EQ(e->file, "..\\BBMgr_Datalight_v3");
    }
}

// The listed powers of two from 32768 to 2097152 give their exponent; 16384, 4194304 and 98304,
// which is no power of two, come back as they are. A page holds (size - 32) / 4 entries, such as
// 2016 / 4 = 504 for 2048 bytes, while the page field stays at 2048 for a 4096-byte page.
TEST(FlashFxMapPage, SizeCodePageFieldAndEntries) {
    const std::vector<std::pair<uint32_t, uint32_t>> sizes = {
        {16384, 16384}, {32768, 15}, {131072, 17}, {2097152, 21}, {4194304, 4194304}, {98304, 98304}};
    for (const auto& c : sizes) EXPECT_EQ(bbm::FlashFxMapPage::SizeCode(c.first), c.second) << c.first;
    EXPECT_EQ(bbm::FlashFxMapPage::PageField(512), 512u);
    EXPECT_EQ(bbm::FlashFxMapPage::PageField(2048), 2048u);
    EXPECT_EQ(bbm::FlashFxMapPage::PageField(4096), 2048u);
    EXPECT_EQ(bbm::FlashFxMapPage::Entries(512), 120u);
    EXPECT_EQ(bbm::FlashFxMapPage::Entries(2048), 504u);
    EXPECT_EQ(bbm::FlashFxMapPage::Entries(4096), 1016u);
}

TEST(FlashFxMapPage, WriteComposesTheTargetsPageOnBothWidths) {
    // The fields are plain numbers without parity bits. Write has to add them, since the expected
    // header carries them.
    const bbm::FlashFxFields f = {1000, 17, 2048, 24};
    uint32_t map[504];
    for (uint32_t& e : map) e = bbm::kFfxFree;
    map[0] = bbm::kFfxMapBlock;
    map[7] = bbm::kFfxReplaces | 3;
    for (bool x16 : {false, true}) {
        SCOPED_TRACE(x16 ? "16-bit" : "8-bit");
        auto h = ffxtest::Make(76, "", montest::Device(x16));
        BadBlockMgr& s = h->Build();
        for (int copy = 0; copy < 2; ++copy) {
            // The buffer starts at 0x00, not 0xFF, so a byte that Write fails to fill, in the
            // spare too, shows up as a mismatch.
            Bytes page(2112, 0x00);
            bbm::FlashFxMapPage::Write(s, page.data(), f, map, 504, copy);
            const Bytes want = ffxtest::MapPage(ffxtest::ThisDeviceHeader(copy), 2112, 2048,
                                                {{0, 0x7FFFFFFFu}, {7, 0x80000003u}});
            // On a 16-bit device the buffer holds the page with its bytes exchanged; exchanging it
            // back lets both widths be compared with the same target page.
            EXPECT_EQ(ref::ToHex(x16 ? montest::Exchanged(page) : page), ref::ToHex(want)) << copy;
        }
    }
}

}  // namespace
