#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bbm/schemes/partition/MixedStyleMap.h"

namespace {

using Bytes = std::vector<uint8_t>;
using mixed_style::MapGeometry;

Bytes Parity(const Bytes& unit) {
    Bytes out(mixed_style::kParityBytes);
    mixed_style::RsParity(unit.data(), out.data());
    return out;
}

Bytes Slice(const Bytes& b, size_t at, size_t n) { return Bytes(b.begin() + at, b.begin() + at + n); }

TEST(MixedStyleRs, ParityOfKnownUnits) {
    Bytes abc(512, 0);
    abc[0] = 'a';
    abc[1] = 'b';
    abc[2] = 'c';
    Bytes bad5(512, 0xFF);
    bad5[1] = 0xF3;
    Bytes first(512, 0), last(512, 0);
    first[0] = 1;
    last[511] = 1;
    const struct {
        const char* name;
        Bytes unit;
        Bytes parity;
    } cases[] = {
        {"blank", Bytes(512, 0xFF), {0x3F, 0x27, 0x56, 0xF5, 0x29, 0xD8, 0x61, 0xD9, 0x9D, 0x14}},
        {"zero", Bytes(512, 0), Bytes(10, 0)},
        {"abc", abc, {0x1B, 0x4E, 0x24, 0x77, 0x26, 0xC6, 0xFD, 0x43, 0x0D, 0x7D}},
        {"bad 5", bad5, {0x5B, 0x02, 0x1C, 0x80, 0x15, 0xC9, 0x49, 0xBE, 0xE9, 0x63}},
        {"first symbol", first, {0x5C, 0x5C, 0xD9, 0x72, 0xC7, 0x93, 0x07, 0xA1, 0xBD, 0x73}},
        {"last symbol", last, {0x44, 0x2F, 0xA9, 0x03, 0xE8, 0x97, 0x0E, 0x35, 0x83, 0x7F}},
    };
    for (const auto& c : cases) EXPECT_EQ(Parity(c.unit), c.parity) << c.name;
}

TEST(MixedStyleRs, SymbolsBeforePacking) {
    const Bytes blank(512, 0xFF);
    uint16_t r[8];
    mixed_style::RsSymbols(blank.data(), r);
    const uint16_t expected[8] = {0x33F, 0x189, 0x355, 0x0A7, 0x1D8, 0x258, 0x1DD, 0x052};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(r[i], expected[i]) << i;
}

TEST(BinaryGaloisFieldTest, Operations) {
    const BinaryGaloisField f;
    const struct {
        uint32_t a, b, product;
    } products[] = {{0, 0x155, 0}, {1, 0x3FF, 0x3FF}, {2, 0x200, 0x009}, {0x200, 0x200, 0x112}, {3, 3, 5}};
    for (const auto& p : products) {
        EXPECT_EQ(f.Multiply(p.a, p.b), p.product) << p.a << "*" << p.b;
        EXPECT_EQ(f.Multiply(p.b, p.a), p.product) << p.b << "*" << p.a;
    }
    const struct {
        uint32_t i, alpha;
    } powers[] = {{0, 1}, {1, 2}, {9, 0x200}, {10, 0x009}, {1023, 1}, {1024, 2}};
    for (const auto& p : powers) EXPECT_EQ(f.AlphaFromIndex(p.i), p.alpha) << p.i;
    const struct {
        int32_t v;
        int order;
    } orders[] = {{0, -1}, {1, 0}, {2, 1}, {0x3FF, 9}, {0x409, 10}, {0x7FFFFFFF, 30}, {-1, 31}, {-1024, 31}};
    for (const auto& o : orders) EXPECT_EQ(BinaryGaloisField::Order(o.v), o.order) << o.v;
    EXPECT_EQ(f.Polynomial(), 0x409u);
    EXPECT_EQ(f.Size(), 1024u);
}

TEST(BinaryGaloisFieldTest, CopiesBuildTheMapGenerator) {
    const BinaryGaloisField original;
    const BinaryGaloisField f(original);
    // (x + alpha)(x + alpha^2)...(x + alpha^8), lowest coefficient first.
    std::vector<uint32_t> g = {1};
    for (uint32_t root = 1; root <= 8; ++root) {
        std::vector<uint32_t> next(g.size() + 1, 0);
        for (size_t i = 0; i < g.size(); ++i) {
            next[i + 1] ^= g[i];
            next[i] ^= f.Multiply(g[i], f.AlphaFromIndex(root));
        }
        g = next;
    }
    EXPECT_EQ(g, (std::vector<uint32_t>{836, 587, 58, 928, 663, 323, 51, 510, 1}));
}

// A 1024-block device with 2112-byte pages: one map page per table block.
const MapGeometry kSmall{2048, 4, 1024};

Bytes ImagePage() {
    Bytes page(2112);
    for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 7 + 3);
    return page;
}

