// Samsung GBBM2_UPCB: the LPCB location setting, the first PCB pages over the
// image's pages (also fetched from outside the window), the read-back
// placement, the 512-byte spare on both bus widths, the refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/schemes/replacement/BBMgr_GBBM2_UPCB.h"
#include "tests/bbm/codes/code_reference.h"
#include "tests/bbm/schemes/replacement/gbbm_geometries.h"
#include "tests/bbm/schemes/table_page/TablesTestUtil.h"

namespace {

using bbmtest::Raised;
using namespace gbbmtest;

// 64 blocks: UBA from 2, RBA 40..63, unlocked part from 20; user blocks 2..39
// are logical 0..37, the PCB blocks logical 38..40.
const AreaSet kSmall{2, 40, 24, 20};
constexpr uint32_t kUserBlocks = 38;

std::string Settings(const AreaSet& a, const std::string& location = "0") {
    return "Bad block handling type=28\n" + AreaText(a) +
           "OS: Start block=0\nOS: Number of blocks=10\nLPCB location in image file=" + location + "\n";
}

// Every byte of every page differs from its neighbours and between pages.
Bytes FullImage(const bbmtest::Geometry& g) {
    Bytes img(static_cast<size_t>(g.BlockBytes()) * g.img_blocks);
    for (size_t i = 0; i < img.size(); ++i) {
        const size_t page = i / g.PageBytes();
        img[i] = static_cast<uint8_t>(i * 7 + page * 13 + (i >> 9));
    }
    return img;
}

Bytes ImagePage(const bbmtest::Geometry& g, const Bytes& img, uint32_t block, uint32_t page) {
    return Slice(img.data(), (size_t{block} * g.pages_per_blk + page) * g.PageBytes(), g.PageBytes());
}

std::unique_ptr<bbmtest::SchemeHarness> Rig(const bbmtest::Geometry& g, const std::string& settings, Bytes& img,
                                            host::HostConfig cfg = {}) {
    auto h = Harness(g, settings, cfg);
    img = FullImage(g);
    h->LoadImage(img);
    return h;
}

bbmtest::Geometry Small2K8() { return replgeo::Make(64, 64, 2048, 64, 8); }
bbmtest::Geometry Small2K16() { return replgeo::Make(64, 64, 1024, 32, 16); }

TEST(Gbbm2Upcb, LpcbLocationPostsItsLineAndWorksAsZeroOrOne) {
    struct Case {
        const char* value;
        const char* line;
        uint32_t location;
    };
    const Case cases[] = {
        {"0", "m_LPCB_Location=0, Next block after UPCB#2", 0},
        {"1", "m_LPCB_Location=1, Last block of device image", 1},
        {"2", "m_LPCB_Location=2, Last block of device image (DLL handle)", 0},
        {"5", "Error: m_LPCB_Location = 5 is larger than 2", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Bytes img;
        auto h = Rig(Small2K8(), Settings(kSmall, c.value), img);
        auto& s = static_cast<BBMgr_GBBM2_UPCB&>(h->Build());
        EXPECT_EQ(s.LpcbLocation(), c.location);
        const auto& log = h->Log();
        ASSERT_GE(log.size(), 2u);
        EXPECT_EQ(log.back(), c.line);
        EXPECT_EQ(log[log.size() - 2], "m_UnlockedAreaStartBlk=20");
        // Where the LPCB's first page comes from.
        ASSERT_EQ(h->PowerUp({}), 0);
        ImagePageInfo w = h->Window(0, 64);
        BadBlockMgr::DATA_MODE_E mode;
        uint8_t* ptr[4];
        s.PageDataGet(kUserBlocks + 2, 0, mode, ptr, w);
        const Bytes src = ImagePage(Small2K8(), img, c.location == 1 ? 63 : kUserBlocks + 2, 0);
        EXPECT_EQ(Slice(ptr[0], 1024, 1024), Slice(src.data(), 1024, 1024));
    }
    // The line comes before the area checks.
    Bytes img;
    auto h = Rig(Small2K8(), Settings(AreaSet{2, 30, 24, 20}, "7"), img);
    const auto e = Raised([&] { h->Build(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->text, "RBA area is not at the end of the device");
    EXPECT_TRUE(tablestest::Logged(*h, "Error: m_LPCB_Location = 7 is larger than 2"));
}

// The socket's three PCB blocks with bad blocks on three sockets.
struct Layout {
    std::vector<std::pair<uint32_t, uint8_t>> bad;
    uint32_t upcb1[4], upcb2[4], lpcb[4];
    Entries unlocked[4], locked[4];
};

const Layout kLayout = {{{5, 0x1}, {25, 0x2}, {40, 0x4}, {63, 0x8}},
                        {40, 40, 41, 40},
                        {41, 41, 42, 41},
                        {63, 63, 63, 62},
                        {{}, {{25, 42}}, {}, {}},
                        {{{5, 62}}, {}, {}, {}}};

TEST(Gbbm2Upcb, FirstPcbPagesLieOverTheImagePagesAndUpcb2NamesUpcb1) {
    struct Case {
        const char* name;
        bbmtest::Geometry g;
        bool high_first;
        uint32_t location;
        bool narrow_window;  // only the requested block
    };
    const Case cases[] = {
        {"8-bit, location 0", Small2K8(), true, 0, false},
        {"8-bit, location 1", Small2K8(), true, 1, false},
        {"8-bit, location 1, one-block windows", Small2K8(), true, 1, true},
        {"16-bit, location 0, one-block windows", Small2K16(), true, 0, true},
        {"16-bit exchanged, location 1", Small2K16(), false, 1, false},
        {"16-bit exchanged, location 1, one-block windows", Small2K16(), false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host::HostConfig cfg;
        cfg.options[8] = c.high_first;
        Bytes img;
        auto h = Rig(c.g, Settings(kSmall, std::to_string(c.location)), img, cfg);
        auto& s = static_cast<BBMgr_GBBM2_UPCB&>(h->Build());
        ASSERT_EQ(h->PowerUp(kLayout.bad), 0);
        const auto order = [&](Bytes b) { return c.high_first ? b : Swapped(b); };
        const Bytes g2k =
            order({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
        const Bytes ff(512, 0xFF);
        for (uint32_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const uint32_t logical = kUserBlocks + i;
            ImagePageInfo w = c.narrow_window ? h->Window(logical, 1) : h->Window(0, 64);
            BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
            uint8_t* ptr[4] = {};
            s.PageDataGet(logical, 0, mode, ptr, w);
            EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
            const Bytes src = ImagePage(c.g, img, i == 2 && c.location == 1 ? 63 : logical, 0);
            for (int d = 0; d < 4; ++d) {
                SCOPED_TRACE(d);
                EXPECT_EQ(s.UPCB1(d), kLayout.upcb1[d]);
                EXPECT_EQ(s.UPCB2(d), kLayout.upcb2[d]);
                EXPECT_EQ(s.LPCB(d), kLayout.lpcb[d]);
                const uint32_t named = i == 0 ? kLayout.upcb2[d] : i == 1 ? kLayout.upcb1[d] : kLayout.lpcb[d];
                const Bytes head = order(Header(i == 2, named));
                Bytes want = src;
                for (int k = 0; k < 2; ++k) {
                    std::copy(head.begin(), head.end(), want.begin() + 512 * k);
                    std::copy(g2k.begin(), g2k.end(), want.begin() + 2048 + 16 * k);
                }
                EXPECT_EQ(Slice(ptr[d], 0, c.g.PageBytes()), want);
            }
            // Page 1: the map of its kind twice; both UPCB blocks the unlocked one.
            s.PageDataGet(logical, 1, mode, ptr, w);
            EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
            for (int d = 0; d < 4; ++d) {
                Bytes m = order(MapSectors(i == 2 ? kLayout.locked[d] : kLayout.unlocked[d], 40, 1));
                Bytes start = ff;
                std::memcpy(start.data(), m.data(), 4);
                Bytes want;
                for (const Bytes* x : {&m, &m, &start, &start}) want.insert(want.end(), x->begin(), x->end());
                for (int k = 0; k < 4; ++k) want.insert(want.end(), g2k.begin(), g2k.end());
                EXPECT_EQ(Slice(ptr[d], 0, c.g.PageBytes()), want) << "DUT " << d;
            }
            s.PageDataGet(logical, 2, mode, ptr, w);
            EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
            EXPECT_EQ(Slice(ptr[0], 0, c.g.PageBytes()), Bytes(c.g.PageBytes(), 0xFF));
        }
    }
}

TEST(Gbbm2Upcb, ImagePagesOutsideTheWindowAreFetchedAndAnAbsentOneIs40) {
    const bbmtest::Geometry g = Small2K8();
    Bytes img;
    auto h = Rig(g, Settings(kSmall, "1"), img);
    auto& s = static_cast<BBMgr_GBBM2_UPCB&>(h->Build());
    ASSERT_EQ(h->PowerUp({}), 0);
    BadBlockMgr::DATA_MODE_E mode;
    uint8_t* ptr[4];
    ImagePageInfo w = h->Window(0, 1);
    for (uint32_t block : {0u, 63u}) {
        s.PageDataGetExtra(block, 5, mode, ptr, w);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
        EXPECT_EQ(Slice(ptr[3], 0, g.PageBytes()), ImagePage(g, img, block, 5)) << block;
    }
    EXPECT_EQ(Raised([&] { s.PageDataGetExtra(64, 0, mode, ptr, w); })->code, 40u);
    EXPECT_EQ(Raised([&] { s.PageDataGetExtra(0, 64, mode, ptr, w); })->code, 40u);

    // The host holds 40 image blocks while the scheme counts 64: its last
    // device block cannot be fetched.
    bbmtest::Geometry short_image = g;
    short_image.img_blocks = 40;
    auto hs = Harness(short_image, Settings(kSmall, "1"));
    hs->Params().img_blocks = 64;
    auto& ss = static_cast<BBMgr_GBBM2_UPCB&>(hs->Build());
    ASSERT_EQ(hs->PowerUp({}), 0);
    ImagePageInfo ws = hs->Window(kUserBlocks, 2);
    const auto e = Raised([&] { ss.PageDataGet(kUserBlocks + 2, 0, mode, ptr, ws); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 40u);
    EXPECT_EQ(e->file, "..\\BBMgr_GBBM2_UPCB");
}

TEST(Gbbm2Upcb, ReadJobsReadThePcbBlocksIntoTheWindowOnly) {
    struct Case {
        uint32_t location;
        uint32_t first, count;  // the window
        uint32_t lpcb_at;       // image block of the LPCB read; 0: refused
    };
    const Case cases[] = {{0, 0, 64, kUserBlocks + 2}, {1, 0, 64, 63}, {1, kUserBlocks, 3, 0}, {0, kUserBlocks, 3, 40}};
    const bbmtest::Geometry g = Small2K8();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.location) + " " + std::to_string(c.first));
        Bytes img;
        auto h = Rig(g, Settings(kSmall, std::to_string(c.location)), img);
        BadBlockMgr& s = h->Build();
        ASSERT_EQ(h->PowerUp({}), 0);
        EXPECT_EQ(s.NumBlocksReadGet(), kUserBlocks + 3);
        ImagePageInfo w = h->Window(c.first, c.count);
        uint8_t* out = nullptr;
        s.PageDataGetRead(kUserBlocks, 3, out, w);
        EXPECT_EQ(out, w.beg_data_p + (uint64_t{kUserBlocks - c.first} * 64 + 3) * g.PageBytes());
        if (c.lpcb_at == 0) {
            const auto e = Raised([&] { s.PageDataGetRead(kUserBlocks + 2, 3, out, w); });
            ASSERT_TRUE(e.has_value());
            EXPECT_EQ(e->code, 40u);
            continue;
        }
        s.PageDataGetRead(kUserBlocks + 2, 3, out, w);
        EXPECT_EQ(out, w.beg_data_p + (uint64_t{c.lpcb_at - c.first} * 64 + 3) * g.PageBytes());
    }
}

// 512 main words: the 512-byte spare form on both bus widths.
TEST(Gbbm2Upcb, FiveHundredTwelveWordPagesCarryThe512ByteSpareOnBothBuses) {
    struct Case {
        bbmtest::Geometry g;
        bool high_first;
    };
    const Case cases[] = {{replgeo::G512(), true}, {replgeo::G1K16(), true}, {replgeo::G1K16(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.g.data_width) + (c.high_first ? " high first" : " exchanged"));
        host::HostConfig cfg;
        cfg.options[8] = c.high_first;
        auto h = Harness(c.g, Settings(AreaSet{}), cfg);
        auto& s = static_cast<BBMgr_GBBM2_UPCB&>(h->Build());
        ASSERT_EQ(h->PowerUp({}), 0);
        const uint32_t main = c.g.page_size * c.g.data_width / 8;
        Bytes want = Header(false, 1001);
        want.resize(main, 0xFF);
        // Page number RBA start x 32 (1000 x 32 = 0x7D00), FE FF FF, the code, 00 00.
        const Bytes code = PairCode(want.data(), false);
        const Bytes spare = {0x00, 0x7D, 0x00, 0xFE, 0xFF, 0xFF, code[0], code[1], code[2], 0x00, 0x00};
        want.insert(want.end(), spare.begin(), spare.end());
        want.resize(c.g.PageBytes(), 0xFF);
        const Bytes got = Slice(s.PcbPage(gbbm::kUnlockedHeader, 0), 0, c.g.PageBytes());
        EXPECT_EQ(got, c.g.data_width == 16 && !c.high_first ? Swapped(want) : want);
    }
}

TEST(Gbbm2Upcb, InitializeRefusals) {
    struct Refusal {
        const char* what;
        AreaSet areas;
        const char* text;
        bbmtest::Geometry geometry;
    };
    bbmtest::Geometry small_image = replgeo::G512();
    small_image.img_blocks = 20;
    const Refusal cases[] = {
        {"RBA of two", {4, 1022, 2, 500}, "RBA area: Number of blocks too small for the PCB blocks", replgeo::G512()},
        {"image too small", {4, 1000, 24, 10}, "Image blks too few for UBA and RBA areas", small_image},
        {"RBA short of the end", {4, 990, 24, 500}, "RBA area is not at the end of the device", replgeo::G512()},
        {"1 KB pages on 8 bits", {4, 1000, 24, 500}, "Page geometry not supported by this bad block scheme",
         replgeo::Make(1024, 32, 1024, 32, 8)},
        {"4 KB pages on 16 bits", {4, 1000, 24, 500}, "Page geometry not supported by this bad block scheme",
         replgeo::Make(1024, 64, 2048, 64, 16)},
        {"2 KB pages with 32 spare bytes", {4, 1000, 24, 500}, "Page geometry not supported by this bad block scheme",
         replgeo::Make(1024, 64, 2048, 32, 8)},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        auto h = Harness(c.geometry, Settings(c.areas));
        const auto e = Raised([&] { h->Build(); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, c.text);
        EXPECT_EQ(e->file, "..\\BBMgr_GBBM2_UPCB");
    }
    auto h = Harness(replgeo::G512(), "Bad block handling type=28\n" + AreaText(AreaSet{}) +
                                          "OS: Start block=0\nOS: Number of blocks=10\n");
    const auto e = Raised([&] { h->Build(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->text, "Missing parameter: LPCB location in image file");
}

TEST(Gbbm2Upcb, ASecondInitializeKeepsItsBuffersAndThisDeviceIsServed) {
    auto h = Harness(bbmtest::ThisDevice(), Settings(AreaSet{}));
    auto& s = static_cast<BBMgr_GBBM2_UPCB&>(h->Build());
    const uint8_t* before = s.PcbPage(gbbm::kLockedMap, 2);
    s.Initialize();
    EXPECT_EQ(s.PcbPage(gbbm::kLockedMap, 2), before);
    ASSERT_EQ(h->PowerUp({{5, 0x4}}), 0);
    EXPECT_EQ(s.List(2)[0].companion, 1022u);
    EXPECT_EQ(s.NumBlocksProgGet(), 999u);
    ImagePageInfo w = h->Window(0, 1024);
    BadBlockMgr::DATA_MODE_E mode;
    uint8_t* ptr[4];
    EXPECT_FALSE(Raised([&] { s.PageDataGet(998, 0, mode, ptr, w); }).has_value());
    EXPECT_EQ(ref::ToHex(ptr[2], 8), "4C 4F 43 4B 50 43 48 44");
    EXPECT_EQ(Raised([&] { s.PageDataGet(999, 0, mode, ptr, w); })->code, 40u);
}

}  // namespace
