// Samsung GBBM2: PCB blocks and replacements per socket, the PCB pages and
// their spares on the synthetic geometries, the map limit, the refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/schemes/replacement/BBMgr_GBBM2.h"
#include "tests/bbm/codes/code_reference.h"
#include "tests/bbm/schemes/replacement/gbbm_geometries.h"
#include "tests/bbm/schemes/table_page/TablesTestUtil.h"

namespace {

using bbmtest::Raised;
using namespace gbbmtest;

struct LayoutCase {
    const char* name;
    std::vector<uint32_t> bad;  // ascending
    uint32_t upcb1, upcb2, lpcb;
    Entries replaced;  // every listed block and its replacement, list order
    Entries unlocked_map, locked_map;
};

// UBA from 4, RBA 1000..1023, unlocked part from 500.
const LayoutCase kLayouts[] = {
    {"none", {}, 1000, 1001, 1023, {}, {}, {}},
    {"top block bad", {5, 1023}, 1000, 1001, 1022, {{5, 1021}, {1023, 1023}}, {}, {{5, 1021}}},
    {"RBA start and start + 2 bad",
     {600, 1000, 1002},
     1001,
     1003,
     1023,
     {{600, 1004}, {1000, 1000}, {1002, 1002}},
     {{600, 1004}},
     {}},
    {"locked 5 then 10", {5, 10}, 1000, 1001, 1023, {{5, 1022}, {10, 1021}}, {}, {{5, 1022}, {10, 1021}}},
    {"below the UBA", {2, 700}, 1000, 1001, 1023, {{2, 1022}, {700, 1002}}, {{700, 1002}}, {{2, 1022}}},
    {"inside the RBA, the upward run passing it",
     {700, 1002, 1010},
     1000,
     1001,
     1023,
     {{700, 1003}, {1002, 1002}, {1010, 1010}},
     {{700, 1003}},
     {}},
};

TEST(Gbbm2, PcbBlocksReplacementsAndMapsPerSocket) {
    const bbmtest::Geometry g = replgeo::G512();
    for (size_t c = 0; c < sizeof kLayouts / sizeof kLayouts[0]; ++c) {
        const LayoutCase& lc = kLayouts[c];
        SCOPED_TRACE(lc.name);
        auto h = Harness(g, Gbbm2Settings(AreaSet{}));
        auto& s = static_cast<BBMgr_GBBM2&>(h->Build());
        // The case on one socket, the others without bad blocks.
        const int dut = static_cast<int>(c % 4);
        std::vector<std::pair<uint32_t, uint8_t>> bad;
        for (uint32_t b : lc.bad) bad.push_back({b, static_cast<uint8_t>(1u << dut)});
        ASSERT_EQ(h->PowerUp(bad), 0);
        EXPECT_EQ(s.UPCB1(dut), lc.upcb1);
        EXPECT_EQ(s.UPCB2(dut), lc.upcb2);
        EXPECT_EQ(s.LPCB(dut), lc.lpcb);
        ASSERT_EQ(s.Listed(dut), lc.replaced.size());
        for (size_t i = 0; i < lc.replaced.size(); ++i) {
            EXPECT_EQ(s.List(dut)[i].block, lc.replaced[i].first);
            EXPECT_EQ(s.List(dut)[i].companion, lc.replaced[i].second);
        }
        EXPECT_EQ(Slice(s.PcbPage(gbbm::kUnlockedMap, dut), 0, 512), MapSectors(lc.unlocked_map, 1000, 1));
        EXPECT_EQ(Slice(s.PcbPage(gbbm::kLockedMap, dut), 0, 512), MapSectors(lc.locked_map, 1000, 1));
        EXPECT_EQ(Slice(s.PcbPage(gbbm::kUnlockedHeader, dut), 0, 512), Header(false, lc.upcb2));
        EXPECT_EQ(Slice(s.PcbPage(gbbm::kLockedHeader, dut), 0, 512), Header(true, lc.lpcb));
        // User block k on UBA start + k, or on its replacement.
        std::map<uint32_t, uint32_t> repl(lc.replaced.begin(), lc.replaced.end());
        for (uint32_t k = 0; k < 996; ++k) {
            const uint32_t p = k + 4;
            const auto phys = h->Translate(k);
            EXPECT_EQ(phys[dut], repl.count(p) ? repl[p] : p) << "logical " << k;
            EXPECT_EQ(phys[(dut + 1) % 4], p);
        }
        const auto pcb = std::make_tuple(h->Translate(996)[dut], h->Translate(997)[dut], h->Translate(998)[dut]);
        EXPECT_EQ(pcb, std::make_tuple(lc.upcb1, lc.upcb2, lc.lpcb));
        EXPECT_TRUE(h->Reports().empty());
    }
}

// RBA 30..63 of a 64-block device, 32 pages per block: the worked spares.
TEST(Gbbm2, PagesOn512BytePagesCarryTheWorkedSpares) {
    bbmtest::Geometry g = replgeo::G512();
    g.dev_blocks = g.img_blocks = 64;
    auto h = Harness(g, Gbbm2Settings(AreaSet{0, 30, 34, 10}));
    auto& s = static_cast<BBMgr_GBBM2&>(h->Build());
    ASSERT_EQ(h->PowerUp({}), 0);
    const uint8_t* uh = s.PcbPage(gbbm::kUnlockedHeader, 0);
    EXPECT_EQ(ref::ToHex(uh, 20), "55 4C 4F 43 4B 50 43 48 01 00 1F 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(ref::ToHex(uh + 512, 16), "C0 03 00 FE FF FF 30 00 F0 00 00 FF FF FF FF FF");
    EXPECT_EQ(ref::ToHex(s.PcbPage(gbbm::kUnlockedMap, 0) + 512, 16),
              "C2 03 00 FE FF FF 0C 00 0C 00 00 FF FF FF FF FF");
    EXPECT_EQ(ref::ToHex(s.PcbPage(gbbm::kLockedMap, 0) + 512, 16), "FE FF FF 0C 00 0C 00 00 FF FF FF FF FF FF FF FF");
    // The locked header: the last block's first page, and its own code.
    const uint8_t* lh = s.PcbPage(gbbm::kLockedHeader, 0);
    Bytes want = {0xE0, 0x07, 0x00, 0xFE, 0xFF, 0xFF};
    const Bytes code = PairCode(lh, false);
    want.insert(want.end(), code.begin(), code.end());
    want.insert(want.end(), {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(Slice(lh, 512, 16), want);

    // Where each page goes: UPCB#1 31 pages, UPCB#2 blank, LPCB pages 2-3 from the image.
    const tablestest::ProgramRun run = tablestest::RunProgram(*h, {});
    const Bytes blank(528, 0xFF);
    for (uint32_t p = 0; p < 32; ++p) {
        SCOPED_TRACE(p);
        const Bytes* u1 = run.Page(1, 30, p);
        const Bytes* u2 = run.Page(1, 31, p);
        const Bytes* l = run.Page(1, 63, p);
        ASSERT_TRUE(u1 && u2 && l);
        EXPECT_EQ(*u2, blank);
        EXPECT_EQ(*u1, p < 2   ? Slice(s.PcbPage(gbbm::kUnlockedHeader, 1), 0, 528)
                       : p < 4 ? blank
                               : Slice(s.PcbPage(gbbm::kUnlockedMap, 1), 0, 528));
        EXPECT_EQ(*l, p < 2   ? Slice(s.PcbPage(gbbm::kLockedHeader, 1), 0, 528)
                      : p < 4 ? tablestest::PatternPage(g, 32, p)
                              : Slice(s.PcbPage(gbbm::kLockedMap, 1), 0, 528));
    }
}

// 1 KB pages: the whole spare FF; the target byte order when the host asks for it.
TEST(Gbbm2, OneKilobytePagesInBothByteOrders) {
    for (bool high_first : {true, false}) {
        SCOPED_TRACE(high_first);
        host::HostConfig cfg;
        cfg.options[8] = high_first;
        auto h = Harness(replgeo::G1K16(), Gbbm2Settings(AreaSet{}), cfg);
        auto& s = static_cast<BBMgr_GBBM2&>(h->Build());
        ASSERT_EQ(h->PowerUp({{600, 0x1}}), 0);
        Bytes header = Header(false, 1001);
        header.resize(1056, 0xFF);
        Bytes map = MapSectors({{600, 1002}}, 1000, 1);
        map.resize(1056, 0xFF);
        EXPECT_EQ(Slice(s.PcbPage(gbbm::kUnlockedHeader, 0), 0, 1056), high_first ? header : Swapped(header));
        EXPECT_EQ(Slice(s.PcbPage(gbbm::kUnlockedMap, 0), 0, 1056), high_first ? map : Swapped(map));
        EXPECT_EQ(ref::ToHex(s.PcbPage(gbbm::kUnlockedHeader, 0), 4), high_first ? "55 4C 4F 43" : "4C 55 43 4F");
    }
}

// 2 KB pages on a 16-bit bus: the header and map arrangements, the locked
// header over the image page.
TEST(Gbbm2, TwoKilobytePagesAreComposedFromTheirPieces) {
    for (bool high_first : {true, false}) {
        SCOPED_TRACE(high_first);
        host::HostConfig cfg;
        cfg.options[8] = high_first;
        const bbmtest::Geometry g = replgeo::G2K16();
        auto h = Harness(g, Gbbm2Settings(AreaSet{}), cfg);
        h->Build();
        ASSERT_EQ(h->PowerUp({{5, 0x2}}), 0);
        const tablestest::ProgramRun run =
            tablestest::RunProgram(*h, {{5, 0x2}}, [](uint32_t block, uint32_t) { return block >= 1000; });
        const auto order = [&](Bytes b) { return high_first ? b : Swapped(b); };
        const Bytes ff(512, 0xFF),
            g2k =
                order({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
        const Bytes fg(16, 0xFF);
        const auto page = [](std::vector<Bytes> sectors, std::vector<Bytes> groups) {
            Bytes p;
            for (const Bytes& x : sectors) p.insert(p.end(), x.begin(), x.end());
            for (const Bytes& x : groups) p.insert(p.end(), x.begin(), x.end());
            return p;
        };
        const Bytes uh = order(Header(false, 1001));
        EXPECT_EQ(*run.Page(1, 1000, 0), page({uh, uh, ff, ff}, {g2k, g2k, fg, fg}));
        const Bytes lm = order(MapSectors({{5, 1022}}, 1000, 1));
        Bytes start = ff;
        std::memcpy(start.data(), lm.data(), 4);
        EXPECT_EQ(*run.Page(1, 1023, 1), page({lm, lm, start, start}, {g2k, g2k, g2k, g2k}));
        const Bytes image = tablestest::PatternPage(g, 998, 0);
        const Bytes lh = order(Header(true, 1023));
        EXPECT_EQ(*run.Page(1, 1023, 0),
                  page({lh, lh, Slice(image.data(), 1024, 512), Slice(image.data(), 1536, 512)},
                       {g2k, g2k, Slice(image.data(), 2080, 16), Slice(image.data(), 2096, 16)}));
        for (uint32_t p = 2; p < 64; ++p) EXPECT_EQ(*run.Page(1, 1000, p), Bytes(2112, 0xFF));
        for (uint32_t p = 0; p < 64; ++p) EXPECT_EQ(*run.Page(1, 1001, p), Bytes(2112, 0xFF));
    }
}

TEST(Gbbm2, MapLimitFailsTheSocketAndTheHostMayStop) {
    struct Case {
        uint32_t listed;
        uint8_t answer;
        int result;
    };
    const Case cases[] = {{127, 1, 0}, {128, 1, 0}, {128, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed);
        host::HostConfig cfg;
        if (c.answer == 0) cfg.miscompare.kind = host::MisCompareConfig::kStop;
        // RBA 800..1023: room for 221 listed blocks.
        auto h = Harness(replgeo::G512(), Gbbm2Settings(AreaSet{0, 800, 224, 100}), cfg);
        auto& s = static_cast<BBMgr_GBBM2&>(h->Build());
        std::vector<std::pair<uint32_t, uint8_t>> bad;
        Entries want;
        for (uint32_t i = 0; i < c.listed; ++i) {
            bad.push_back({200 + i, 0x2});
            want.push_back({200 + i, 802 + i});
        }
        EXPECT_EQ(h->PowerUp(bad), c.result);
        const uint8_t* map = s.PcbPage(gbbm::kUnlockedMap, 1);
        if (c.listed == 127) {
            EXPECT_EQ(Slice(map, 0, 512), MapSectors(want, 800, 1));
            EXPECT_EQ(ref::ToHex(map + 508, 4), "46 01 80 00");  // 326 -> 928, ending at byte 511
            EXPECT_TRUE(h->Reports().empty());
            continue;
        }
        EXPECT_TRUE(tablestest::Logged(*h, "Map table is too small for 128 blocks on DUT2 \n"));
        ASSERT_EQ(h->Reports().size(), 1u);
        EXPECT_EQ(h->Reports()[0].op, 6u);
        EXPECT_EQ(h->Reports()[0].mask, 0x2);
        EXPECT_EQ(h->Reports()[0].data, 1);
        // Not rebuilt: the maps filled, the headers never written.
        EXPECT_EQ(Slice(map, 0, 528), Bytes(528, 0xFF));
        EXPECT_EQ(Slice(s.PcbPage(gbbm::kUnlockedHeader, 1), 0, 528), Bytes(528, 0xFF));
        EXPECT_EQ(Slice(s.PcbPage(gbbm::kUnlockedHeader, 0), 0, 512), Header(false, 801));
    }
}

struct Refusal {
    const char* what;
    AreaSet areas;
    uint32_t code;
    const char* text;
    bbmtest::Geometry geometry = replgeo::G512();
};

TEST(Gbbm2, InitializeRefusals) {
    bbmtest::Geometry small_image = replgeo::G512();
    small_image.img_blocks = 20;
    bbmtest::Geometry kb8 = replgeo::G512();
    kb8.page_size = 1024;
    kb8.spare_size = 32;
    const Refusal cases[] = {
        {"RBA of two", {4, 1022, 2, 500}, 553, "RBA area: Number of blocks too small for the PCB blocks"},
        {"UBA past the device", {1024, 1000, 24, 500}, 553, "UBA area exceeds device size."},
        {"RBA past the device", {4, 1010, 24, 500}, 553, "RBA area exceeds device size."},
        {"RBA sum wrapping", {4, 0xFFFFFFF0u, 40, 500}, 553, "RBA area exceeds device size."},
        {"RBA short of the end", {4, 990, 24, 500}, 553, "RBA area is not at the end of the device"},
        {"UBA in the RBA", {1010, 1000, 24, 1015}, 553, "UBA start block is in RBA area."},
        {"unlocked below the UBA", {40, 1000, 24, 30}, 553, "Start of second partition is below UBA start"},
        {"unlocked in the RBA", {4, 1000, 24, 1000}, 553, "Start of second partition overlaps with RBA area"},
        {"image too small", {4, 1000, 24, 10}, 553, "Image blks too few for UBA and RBA areas", small_image},
        {"1 KB pages on 8 bits", {4, 1000, 24, 500}, 553, "Page geometry not supported by this bad block scheme", kb8},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        auto h = Harness(c.geometry, Gbbm2Settings(c.areas));
        const auto e = Raised([&] { h->Build(); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, c.code);
        EXPECT_EQ(e->text, c.text);
        EXPECT_EQ(e->file, "..\\BBMgr_GBBM2");
    }
    // A missing setting, and an image larger than the device.
    auto h = Harness(replgeo::G512(), "Bad block handling type=33\n" + AreaText(AreaSet{}));
    const auto e = Raised([&] { h->Build(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->text, "Missing parameter: OS: Start block");
    bbmtest::Geometry big = replgeo::G512();
    big.img_blocks = 1025;
    auto hb = Harness(big, Gbbm2Settings(AreaSet{}));
    EXPECT_EQ(Raised([&] { hb->Build(); })->text, "Image blks exceed device blks");
}

TEST(Gbbm2, OutOfRangeAndUnsupportedPages) {
    auto h = Harness(bbmtest::ThisDevice(), Gbbm2Settings(AreaSet{}));
    BadBlockMgr& s = h->Build();
    ASSERT_EQ(h->PowerUp({{5, 0x1}}), 0);
    EXPECT_EQ(s.NumBlocksProgGet(), 999u);
    EXPECT_EQ(s.NumBlocksReadGet(), 996u);
    ImagePageInfo w = h->Window(0, 1024);
    BadBlockMgr::DATA_MODE_E mode;
    uint8_t* ptr[4];
    const auto t = Raised([&] { h->Translate(999); });
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->code, 40u);
    EXPECT_EQ(Raised([&] { s.PageDataGet(999, 0, mode, ptr, w); })->code, 40u);
    EXPECT_EQ(Raised([&] { s.PageDataGet(0, 64, mode, ptr, w); })->code, 40u);
    // This device: user pages from the image, every PCB page refused.
    EXPECT_FALSE(Raised([&] { s.PageDataGet(995, 63, mode, ptr, w); }).has_value());
    const auto pcb = Raised([&] { s.PageDataGet(996, 0, mode, ptr, w); });
    ASSERT_TRUE(pcb.has_value());
    EXPECT_EQ(pcb->code, 552u);
    EXPECT_EQ(pcb->text, "Under development.");
    // 256 main words: at power-up, before any page is built.
    bbmtest::Geometry g256 = replgeo::G512();
    g256.page_size = 256;
    g256.spare_size = 8;
    auto h2 = Harness(g256, Gbbm2Settings(AreaSet{}));
    h2->Build();
    const auto e = Raised([&] { h2->PowerUp({}); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 552u);
    EXPECT_EQ(e->text, "Under development.");
}

TEST(Gbbm2, InitializeSelectsThePcbBlocksAndASecondCallKeepsItsBuffers) {
    host::HostConfig cfg;
    cfg.blocks = std::vector<host::BlockRange>{{0, 3}};
    auto h = Harness(replgeo::G512(), Gbbm2Settings(AreaSet{}), cfg);
    auto& s = static_cast<BBMgr_GBBM2&>(h->Build());
    std::vector<std::string> calls;
    for (const auto& c : h->Host().selection().calls())
        calls.push_back(c.kind == host::Selection::Call::kCommit
                            ? "commit"
                            : std::to_string(c.group) + ":" + std::to_string(c.block));
    EXPECT_EQ(calls, (std::vector<std::string>{"1:996", "0:996", "1:997", "0:997", "1:998", "0:998", "commit"}));
    const uint8_t* before = s.PcbPage(gbbm::kLockedMap, 2);
    s.Initialize();
    EXPECT_EQ(s.PcbPage(gbbm::kLockedMap, 2), before);
    ASSERT_EQ(h->PowerUp({{5, 0x4}}), 0);
    EXPECT_EQ(s.List(2)[0].companion, 1022u);
}

}  // namespace
