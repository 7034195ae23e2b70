// AMAX GBBM v2.2: the pages of GBBM v2.2 for the SMD image format, rebuilt
// from the lists as they stand at every request for block 0 page 0 and at no
// other request; its own texts.
#include <gtest/gtest.h>

#include "bbm/schemes/replacement/BBMgr_GBBM22_AMAX.h"
#include "tests/bbm/codes/code_reference.h"
#include "tests/bbm/schemes/replacement/gbbm_geometries.h"
#include "tests/bbm/schemes/table_page/TablesTestUtil.h"

namespace {

using bbmtest::Raised;
using namespace gbbmtest;
using Scheme = BBMgr_GBBM22_AMAX;

// Takes the v2.2 settings text and swaps its first line for one with the wanted type number,
// keeping everything from the first newline on. Types 95 and 112 therefore run on identical area
// settings.
std::string Settings(uint32_t id, const AreaSet& a, const std::string& extra = "") {
    const std::string v22 = Gbbm22Settings(a, extra);
    return "Bad block handling type=" + std::to_string(id) + v22.substr(v22.find('\n'));
}

TEST(Gbbm22Amax, ProgramsTheSamePagesAsGbbm22) {
    // One mask bit per entry, so the four sockets have different lists and a mix-up between
    // sockets would show.
    const tablestest::BadList bad = {{5, 0x1}, {600, 0x2}, {1001, 0x4}, {1023, 0x8}};
    for (const bbmtest::Geometry& g : {replgeo::G512(), replgeo::G1K16(), replgeo::G2K16(), bbmtest::ThisDevice()}) {
        SCOPED_TRACE(g.PageBytes());
        std::array<tablestest::ProgramRun, 2> runs;
        for (int k = 0; k < 2; ++k) {
            // Run 0 is type 95 and run 1 is type 112, each on a fresh harness so that no state
            // passes from one to the other.
            auto h = Harness(g, Settings(k == 0 ? 95 : 112, AreaSet{}));
            h->Build();
            ASSERT_EQ(h->PowerUp(bad), 0);
            // Only blocks 0-3 and those from 996 up are compared; the user blocks between them are
            // left out.
            runs[k] = tablestest::RunProgram(*h, bad, [](uint32_t block, uint32_t) { return block < 4 || block >= 996; });
        }
        for (int d = 0; d < 4; ++d) {
            // Without this check two runs that programmed nothing would compare as equal.
            EXPECT_FALSE(runs[1].dut[d].pages.empty());
            EXPECT_TRUE(runs[0].dut[d].pages == runs[1].dut[d].pages) << "DUT " << d;
        }
    }
}

TEST(Gbbm22Amax, OnlyBlockZeroPageZeroRebuildsThePages) {
    auto h = Harness(replgeo::G512(), Settings(112, AreaSet{}));
    // The cast relies on the settings naming type 112, because Build returns the base type while
    // PcbPage and List belong to the scheme.
    auto& s = static_cast<Scheme&>(h->Build());
    ASSERT_EQ(h->PowerUp({}), 0);
    const std::string empty = "FE FC 01 00 FF FF FF FF";
    // A block listed after power-up shows in the maps only after a rebuild.
    s.ReportBadBlock(0x2, 700);
    ImagePageInfo w = h->Window(0, 1024);
    BadBlockMgr::DATA_MODE_E mode;
    uint8_t* ptr[4];
    struct Request {
        uint32_t block, page;
        const char* map;  // DUT 2's unlocked map afterwards
    };
    // The order matters: the request that rebuilds comes last, since after it the map could no
    // longer show that the others left it alone. In its result BC 02 is 0x02BC, block 700, low
    // byte first.
    const Request requests[] = {
        {0, 1, "FE FC 01 00 FF FF FF FF"},
        {1, 0, "FE FC 01 00 FF FF FF FF"},
        {996, 0, "FE FC 01 00 FF FF FF FF"},
        {0, 0, "FE FC 01 00 BC 02 04 00"},
    };
    for (const Request& r : requests) {
        SCOPED_TRACE(std::to_string(r.block) + ":" + std::to_string(r.page));
        s.PageDataGet(r.block, r.page, mode, ptr, w);
        EXPECT_EQ(ref::ToHex(s.PcbPage(gbbm::kUnlockedMap, 1), 8), r.map);
        // Mask 0x2 listed the block on DUT 1 only, so DUT 0 keeps its empty map even through the
        // rebuild.
        EXPECT_EQ(ref::ToHex(s.PcbPage(gbbm::kUnlockedMap, 0), 8), empty);
    }
    EXPECT_EQ(s.List(1)[0].companion, 1004u);
    // A second rebuild with the lists unchanged gives the same pages.
    std::vector<Bytes> before;
    // The pages are copied out because the next request builds them again behind the same PcbPage
    // calls.
    for (uint32_t k = 0; k < 7; ++k) before.push_back(Slice(s.PcbPage(static_cast<gbbm::SpecialBlock>(k), 1), 0, 528));
    s.PageDataGet(0, 0, mode, ptr, w);
    for (uint32_t k = 0; k < 7; ++k)
        EXPECT_EQ(Slice(s.PcbPage(static_cast<gbbm::SpecialBlock>(k), 1), 0, 528), before[k]) << "kind " << k;
}

TEST(Gbbm22Amax, ARebuildRepeatsTheMapReportAndTheRequestGoesOn) {
    host::HostConfig cfg;
    cfg.miscompare.kind = host::MisCompareConfig::kStop;
    // RBA 700..1023: room for 318 listed blocks.
    auto h = Harness(replgeo::G512(), Settings(112, AreaSet{0, 700, 324, 100}), cfg);
    auto& s = static_cast<Scheme&>(h->Build());
    tablestest::BadList bad;
    // Blocks 200-454 all lie below the replacement area at 700, and 255 is under its room of 318,
    // so it is the map table that runs out and not the area.
    for (uint32_t i = 0; i < 255; ++i) bad.push_back({200 + i, 0x4});
    EXPECT_EQ(h->PowerUp(bad), 1);
    ImagePageInfo w = h->Window(0, 1024);
    BadBlockMgr::DATA_MODE_E mode;
    uint8_t* ptr[4];
    // The power-up was stopped by this report, but the same report during a rebuild neither raises
    // an error nor holds back the data: the pointer is still the start of the window.
    EXPECT_FALSE(Raised([&] { s.PageDataGet(0, 0, mode, ptr, w); }).has_value());
    EXPECT_EQ(ptr[0], w.beg_data_p);
    const std::string line = "Map table is too small for 255 blocks on DUT3 \n";
    int lines = 0;
    for (const auto& l : h->Log()) lines += l == line;
    // One line comes from the power-up and one from the rebuild.
    EXPECT_EQ(lines, 2);
    ASSERT_EQ(h->Reports().size(), 2u);
    EXPECT_EQ(h->Reports()[1].mask, 0x4);
}

// No user blocks: logical block 0 is PCB block 0, blank after the rebuild.
TEST(Gbbm22Amax, WithoutUserBlocksBlockZeroIsTheFirstPcbBlock) {
    // The image is cut to the 24 blocks of the area at 1000, which leaves no user blocks in front
    // of it.
    bbmtest::Geometry g = replgeo::G512();
    g.img_blocks = 24;
    auto h = Harness(g, Settings(112, AreaSet{0, 1000, 24, 500}));
    auto& s = static_cast<Scheme&>(h->Build());
    ASSERT_EQ(h->PowerUp({}), 0);
    EXPECT_EQ(s.Areas().uba_blocks, 0u);
    EXPECT_EQ(h->Translate(0)[0], 1000u);
    // Listed after power-up, so 58 02 (0x0258 = 600) in the map below proves that the rebuild ran
    // although the page handed out is blank.
    s.ReportBadBlock(0x1, 600);
    ImagePageInfo w = h->Window(0, 24);
    // Starts as the other value, so finding GANG afterwards proves that the call set it.
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SET;
    uint8_t* ptr[4];
    s.PageDataGet(0, 0, mode, ptr, w);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_EQ(Slice(ptr[0], 0, 528), Bytes(528, 0xFF));
    EXPECT_EQ(ref::ToHex(s.PcbPage(gbbm::kUnlockedMap, 0), 8), "FE FC 01 00 58 02 04 00");
}

TEST(Gbbm22Amax, RefusalsCarryItsFileName) {
    struct Refusal {
        const char* what;
        AreaSet areas;
        std::string extra;
        uint32_t code;
        const char* text;
        bbmtest::Geometry geometry;
        uint32_t work_space;
    };
    // Each case breaks one condition. The work space of 59135 bytes is one short of seven pages of
    // 2112 bytes for each of four sockets (7 * 4 * 2112 = 59136).
    const Refusal cases[] = {
        {"RBA of five", {4, 1019, 5, 500}, "", 553, "RBA area: Number of blocks too small for the PCB blocks",
         replgeo::G512(), 65536},
        {"1 KB pages on 8 bits", {4, 1000, 24, 500}, "", 553, "Page geometry not supported by this bad block scheme",
         replgeo::Make(1024, 32, 1024, 32, 8), 65536},
        {"work space", {4, 1000, 24, 500}, "", 545, "Work space too small for PCB pages", bbmtest::ThisDevice(),
         59135},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        host::HostConfig cfg;
        cfg.work_space_bytes = c.work_space;
        auto h = Harness(c.geometry, Settings(112, c.areas, c.extra), cfg);
        const auto e = Raised([&] { h->Build(); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, c.code);
        EXPECT_EQ(e->text, c.text);
        EXPECT_EQ(e->file, "..\\BBMgr_GBBM22_AMAX");
    }
    // 32 is the first count above the limit of 31. The text is put together by hand here because
    // the entry and EPIA lines have to follow the area lines.
    auto h = Harness(replgeo::G512(),
                     "Bad block handling type=112\n" + AreaText(AreaSet{}) + "NumOfPartEntry=32\nEPIAID=1\nEPIASize=2\n");
    EXPECT_EQ(Raised([&] { h->Build(); })->text, "NumOfPartEntry exceeds 31");
}

}  // namespace
