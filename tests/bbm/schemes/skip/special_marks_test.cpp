// The special-mark schemes: the mark descriptions they hand the core's scan,
// exactly, and the settings that would write past them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/bbm/schemes/skip/SkipVariantsUtil.h"

namespace {

using bbmtest::Raised;
using bbmtest::SchemeHarness;

// Checks the mark descriptions that schemes 60 and 150 build in host memory, and the settings they
// refuse. A description is an array of 16-bit codes, one per entry, closed by the code 15 in its
// last entry. It exists only after a successful Initialize, which Build runs, and it is released
// when the scheme is destroyed. The tests compare the whole array with an expected one and count
// live host blocks around Build and Destroy to follow its ownership.
bbmtest::Geometry Width(uint8_t bits) {
    bbmtest::Geometry g = bbmtest::ThisDevice();
    g.data_width = bits;
    return g;
}

// All codes 0 but those given and the end code at the last entry.
std::vector<uint16_t> Expected(uint32_t entries, const std::map<uint32_t, uint16_t>& codes) {
    // Expected(32, {{0, 3}, {5, 3}}) yields 3 at entries 0 and 5, 15 at entry 31 and 0 elsewhere.
    // Keys must be below entries, since the index is not checked.
    std::vector<uint16_t> v(entries, 0);
    for (const auto& c : codes) v[c.first] = c.second;
    v[entries - 1] = 15;
    return v;
}

// Copies the codes out so that they can be compared by value. The pointer carries no length, so
// entries must match what the scheme allocates: 32 for scheme 60, 64 for scheme 150. A null
// pointer gives an empty vector, which fails the comparison instead of being read.
std::vector<uint16_t> Descriptor(BadBlockMgr& s, uint32_t entries) {
    EXPECT_EQ(s.HasSpecialBBmark(), 1);
    const uint16_t* d = s.GetSpecialBBmark();
    if (d == nullptr) return {};
    return std::vector<uint16_t>(d, d + entries);
}

// With a refusal set the test expects that error text and never looks at codes; otherwise codes
// lists the nonzero entries other than the end code.
struct MarkCase {
    uint8_t width;
    std::string settings;
    std::map<uint32_t, uint16_t> codes;
    const char* refusal;  // or null
};

// GoogleTest finds this by argument-dependent lookup and uses it to name a failing case. The width
// goes through int because a uint8_t would be streamed as a character.
void PrintTo(const MarkCase& c, std::ostream* os) { *os << int{c.width} << "-bit " << c.settings; }

class SpecialMark60 : public ::testing::TestWithParam<MarkCase> {};

TEST_P(SpecialMark60, DescriptorOf32Codes) {
    const MarkCase& c = GetParam();
    SchemeHarness h(Width(c.width), skipvar::Select(60) + c.settings);
    // Counted before Build so that the description shows up as exactly one extra host block and
    // its release as a return to this number.
    const uint32_t live_before = static_cast<uint32_t>(h.Host().memory().live_blocks().size());
    const auto e = Raised([&] { h.Build(); });
    if (c.refusal != nullptr) {
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, c.refusal);
        // The scheme object outlives the refusal, so it can still be asked whether it has a
        // description, and the answer must be no.
        ASSERT_NE(h.Scheme(), nullptr);
        EXPECT_EQ(h.Scheme()->HasSpecialBBmark(), 0);
        return;
    }
    // The message is evaluated only when the assertion fails, that is when e holds an error, so
    // e->text is not read from an empty result.
    ASSERT_FALSE(e) << e->text;
    BadBlockMgr& s = *h.Scheme();
    EXPECT_EQ(Descriptor(s, 32), Expected(32, c.codes));
    // The description lives in host memory and goes back with the scheme.
    EXPECT_EQ(h.Host().memory().live_blocks().size(), live_before + 1);
    h.Destroy();
    EXPECT_EQ(h.Host().memory().live_blocks().size(), live_before);
}

// A refusal keeps the scheme from handing out a description.
TEST(SpecialMark60, NoDescriptionBeforeInitializeOrAfterARefusal) {
    // Offset 31 is the last of the 32 entries, the one reserved for the end code, so Initialize
    // refuses it.
    SchemeHarness h(bbmtest::ThisDevice(), skipvar::Select(60) + "Bad Block Marker Offset=31\n");
    // Constructing without Initialize exposes the state before any description is built: flag 0
    // and a null pointer.
    BadBlockMgr& s = h.ConstructOnly();
    EXPECT_EQ(s.HasSpecialBBmark(), 0);
    EXPECT_EQ(s.GetSpecialBBmark(), nullptr);
    EXPECT_TRUE(Raised([&] { s.Initialize(); }));
    EXPECT_EQ(s.HasSpecialBBmark(), 0);
    EXPECT_EQ(s.GetSpecialBBmark(), nullptr);
}

const char* const kOffsetRefused = "Invalid setting for \"BB Marker Offset\"";

