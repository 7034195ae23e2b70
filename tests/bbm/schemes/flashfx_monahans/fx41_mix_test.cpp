// "Monahans_FX41_MIX" through the scheme-level harness: the two schemes it
// builds and where their areas lie, the routing of bad-block reports, the
// marker of the FlashFX map pages, the refusals, the operator's selection
// and the order in which the three objects go.
#include <gtest/gtest.h>

#include <algorithm>

#include "bbm/schemes/flashfx_monahans/BBMgr_Datalight_v41.h"
#include "bbm/schemes/flashfx_monahans/BBMgr_Monahans_FX41_MIX.h"
#include "core/LM_Phapi.h"
#include "tests/bbm/BbmTestUtil.h"
#include "tests/bbm/schemes/flashfx_monahans/FlashFxTestUtil.h"

namespace {

using bbmtest::Raised;
using ffxtest::Bytes;
using ffxtest::Geometry;
using ffxtest::SchemeHarness;
using ref::ToHex;

// Sixteen blocks at the end of the 1024-block chip, 1008 to 1023, form the Monahans pool; the
// block numbers expected in these tests follow from this value.
const std::string kR16 = "MON: Number of Reserved blocks=16\n";

// The cast is unchecked, so it holds only for a harness made with id 236 whose Build() has already
// run.
BBMgr_Monahans_FX41_MIX& Mix(SchemeHarness& h) { return static_cast<BBMgr_Monahans_FX41_MIX&>(*h.Scheme()); }

// Stops after Build(): a test that translates blocks or fetches pages must call PowerUp itself,
// since the bad-block lists are filled there.
std::unique_ptr<SchemeHarness> Built(const std::string& settings = kR16, host::HostConfig cfg = {}) {
    auto h = ffxtest::Make(236, settings, montest::Device(), cfg);
    h->Build();
    return h;
}

TEST(Fx41Mix, LayoutOnThisDevice) {
    auto h = Built();
    BBMgr_Monahans_FX41_MIX& s = Mix(*h);
    ASSERT_NE(s.Monahans(), nullptr);
    ASSERT_NE(s.Fx41(), nullptr);
    // 1024 blocks less 6 in front and 16 at the end leave 1002 for FlashFX. Its own block n is
    // device block n + 6.
    EXPECT_EQ(s.Fx41()->DevBlocks(), 1002u);
    EXPECT_EQ(s.Fx41()->ImgBlocks(), 1002u);
    EXPECT_EQ(s.Fx41()->BlkBadMax(), 23u);
    EXPECT_TRUE(s.Fx41()->IsSubscheme());
    EXPECT_FALSE(s.Monahans()->IsSubscheme());
    EXPECT_EQ(s.Monahans()->DevBlocks(), 1024u);
    ASSERT_EQ(h->PowerUp({}), 0);
    // 6 Monahans blocks, 979 FlashFX user blocks (1002 - 23) and the two map blocks make 987 image
    // blocks, numbered 0 to 986.
    EXPECT_EQ(s.NumBlocksProgGet(), 987u);
    EXPECT_EQ(s.NumBlocksReadGet(), 987u);
    // User blocks stay in place up to 984. The map pair 985 and 986 goes to the top of the FlashFX
    // area: its blocks 1000 and 1001, plus 6, are 1006 and 1007. Number 1007 is still in range but
    // has no block behind it; 1008, where the Monahans pool begins, raises an error instead.
    const std::vector<std::pair<uint32_t, uint32_t>> translations = {
        {0, 0}, {5, 5}, {6, 6}, {500, 500}, {984, 984}, {985, 1006}, {986, 1007}, {1007, NO_BLOCK}};
    for (const auto& t : translations) EXPECT_EQ(h->Translate(t.first)[0], t.second) << t.first;
    const auto e = Raised([&] { h->Translate(1008); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "BlockNumTranslate() blk over range!");
    EXPECT_EQ(e->file, "..\\BBMgr_Monahans_FX41_MIX");
    EXPECT_TRUE(tablestest::Logged(*h, "Bad blocking scheme = Monahans BBM"));
    EXPECT_TRUE(tablestest::Logged(*h, "Bad blocking scheme = Datalight FlashFX Pro 4.1"));
    EXPECT_TRUE(tablestest::Logged(
        *h, "Monahans Managed Area takes #6 blocks(in the front of the chip) and reserved #16 blocks for BB(at the end of the chip)\n"));
    // The wrapper's scheme is the composite, not the last sub-scheme built.
    EXPECT_EQ(LM_Phapi::m_BBMgr_p, h->Scheme());
}

// The answer changes at the border of the two areas: 0 for blocks 0 to 5, and 15 from block 6 up,
// the pool at the end of the chip included.
TEST(Fx41Mix, OnChipEccAnswers) {
    auto h = Built();
    for (int b : {0, 5}) EXPECT_EQ(h->Scheme()->QueryExpOnChipECCState(b), 0) << b;
    for (int b : {6, 985, 1023}) EXPECT_EQ(h->Scheme()->QueryExpOnChipECCState(b), 15) << b;
}

TEST(Fx41Mix, BadBlocksGoToTheRightLists) {
    auto h = Built();
    BBMgr_Monahans_FX41_MIX& s = Mix(*h);
    // Mask 0x1 puts all three bad blocks on DUT 0. One lies in the Monahans front area, one in the
    // FlashFX area and one in the pool, so each route is taken once.
    ASSERT_EQ(h->PowerUp({{3, 0x1}, {10, 0x1}, {1020, 0x1}}), 0);
    auto blocks = [](const BadBlockMgr& m) {
        std::vector<uint32_t> b;
        for (uint32_t i = 0; i < m.Listed(0); ++i) b.push_back(m.List(0)[i].block);
        return b;
    };
    EXPECT_EQ(blocks(s), (std::vector<uint32_t>{3, 10, 1020}));
    EXPECT_EQ(blocks(*s.Monahans()), (std::vector<uint32_t>{3, 10, 1020}));
    // FlashFX is told only of what lies in its own area, in its own numbering: 10 - 6 = 4. Blocks
    // 3 and 1020 never reach it, while the composite and Monahans keep all three in device
    // numbers.
    EXPECT_EQ(blocks(*s.Fx41()), (std::vector<uint32_t>{4}));
    // 3 from the Monahans pool (1023, 1022 for 10, 1020 itself bad); 10 is
    // FlashFX block 4, replaced by its reserve's top free block 999.
    EXPECT_EQ(h->Translate(3)[0], 1023u);
    EXPECT_EQ(h->Translate(10)[0], 999u + 6);
    // DUT 1 has no bad block and keeps 10 in place, so replacements are held for each device
    // separately.
    EXPECT_EQ(h->Translate(10)[1], 10u);
    // The bad block uses up 999, below the map pair, so the map block 985 does not move.
    EXPECT_EQ(h->Translate(985)[0], 1006u);
}

TEST(Fx41Mix, MapPagesCarryTheMarkerAndThePagesAfterComeFromMonahans) {
    auto h = Built();
    h->LoadPatternImage();
    ASSERT_EQ(h->PowerUp({}), 0);
    for (uint32_t b : {985u, 986u}) {
        // DATA_MODE_SET hands over a page per DUT, which is why all four are examined.
        const auto out = montest::PageOut(*h, b, 0);
        ASSERT_EQ(out.mode, BadBlockMgr::DATA_MODE_SET);
        for (int d = 0; d < 4; ++d) {
            const Bytes& p = out.page[d];
            ASSERT_EQ(p.size(), 2112u);
            // The marker takes the first eight spare bytes; the two map blocks carry the same one.
            // In the main area they differ only in the two bytes after the first "11 80". The
            // count 979 is 0x3D3, stored low byte first as D3 03, and the reserve of 23 is the
            // 0x17 near the end.
            EXPECT_EQ(ToHex(montest::Slice(p, 2048, 8)), "FF FF 8A 0C 13 0F BB BB") << b;
            // 979 user blocks (seven ones, parity bit clear), 23 reserved.
            EXPECT_EQ(ToHex(montest::Slice(p, 0, 32)),
                      "DB C0 95 77 7A 5C F7 2C D3 03 00 00 11 80 " + std::string(b == 985 ? "00 00" : "FF FF") +
                          " D3 03 00 00 11 80 00 08 FF FF 17 80 17 80 FF FF");
            // The FlashFX codes behind the marker stay: two equal copies.
            EXPECT_EQ(ToHex(montest::Slice(p, 2048 + 8, 3)), ToHex(montest::Slice(p, 2048 + 12, 3)));
            // Without this check two erased code fields would also pass as equal copies.
            EXPECT_NE(ToHex(montest::Slice(p, 2048 + 8, 3)), "FF FF FF");
            EXPECT_EQ(p[2048 + 11], 0xFF);
            EXPECT_EQ(ToHex(montest::Slice(p, 32, 8)), "FF FF FF 7F FF FF FF 7F");
        }
        // Only page 0 of a map block is generated; from page 1 on the image itself is handed out.
        const auto next = montest::PageOut(*h, b, 1);
        EXPECT_EQ(next.page[0], tablestest::PatternPage(h->Geo(), b, 1)) << b;
    }
    // 984 is the last user block (6 + 978), so even its page 0 is plain image.
    EXPECT_EQ(montest::PageOut(*h, 984, 0).page[0], tablestest::PatternPage(h->Geo(), 984, 0));
    uint8_t* read = nullptr;
    ImagePageInfo win = h->Window(985, 1);
    // The read path returns the image page also where the program path hands out the generated map
    // page.
    h->Scheme()->PageDataGetRead(985, 0, read, win);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Bytes(read, read + 2112), tablestest::PatternPage(h->Geo(), 985, 0));
    // Block 986 with page 63 is the last valid pair; one step further in either direction, block
    // 987 or page 64, is refused with code 40.
    EXPECT_FALSE(Raised([&] { montest::PageOut(*h, 986, 63); }).has_value());
    for (auto bp : std::vector<std::pair<uint32_t, uint32_t>>{{987, 0}, {0, 64}}) {
        const auto e = Raised([&] { montest::PageOut(*h, bp.first, bp.second); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 40u);
    }
}

TEST(Fx41Mix, TheMonahansTableStillLastPageOfBlock0) {
    auto h = Built();
    ASSERT_EQ(h->PowerUp({{100, 0x1}}), 0);
    // After the 4E 52 head come the count 1, then 100 (0x64) and its replacement 1023 (0x3FF), low
    // bytes first. Block 100 belongs to the FlashFX area, yet the Monahans table lists it as well.
    EXPECT_EQ(ToHex(montest::Slice(montest::TablePage(*h, 0), 0, 8)), "4E 52 01 00 64 00 FF 03");
}

TEST(Fx41Mix, AFlashFxBlock0BadIsNoBlock0Failure) {
    auto h = Built();
    // Device block 6 is block 0 in FlashFX numbering. It must be replaced like any other block
    // there, with no complaint in the log and no failure report.
    ASSERT_EQ(h->PowerUp({{6, 0x1}}), 0);
    for (const auto& l : h->Log()) EXPECT_EQ(l.find("Block 0 is bad"), std::string::npos) << l;
    EXPECT_TRUE(h->Reports().empty());
    EXPECT_EQ(h->Translate(6)[0], 999u + 6);
}

TEST(Fx41Mix, ReservedBlocksAbsentFallBackToMMinusOneThenMonahansRefuses) {
    auto h = ffxtest::Make(236, "");
    // The composite logs its layout with 6 - 1 = 5 reserved blocks before the Monahans scheme
    // raises the error, so the log line is present although Build() fails.
    const auto e = Raised([&] { h->Build(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->text, "Missed Special Feature 'MON: Number of Reserved blocks'");
    EXPECT_TRUE(tablestest::Logged(
        *h, "Monahans Managed Area takes #6 blocks(in the front of the chip) and reserved #5 blocks for BB(at the end of the chip)\n"));
}

TEST(Fx41Mix, Refusals) {
    struct Case {
        const char* name;
        std::string settings;
        uint32_t img;
        uint32_t main;
        std::string text;
    };
    // One text serves three limits: 6 + 1018 reaches all 1024 blocks, an image of 21 is below 6 +
    // 16 = 22, and one of 46 leaves 24 where 23 + 2 = 25 are needed.
    const std::string area = "Monahans Managed Area and reserved blocks exceed the device";
    const std::vector<Case> cases = {
        {"areas cover the device", "MON: Number of Reserved blocks=1018\n", 1024, 2048, area},
        {"image below the two areas", kR16, 21, 2048, area},
        // 46 - 22 = 24 image blocks for a reserve of 23 and its map pair.
        {"reduced image below its reserve", kR16, 46, 2048, area},
        {"small pages", kR16, 1024, 512, "Only 2048 page devices supportted by this BBM now"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Geometry g = montest::Device();
        g.page_size = c.main;
        g.spare_size = c.main / 32;
        auto h = ffxtest::Make(236, c.settings, g);
        // Only the image shrinks; the device keeps its 1024 blocks, so the FlashFX reserve stays
        // at 23.
        h->Params().img_blocks = c.img;
        const auto e = Raised([&] { h->Build(); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, c.text);
        EXPECT_EQ(e->file, "..\\BBMgr_Monahans_FX41_MIX");
    }
    auto ok = ffxtest::Make(236, kR16);
    // 47 - 22 = 25 holds the reserve of 23 and the map pair exactly, so this is the smallest image
    // accepted.
    ok->Params().img_blocks = 47;
    EXPECT_FALSE(Raised([&] { ok->Build(); }).has_value());
}

TEST(Fx41Mix, OperatorSelectionOfTheFlashFxOwnMapNumbersIsKept) {
    host::HostConfig cfg;
    // The operator leaves out 979 and 980, the map numbers in FlashFX's own count. In device
    // numbers these are ordinary user blocks; the map pair is 985 and 986.
    cfg.blocks = std::vector<host::BlockRange>{{0, 978}, {981, 1023}};
    auto h = Built(kR16, cfg);
    EXPECT_FALSE(h->Host().SectorEnableGet(1, 979));
    EXPECT_FALSE(h->Host().SectorEnableGet(1, 980));
    EXPECT_TRUE(h->Host().SectorEnableGet(1, 985));
    EXPECT_TRUE(h->Host().SectorEnableGet(1, 986));
    EXPECT_FALSE(h->Host().SectorEnableGet(1, 1008));
    const std::vector<std::string> calls = montest::Offs(*h);
    // The sub-scheme first enables its map pair under its own numbers and commits. The composite
    // then takes 979 and 980 back, enables the pair at the shifted numbers and commits again.
    // Without the second half two blocks the operator excluded would be programmed.
    const std::vector<std::string> tail = {"1+979", "1+980", "commit", "1-979", "1-980", "1+985", "1+986", "commit"};
    // Needed before the iterator arithmetic below, which would run in front of the vector if fewer
    // calls had been recorded.
    ASSERT_GE(calls.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(calls.end() - static_cast<long>(tail.size()), calls.end()), tail);

    auto all = Built();
    // With everything selected 979 stays enabled: the composite takes back only what the operator
    // had left out.
    EXPECT_TRUE(all->Host().SectorEnableGet(1, 979));
}

TEST(Fx41Mix, FlashFxGoesFirstAndEveryElementIsReleased) {
    // The counter is shared by the whole process, so the test compares with its value at the start
    // and not with zero.
    const uint32_t before = LM_Phapi::LiveElements();
    auto h = Built();
    // The composite, the Monahans scheme and the FlashFX scheme count as one element each.
    EXPECT_EQ(LM_Phapi::LiveElements(), before + 3);
    const std::string text = bbmtest::DebugTextOf([&] { h->Destroy(); });
    EXPECT_EQ(LM_Phapi::LiveElements(), before);
    const size_t own = text.find("BBMgr_Monahans_FX41_MIX: dtor\n");
    const size_t fx = text.find("BBMgrDatalight_v41 Destruct()\n");
    const size_t mon = text.find("BBMgr_Monahans: dtor\n");
    ASSERT_NE(own, std::string::npos) << text;
    ASSERT_NE(fx, std::string::npos) << text;
    // npos is the largest size_t, so a missing Monahans line would satisfy the last order check;
    // it has to be ruled out first.
    ASSERT_NE(mon, std::string::npos) << text;
    EXPECT_LT(own, fx);
    EXPECT_LT(fx, mon);
}

TEST(Fx41Mix, UnknownSubSchemeId) {
    auto h = Built();
    BadBlockMgr::BB_SCHEME_PARAMS p = h->Params();
    // Construct is called directly with a copy of a working harness's parameters, so the id is the
    // only thing wrong. The message gives it as two hex digits.
    const auto e = Raised([&] { BBMgr_Monahans_FX41_MIX::Construct(&p, 0x7); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Unsupported  ID=0x07");
}

}  // namespace
