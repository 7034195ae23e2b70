// The FlashFX Pro 4.1 schemes through the scheme-level harness: the spare
// area of the map pages per setting, the OMAP scheme's on-chip ECC answers
// and its "ECC store from" bound, and the 16-bit target order.
#include <gtest/gtest.h>

#include "tests/bbm/BbmTestUtil.h"
#include "tests/bbm/schemes/flashfx_monahans/FlashFxTestUtil.h"

namespace {

using ffxtest::Bytes;
using ref::ToHex;

constexpr uint32_t kMapLog = 1000;
// The sector codes of the map page without bad blocks: sector 0 holds the
// header and two map entries, sectors 1..3 are all 0xFF.
const Bytes kCode0 = {0xFC, 0xFF, 0xF3};
// An all-0xFF sector has even parity everywhere, so its complemented code is 0xFF too and cannot
// be told from erased spare bytes.
const Bytes kCodeFF = {0xFF, 0xFF, 0xFF};

// The map lists just the spare bytes a setting is expected to write. Any other byte must read
// 0xFF, so a stray write fails the case as well.
struct SpareCase {
    const char* name;
    std::string settings;
    std::map<uint32_t, uint8_t> spare;  // spare byte -> value; all others 0xFF
};

// The map is taken by value and returned, so calls can be nested to place both copies. Codes go in
// one after another from at, three bytes each: four codes from 20 fill 20 to 31. A position
// already present is overwritten.
std::map<uint32_t, uint8_t> Codes(std::map<uint32_t, uint8_t> m, uint32_t at, const std::vector<Bytes>& codes) {
    for (const Bytes& c : codes) {
        for (uint8_t v : c) m[at++] = v;
    }
    return m;
}

Bytes ExpectedPage(int copy, const std::map<uint32_t, uint8_t>& spare) {
    Bytes p = ffxtest::MapPage(ffxtest::ThisDeviceHeader(copy), 2112, 2048, {{0, 0x7FFFFFFF}, {1, 0x7FFFFFFF}});
    // Positions in the map count from the start of the spare, which follows the 2048 main bytes.
    for (const auto& s : spare) p[2048 + s.first] = s.second;
    return p;
}

TEST(FlashFxV41, MapPageSparePerSettings) {
    const std::vector<Bytes> four = {kCode0, kCodeFF, kCodeFF, kCodeFF};
    // The distance between the two code positions sets how many sectors are coded. From 8 to 12
    // there is room for one triple, from 8 to 20 for four, and equal positions leave none. A start
    // at 61 fits one triple in 61 to 63, while 62 would run past the last spare byte, 63. By
    // default the status sits one byte before the first code.
    const std::vector<SpareCase> cases = {
        {"defaults", "", Codes(Codes({{7, 0x0F}}, 8, {kCode0}), 12, {kCode0})},
        {"ECC1 at 20: sectors 0..3 twice", "ECC1 store from=20\n", Codes(Codes({{7, 0x0F}}, 8, four), 20, four)},
        // The gap of 53 would take sixteen sectors; only the four of the
        // main area are coded, and at 61 only the first triple fits.
        {"ECC1 at 61 is bounded", "ECC1 store from=61\n", Codes(Codes({{7, 0x0F}}, 8, four), 61, {kCode0})},
        {"ECC1 beyond the spare is ignored", "ECC1 store from=62\n", Codes(Codes({{7, 0x0F}}, 8, {kCode0}), 12, {kCode0})},
        {"hardware ECC: status at 3 only", "Hardware ECC=1\n", {{3, 0x0F}}},
        {"no header ECC", "FlashFX: Header ECC=0\nECC1 store from=20\nHardware ECC=1\n", {}},
        {"equal positions store no code", "ECC1 store from=8\n", {{7, 0x0F}}},
        {"status position given", "Block Status Position=40\n", Codes(Codes({{40, 0x0F}}, 8, {kCode0}), 12, {kCode0})},
        {"status beyond the spare", "Block Status Position=64\n", Codes(Codes({}, 8, {kCode0}), 12, {kCode0})},
        {"ECC2 at 0: the status wraps out of the spare", "ECC2 store from=0\n", Codes(Codes({}, 0, four), 12, four)},
    };
    for (const SpareCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = ffxtest::Make(210, c.settings);
        h->Build();
        ASSERT_EQ(h->PowerUp({}), 0);
        // Both copies share the same sector codes although their bytes 14 and 15 differ. Turning a
        // whole byte from 00 to FF flips eight bits, an even number in every parity, so the code
        // of sector 0 does not change.
        for (int copy = 0; copy < 2; ++copy) {
            const Bytes want = ExpectedPage(copy, c.spare);
            // The sockets have no bad blocks here, so the four pages have to be identical.
            for (int d = 0; d < 4; ++d) {
                EXPECT_EQ(ToHex(ffxtest::HandedMapPage(*h, kMapLog, d, copy)), ToHex(want)) << copy << " DUT " << d;
            }
        }
        // The same on every call.
        EXPECT_EQ(ToHex(ffxtest::HandedMapPage(*h, kMapLog, 0, 0)), ToHex(ExpectedPage(0, c.spare)));
    }
}

// The absent lines matter as much as the present ones: position 64 lies past the 64-byte spare,
// and a message claiming a status there would contradict the page, where none is written.
TEST(FlashFxV41, SettingsLines) {
    struct Case {
        std::string settings;
        std::vector<std::string> lines;
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases = {
        {"",
         {"Two copies of ECC result stored from #12 and #8 of spare area, 0 based.",
          "Block Status is stored at #7th byte of spare area, 0 based. will be updated"},
         {"HW ECC will be used for the header."}},
        {"Hardware ECC=1\n",
         {"HW ECC will be used for the header.", "Block Status is stored at #3th byte of spare area, 0 based. will be updated"},
         {}},
        {"Block Status Position=64\n", {}, {"Block Status is stored at #64th byte of spare area, 0 based. will be updated"}},
    };
    for (const Case& c : cases) {
        auto h = ffxtest::Make(210, c.settings);
        h->Build();
        for (const auto& l : c.lines) EXPECT_TRUE(tablestest::Logged(*h, l)) << c.settings << l;
        for (const auto& l : c.absent) EXPECT_FALSE(tablestest::Logged(*h, l)) << c.settings << l;
    }
}

TEST(FlashFxV41, SixteenBitStatusInBufferOrderCodesInTargetOrder) {
    auto h = ffxtest::Make(210, "", montest::Device(true));
    h->Build();
    ASSERT_EQ(h->PowerUp({}), 0);
    // The codes are placed before the exchange and so move with the rest of the page. The status
    // is set afterwards, at byte 7 of the buffer as it stands; setting it first would move it to
    // the neighbouring byte.
    Bytes want = montest::Exchanged(ExpectedPage(0, Codes(Codes({}, 8, {kCode0}), 12, {kCode0})));
    want[2048 + 7] = 0x0F;
    EXPECT_EQ(ToHex(ffxtest::HandedMapPage(*h, kMapLog, 0, 0)), ToHex(want));
}

TEST(FlashFxV41, ASocketLeftOutGetsNoMapPage) {
    tablestest::BadList alternating;
    // Mask 0x8 is socket 3. Its twelve bad reserved blocks leave no two good neighbours for the
    // map pair, so it is dropped at power-up.
    for (uint32_t i = 0; i < 12; ++i) alternating.push_back({1001 + 2 * i, 0x8});
    // Both 4.1 schemes add to the map page after it is composed, so each must cope with a socket
    // that has no page at all.
    for (uint32_t id : {210u, 212u}) {
        auto h = ffxtest::Make(id);
        h->Build();
        ASSERT_EQ(h->PowerUp(alternating), 0);
        const auto page = montest::PageOut(*h, kMapLog, 0);
        EXPECT_TRUE(page.page[3].empty()) << id;
        EXPECT_FALSE(page.page[2].empty()) << id;
    }
}

// Blocks below the configured count answer 0 and blocks from the count on answer 15. The count is
// 4 by default, so 3 gives 0 and 4 gives 15. A negative block answers 0 even with a count of 0.
TEST(FlashFxOmap, OnChipEccAnswers) {
    struct Case {
        std::string settings;
        std::vector<std::pair<int, int>> answers;
    };
    const std::vector<Case> cases = {
        {"", {{0, 0}, {3, 0}, {4, 15}, {1001, 15}, {-1, 0}}},
        {"OMAP ECC Block Cnt=0\n", {{0, 15}, {-1, 0}}},
        {"OMAP ECC Block Cnt=10\n", {{9, 0}, {10, 15}}},
    };
    for (const Case& c : cases) {
        auto h = ffxtest::Make(212, c.settings);
        BadBlockMgr& s = h->Build();
        for (const auto& a : c.answers) EXPECT_EQ(s.QueryExpOnChipECCState(a.first), a.second) << c.settings << a.first;
    }
}

// Scheme 212 writes no sector codes: byte 3 is cleared and the rest of the spare stays 0xFF. On a
// 16-bit device this byte is exchanged with the page, unlike the status byte of scheme 210, which
// keeps its buffer position.
TEST(FlashFxOmap, SpareByte3ClearedOnBothMapPagesInTargetOrder) {
    for (bool x16 : {false, true}) {
        auto h = ffxtest::Make(212, "", montest::Device(x16));
        h->Build();
        ASSERT_EQ(h->PowerUp({}), 0);
        for (int copy = 0; copy < 2; ++copy) {
            Bytes want = ExpectedPage(copy, {{3, 0x00}});
            if (x16) want = montest::Exchanged(want);
            EXPECT_EQ(ToHex(ffxtest::HandedMapPage(*h, kMapLog, 1, copy)), ToHex(want)) << x16 << copy;
        }
    }
}

// The last accepted position is 51. A value of 52 is not clamped to it but logged as invalid,
// after which the default 2 is used; the two cases with the same setting check one line each.
TEST(FlashFxOmap, EccStoreFromBound) {
    struct Case {
        std::string settings;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"", "OMAP ECC result store from #2 byte of spare area, 0 based.\n"},
        {"ECC store from=51\n", "OMAP ECC result store from #51 byte of spare area, 0 based.\n"},
        {"ECC store from=52\n", "WARNNING! The value 52 of [ECC store from] is invalid, max #51 allowed\n"},
        {"ECC store from=52\n", "OMAP ECC result store from #2 byte of spare area, 0 based.\n"},
    };
    for (const Case& c : cases) {
        auto h = ffxtest::Make(212, c.settings);
        h->Build();
        EXPECT_TRUE(tablestest::Logged(*h, c.line)) << c.settings << c.line;
    }
}

// Each expected text is searched for as one unbroken piece, so the order of the lines is fixed and
// nothing may be printed between them. For 212 the OMAP line is followed directly by the v3 line,
// with no v41 line in between.
TEST(FlashFxV41, DestructorsNameTheirClassBeforeTheBase) {
    const std::vector<std::pair<uint32_t, std::string>> cases = {
        {76, "BBMgrDatalight_v3: dtor\nBadBlockMgr: dtor\n"},
        {210, "BBMgrDatalight_v41 Destruct()\nBBMgrDatalight_v3: dtor\nBadBlockMgr: dtor\n"},
        {212, "BBMgrDatalight_v41_OMAP Destruct()\nBBMgrDatalight_v3: dtor\nBadBlockMgr: dtor\n"},
    };
    for (const auto& c : cases) {
        auto h = ffxtest::Make(c.first);
        h->Build();
        // Destroy is called inside the capture, because the messages appear while the object is
        // being destroyed and would be missed if that were left to the harness going out of scope.
        const std::string text = bbmtest::DebugTextOf([&] { h->Destroy(); });
        EXPECT_NE(text.find(c.second), std::string::npos) << text;
    }
}

}  // namespace