TEST(MixedStyleMapPage, BuildsUnitsOfTheBlankMap) {
    const Bytes image = ImagePage();
    Bytes page = image;
    ASSERT_TRUE(mixed_style::BuildMapPage(page.data(), kSmall, 0, 1023, nullptr, 0));
    const Bytes blank_parity = {0x3F, 0x27, 0x56, 0xF5, 0x29, 0xD8, 0x61, 0xD9, 0x9D, 0x14};
    for (uint32_t j = 0; j < 4; ++j) {
        const size_t u = 528u * j;
        EXPECT_EQ(Slice(page, u, 512), Bytes(512, 0xFF)) << j;
        EXPECT_EQ(Slice(page, u + 518, 10), blank_parity) << j;
        EXPECT_EQ(page[u + 512], j == 1 ? 0x01 : image[u + 512]) << j;
        EXPECT_EQ(page[u + 513], image[u + 513]) << j;
        if (j > 0) {
            EXPECT_EQ(Slice(page, u + 514, 4), Slice(image, u + 514, 4)) << j;
        }
    }
    EXPECT_EQ(Slice(page, 514, 4), (Bytes{'B', 'b', 't', '0'}));
}

TEST(MixedStyleMapPage, SignatureFollowsTheTableBlock) {
    const struct {
        uint32_t block;
        Bytes signature;
    } cases[] = {{1023, {'B', 'b', 't', '0'}}, {1022, {'1', 't', 'b', 'B'}}, {0, {'1', 't', 'b', 'B'}}};
    for (const auto& c : cases) {
        Bytes page = ImagePage();
        ASSERT_TRUE(mixed_style::BuildMapPage(page.data(), kSmall, 0, c.block, nullptr, 0));
        EXPECT_EQ(Slice(page, 514, 4), c.signature) << c.block;
    }
}

TEST(MixedStyleMapPage, MarksBadBlocks) {
    Bytes page = ImagePage();
    const uint32_t bad5[] = {5};
    ASSERT_TRUE(mixed_style::BuildMapPage(page.data(), kSmall, 0, 1023, bad5, 1));
    EXPECT_EQ(page[0], 0xFF);
    EXPECT_EQ(page[1], 0xF3);
    EXPECT_EQ(Slice(page, 518, 10), (Bytes{0x5B, 0x02, 0x1C, 0x80, 0x15, 0xC9, 0x49, 0xBE, 0xE9, 0x63}));

    const uint32_t first8[] = {0, 1, 2, 3, 4, 5, 6, 7, 4096, 1024};  // past N: ignored
    ASSERT_TRUE(mixed_style::BuildMapPage(page.data(), kSmall, 0, 1023, first8, 10));
    EXPECT_EQ(page[0], 0x00);
    EXPECT_EQ(page[1], 0x00);
    EXPECT_EQ(Slice(page, 2, 510), Bytes(510, 0xFF));
    EXPECT_EQ(Slice(page, 528, 512), Bytes(512, 0xFF));
}

TEST(MixedStyleMapPage, OnlyPagesOfTheMapAreBuilt) {
    const Bytes image = ImagePage();
    Bytes page = image;
    EXPECT_FALSE(mixed_style::BuildMapPage(page.data(), kSmall, 1, 1023, nullptr, 0));
    EXPECT_EQ(page, image);
    EXPECT_EQ((MapGeometry{2048, 4, 20000}.PagesPerBlock()), 3u);
    EXPECT_EQ((MapGeometry{512, 1, 2048}.PagesPerBlock()), 1u);
    EXPECT_EQ((MapGeometry{512, 1, 2049}.PagesPerBlock()), 2u);
}

// A device read back through its info bytes, with guard bytes after the N.
struct ReadBack {
    MapGeometry g;
    std::vector<uint8_t> info;
    explicit ReadBack(const MapGeometry& geo) : g(geo), info(geo.blocks + 64, 0) {}
    bool Read(const Bytes& page, uint32_t p, uint8_t bit) {
        return mixed_style::ReadMapPage(page.data(), g, p, info.data(), bit);
    }
    std::vector<uint32_t> Marked(uint8_t bit) const {
        std::vector<uint32_t> out;
        for (uint32_t b = 0; b < info.size(); ++b) {
            if (info[b] & bit) out.push_back(b);
        }
        return out;
    }
};