// On 8 bits the marked entries hold 3 with or without a masks value. On 16 bits masks 2 gives 5,
// masks 1 gives 3, and 0 or no setting gives 1. Entries 0 and 5 are always marked along with the
// offset, so offset 0 leaves only two marked entries. Offset 30 is the highest accepted.
// 4000000000 fits an unsigned 32-bit value but would turn negative in a signed one, so a signed
// range check would miss it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpecialMark60,
    ::testing::Values(
        MarkCase{8, "Bad Block Marker Offset=0\n", {{0, 3}, {5, 3}}, nullptr},
        MarkCase{8, "Bad Block Marker Offset=10\nBad Block Mark Masks=2\n", {{0, 3}, {5, 3}, {10, 3}}, nullptr},
        MarkCase{8, "Bad Block Marker Offset=30\n", {{0, 3}, {5, 3}, {30, 3}}, nullptr},
        MarkCase{16, "Bad Block Marker Offset=2\nBad Block Mark Masks=2\n", {{0, 5}, {2, 5}, {5, 5}}, nullptr},
        MarkCase{16, "Bad Block Marker Offset=7\nBad Block Mark Masks=1\n", {{0, 3}, {5, 3}, {7, 3}}, nullptr},
        MarkCase{16, "Bad Block Marker Offset=7\n", {{0, 1}, {5, 1}, {7, 1}}, nullptr},
        MarkCase{16, "Bad Block Marker Offset=7\nBad Block Mark Masks=0\n", {{0, 1}, {5, 1}, {7, 1}}, nullptr},
        // The end code is never overwritten, nothing is written past it.
        MarkCase{8, "Bad Block Marker Offset=31\n", {}, kOffsetRefused},
        MarkCase{8, "Bad Block Marker Offset=32\n", {}, kOffsetRefused},
        MarkCase{16, "Bad Block Marker Offset=4000000000\n", {}, kOffsetRefused},
        // On 16 bits a masks value that names no half would examine no word.
        MarkCase{16, "Bad Block Marker Offset=2\nBad Block Mark Masks=3\n", {},
                 "Invalid setting for \"Bad Block Mark Masks\""},
        MarkCase{8, "", {}, "Missing parameter: Bad Block Marker Offset"},
        // The base's own check comes first; the description is built after it.
        MarkCase{8,
                 "Bad Block Marker Offset=40\nRequired good block area: Start block=1020\n"
                 "Required good block area: Number of blocks=5\n",
                 {},
                 "NeededGoodBlock area exceeds device size."},
        MarkCase{32, "Bad Block Marker Offset=2\n", {}, "device data width specified niether 16 nor 8!?"}));

// A second Initialize keeps what the first built.
TEST(SpecialMark60, ASecondInitializeKeepsTheDescription) {
    SchemeHarness h(bbmtest::ThisDevice(), skipvar::Select(60) + "Bad Block Marker Offset=9\n");
    BadBlockMgr& s = h.Build();
    const uint16_t* first = s.GetSpecialBBmark();
    const size_t live = h.Host().memory().live_blocks().size();
    s.Initialize();
    // Both checks are needed: the pointer shows that earlier holders still see the same
    // description, and the block count shows that no second one was allocated and left behind.
    EXPECT_EQ(s.GetSpecialBBmark(), first);
    EXPECT_EQ(h.Host().memory().live_blocks().size(), live);
}

TEST(SpecialMark60, AFailedHostAllocationIsRefused) {
    host::HostConfig cfg;
    // The failure is set in the host config, which the harness takes at construction, so it is in
    // force before Build asks for memory. The refusal must arrive as error 553 rather than as a
    // null description.
    cfg.memory.fail_from = 1;
    SchemeHarness h(bbmtest::ThisDevice(), cfg, skipvar::Select(60) + "Bad Block Marker Offset=9\n");
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "No Enough memory allocated\n");
}

// ------------------------------------------------------------------ Magellan

TEST(SpecialMark150, OnlySpareByte5IsExamined) {
    SchemeHarness h(bbmtest::ThisDevice(), skipvar::Select(150));
    BadBlockMgr& s = h.Build();
    // This description has 64 entries, twice that of scheme 60, with 3 at entry 5 and the end code
    // at entry 63.
    EXPECT_EQ(Descriptor(s, 64), Expected(64, {{5, 3}}));
    const size_t live = h.Host().memory().live_blocks().size();
    h.Destroy();
    EXPECT_EQ(h.Host().memory().live_blocks().size(), live - 1);
}

// The width is checked before the base's own settings.
TEST(SpecialMark150, A16BitBusIsRefusedBeforeAnyBaseError) {
    const std::string bad_area =
        "Required good block area: Start block=1020\nRequired good block area: Number of blocks=5\n";
    // Two settings are wrong at once, the width and the area, so the text shows which check runs
    // first. The empty block list shows that the refusal leaves no host memory allocated.
    SchemeHarness h16(Width(16), skipvar::Select(150) + bad_area);
    auto e = Raised([&] { h16.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "device data width specified niether 16 nor 8!?");
    EXPECT_TRUE(h16.Host().memory().live_blocks().empty());
}

TEST(SpecialMark150, TheBaseStillChecksItsArea) {
    // The same area on an accepted 8-bit width gets past the width check. Start 1020 plus 5 blocks
    // ends at 1025, one more than the 1024 blocks of the device.
    SchemeHarness h8(Width(8), skipvar::Select(150) +
                                   "Required good block area: Start block=1020\n"
                                   "Required good block area: Number of blocks=5\n");
    const auto e = Raised([&] { h8.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->text, "NeededGoodBlock area exceeds device size.");
}

TEST(SpecialMark150, AFailedHostAllocationIsRefused) {
    host::HostConfig cfg;
    // Same failure as for scheme 60, with the same code and text, including the newline at its
    // end.
    cfg.memory.fail_from = 1;
    SchemeHarness h(bbmtest::ThisDevice(), cfg, skipvar::Select(150));
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "No Enough memory allocated\n");
}

// The plain skip keeps the core's ordinary mark.
TEST(SpecialMark, ThePlainSkipHasNone) {
    SchemeHarness h(bbmtest::ThisDevice(), skipvar::Select(1));
    BadBlockMgr& s = h.Build();
    EXPECT_EQ(s.HasSpecialBBmark(), 0);
    EXPECT_EQ(s.GetSpecialBBmark(), nullptr);
}

}  // namespace