Bytes BuiltPage(const MapGeometry& g, uint32_t p, uint32_t block, std::vector<uint32_t> bad) {
    Bytes page(g.units * 528u, 0xFF);
    EXPECT_TRUE(mixed_style::BuildMapPage(page.data(), g, p, block, bad.data(), bad.size()));
    return page;
}

void Reseal(Bytes& page, uint32_t unit) {
    mixed_style::RsParity(page.data() + 528u * unit, page.data() + 528u * unit + 518);
}

TEST(MixedStyleMapReader, TakesTheBuiltMapBack) {
    ReadBack r(kSmall);
    EXPECT_TRUE(r.Read(BuiltPage(kSmall, 0, 1023, {5, 700, 1023}), 0, 0x04));
    EXPECT_TRUE(r.Read(BuiltPage(kSmall, 0, 1022, {9}), 0, 0x01));  // "1tbB" is taken like "Bbt0"
    EXPECT_EQ(r.Marked(0x04), (std::vector<uint32_t>{5, 700, 1023}));
    EXPECT_EQ(r.Marked(0x01), (std::vector<uint32_t>{9}));
}

TEST(MixedStyleMapReader, AnyPairButElevenIsBad) {
    const struct {
        uint8_t byte0;
        std::vector<uint32_t> bad;
    } cases[] = {{0xFF, {}}, {0xFD, {0}}, {0xFE, {0}}, {0x7F, {3}}, {0xBF, {3}}, {0x1B, {1, 2, 3}}};
    for (const auto& c : cases) {
        Bytes page = BuiltPage(kSmall, 0, 1023, {});
        page[0] = c.byte0;
        Reseal(page, 0);
        ReadBack r(kSmall);
        ASSERT_TRUE(r.Read(page, 0, 0x02));
        EXPECT_EQ(r.Marked(0x02), c.bad) << int{c.byte0};
    }
}

TEST(MixedStyleMapReader, RejectsPagesWithoutSignatureOrParity) {
    const struct {
        const char* name;
        size_t at;
        uint8_t value;
    } cases[] = {
        {"signature", 514, 'X'},
        {"unit 0 parity", 520, 0x00},
        {"unit 0 data", 3, 0x00},
        {"last parity byte", 527, 0x00},
    };
    for (const auto& c : cases) {
        Bytes page = BuiltPage(kSmall, 0, 1023, {5});
        page[c.at] = c.value;
        ReadBack r(kSmall);
        EXPECT_FALSE(r.Read(page, 0, 0x01)) << c.name;
        EXPECT_EQ(r.info, std::vector<uint8_t>(r.info.size(), 0)) << c.name;
    }
    ReadBack r(kSmall);
    EXPECT_FALSE(r.Read(BuiltPage(kSmall, 0, 1023, {5}), 1, 0x01));  // not a map page
}

TEST(MixedStyleMapReader, MarksOnlyBlocksOfTheDevice) {
    // 1000 blocks: the map's bytes for 1000..2047 are read, never written past N.
    const MapGeometry g{2048, 4, 1000};
    Bytes page = BuiltPage(g, 0, 999, {999});
    std::memset(page.data() + 240, 0x00, 272);
    Reseal(page, 0);
    ReadBack r(g);
    ASSERT_TRUE(r.Read(page, 0, 0x08));
    const auto marked = r.Marked(0x08);
    ASSERT_FALSE(marked.empty());
    EXPECT_EQ(marked.front(), 960u);
    EXPECT_EQ(marked.back(), 999u);
    EXPECT_EQ(marked.size(), 40u);
}

TEST(MixedStyleMapReader, LargeDeviceUsesOnlyUnitsInsideIt) {
    // 20000 blocks: page 2 covers 16384.., its units 2 and 3 start past N.
    const MapGeometry g{2048, 4, 20000};
    Bytes page = BuiltPage(g, 2, 19999, {16384 + 2048 + 3, 19999});
    page[2 * 528 + 520] ^= 0xFF;  // units outside the device are not checked
    page[3 * 528 + 7] = 0x00;
    ReadBack r(g);
    ASSERT_TRUE(r.Read(page, 2, 0x01));
    EXPECT_EQ(r.Marked(0x01), (std::vector<uint32_t>{18435, 19999}));
    Bytes broken = BuiltPage(g, 2, 19999, {});
    broken[528 + 520] ^= 0x01;
    EXPECT_FALSE(r.Read(broken, 2, 0x02));
}

}  // namespace
