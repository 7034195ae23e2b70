// Samsung GBBM2.2 for PIA files: the partitions read until the first missing
// one, in blocks or bytes; one-sector maps; the 2 KB pages with their 4-byte
// codes; the PCB blocks read back; the refusals.
#include <gtest/gtest.h>

#include "bbm/schemes/replacement/BBMgr_GBBM2_PIA_RFS121.h"
#include "tests/bbm/codes/code_reference.h"
#include "tests/bbm/schemes/replacement/gbbm_geometries.h"
#include "tests/bbm/schemes/table_page/TablesTestUtil.h"

namespace {

using bbmtest::Raised;
using namespace gbbmtest;
using Scheme = BBMgr_GBBM2_PIA_RFS121;
using Parts = std::vector<std::vector<uint32_t>>;

std::string PartText(const Parts& parts) {
    std::string t;
    const char* fields[4] = {"ID", "Attribute", "Start", "Length"};
    // The inner loop runs over the fields a partition actually has. A row such as {7, 8, 11}
    // therefore leaves out its Length setting and produces the missing one.
    for (size_t i = 0; i < parts.size(); ++i)
        for (size_t f = 0; f < parts[i].size(); ++f)
            t += "Partition " + std::to_string(i + 1) + " " + fields[f] + "=" + std::to_string(parts[i][f]) + "\n";
    return t;
}

// A null format leaves the setting out, while "0" means blocks and "1" means bytes.
std::string Settings(const AreaSet& a, const Parts& parts, const char* format = "0") {
    std::string s = "Bad block handling type=77\n" + AreaText(a) + PartText(parts);
    if (format != nullptr) s += std::string("Partition Table Format start size=") + format + "\n";
    return s;
}

// A sector's 2 KB group: FF FF FF FF FF FE FF FF, the complemented pair
// layout, F0 for an even number of one bits, A0 for an odd one, FF.
Bytes Group(const Bytes& sector) {
    Bytes g = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF};
    const Bytes code = PairCode(sector.data(), true);
    g.insert(g.end(), code.begin(), code.end());
    int ones = 0;
    for (uint8_t b : sector) ones += __builtin_popcount(b);
    // The parity byte lands at offset 11, right after the three code bytes.
    g.push_back(ones % 2 ? 0xA0 : 0xF0);
    g.resize(16, 0xFF);
    return g;
}

TEST(Gbbm2Pia, PartitionsAreReadUntilTheFirstMissingSetting) {
    struct Case {
        const char* name;
        Parts parts;
        const char* format;
        // read counts the partitions found before a setting was missing, while page holds the
        // records that reach the table. They differ when partition 2 has a zero start or length:
        // its own record is still written, but partition 3 is not. A zero start in partition 1
        // does not end the table.
        uint32_t read;
        Parts page;  // the records written
    };
    // A block is 64 * 2048 = 131072 bytes. In the last case 262144 gives 2, 262143 gives 1 and
    // 100000 gives 0.
    const Case cases[] = {
        {"none, no format setting", {}, nullptr, 0, {}},
        {"1 at block 0, 2 and 3 set", {{1, 2, 0, 5}, {3, 4, 5, 6}, {7, 8, 11, 12}}, "0", 3,
         {{1, 2, 0, 5}, {3, 4, 5, 6}, {7, 8, 11, 12}}},
        {"all three set", {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}, "0", 3,
         {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}}},
        {"2 starting at 0", {{1, 2, 0, 5}, {3, 4, 0, 6}, {7, 8, 11, 12}}, "0", 3, {{1, 2, 0, 5}, {3, 4, 0, 6}}},
        {"2 of length 0", {{1, 2, 0, 5}, {3, 4, 5, 0}, {7, 8, 11, 12}}, "0", 3, {{1, 2, 0, 5}, {3, 4, 5, 0}}},
        {"3 without its length", {{1, 2, 0, 5}, {3, 4, 5, 6}, {7, 8, 11}}, "0", 2, {{1, 2, 0, 5}, {3, 4, 5, 6}}},
        {"bytes, rounding down", {{1, 2, 262144, 262143}, {3, 4, 100000, 131072}}, "1", 2,
         {{1, 2, 2, 1}, {3, 4, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = Harness(bbmtest::ThisDevice(), Settings(AreaSet{}, c.parts, c.format));
        auto& s = static_cast<Scheme&>(h->Build());
        // The number of records is already settled after Build, before any bad block is read.
        EXPECT_EQ(s.PartitionNum(), c.page.size());
        ASSERT_EQ(h->PowerUp({}), 0);
        EXPECT_EQ(Slice(s.PcbPage(gbbm::kPartitionPage, 2), 0, 512), XsrPage(c.page));
        char last[160];
        const std::vector<uint32_t> z = {0, 0, 0, 0};
        // The log shows the last complete partition with its values as set, not converted to
        // blocks. If partition 3 lacks its length, partition 2 is printed; with no partition, four
        // zeros are.
        const std::vector<uint32_t>& l = c.read == 0 ? z : c.parts[c.read - 1];
        std::snprintf(last, sizeof last,
                      "Last partition info = %d, ID = %4X, Attribute = %4X, Start = %4X, m_Length = %4X, \n",
                      static_cast<int>(c.read), l[0], l[1], l[2], l[3]);
        const std::vector<std::string> want = {"Partition info number is " + std::to_string(c.read) + " \n", last};
        std::vector<std::string> got;
        for (const auto& line : h->Log()) {
            if (line.rfind("Partition info", 0) == 0 || line.rfind("Last partition", 0) == 0) got.push_back(line);
            // The caught miss leaves no trace.
            EXPECT_EQ(line.find("Missing"), std::string::npos) << line;
        }
        EXPECT_EQ(got, want);
    }
    // The format setting is needed once a record is written.
    auto h = Harness(bbmtest::ThisDevice(), Settings(AreaSet{}, {{1, 2, 0, 5}}, nullptr));
    h->Build();
    const auto e = Raised([&] { h->PowerUp({}); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Missing parameter: Partition Table Format start size");
}

TEST(Gbbm2Pia, TwoKilobytePagesCarryTheirCodesAndPcbBlockThreeStaysBlank) {
    const Parts parts = {{256, 512, 0, 5}};
    for (bool high_first : {true, false}) {
        for (const bbmtest::Geometry& g : {bbmtest::ThisDevice(), replgeo::G2K16()}) {
            const bool swap = g.data_width == 16 && !high_first;
            // The byte order matters only on a 16-bit bus, so the 8-bit device runs once.
            if (g.data_width == 8 && !high_first) continue;
            SCOPED_TRACE(std::to_string(g.data_width) + (swap ? " exchanged" : ""));
            host::HostConfig cfg;
            cfg.options[8] = high_first;
            auto h = Harness(g, Settings(AreaSet{}, parts), cfg);
            auto& s = static_cast<Scheme&>(h->Build());
            // Block 1001 is bad on DUT 1 alone. The checks look at DUT 0, whose PCB must still
            // include 1001.
            ASSERT_EQ(h->PowerUp({{5, 0x1}, {600, 0x1}, {1001, 0x2}}), 0);
            const uint32_t pcb[6] = {1000, 1001, 1002, 1003, 1023, 1022};
            for (uint32_t n = 0; n < 6; ++n) EXPECT_EQ(s.PcbBlock(0, n), pcb[n]);
            ImagePageInfo w = h->Window(0, 1024);
            BadBlockMgr::DATA_MODE_E mode;
            uint8_t* ptr[4];
            const auto order = [&](Bytes b) { return swap ? Swapped(b) : b; };
            const Bytes ff(512, 0xFF), fg(16, 0xFF);
            const auto page = [&](const std::vector<Bytes>& sectors, const std::vector<Bytes>& groups) {
                Bytes p;
                for (const Bytes& x : sectors) {
                    const Bytes o = order(x);
                    p.insert(p.end(), o.begin(), o.end());
                }
                for (const Bytes& x : groups) {
                    const Bytes o = order(x);
                    p.insert(p.end(), o.begin(), o.end());
                }
                return p;
            };
            // The unlocked header names 1003 even though that block stays blank. The locked header
            // names 1023, the block it is written to.
            const Bytes uh = Header(false, 1003), lh = Header(true, 1023), part = XsrPage({{256, 512, 0, 5}});
            const Bytes um = MapSectors({{600, 1004}}, 1000, 1), lm = MapSectors({{5, 1021}}, 1000, 1);
            // The last two sectors of a map page carry only the first four bytes of the map, and
            // the rest is FF.
            const auto start = [&](const Bytes& m) {
                Bytes b = ff;
                std::copy(m.begin(), m.begin() + 4, b.begin());
                return b;
            };
            // This is the logical number of PCB block 0: physical 1000 less a UBA of 4.
            const uint32_t uba = 996;
            const auto at = [&](uint32_t n, uint32_t p) {
                s.PageDataGet(uba + n, p, mode, ptr, w);
                return Slice(ptr[0], 0, 2112);
            };
            // The blank sectors get blank groups, with no FE marker and no code.
            EXPECT_EQ(at(2, 0), page({uh, uh, ff, ff}, {Group(uh), Group(uh), fg, fg}));
            // The third and fourth groups repeat the code of the full map sector; they are not
            // computed over the shortened sectors they stand for.
            EXPECT_EQ(at(2, 1), page({um, um, start(um), start(um)}, {Group(um), Group(um), Group(um), Group(um)}));
            EXPECT_EQ(at(4, 0), page({lh, lh, part, part}, {Group(lh), Group(lh), Group(part), Group(part)}));
            EXPECT_EQ(at(4, 1), page({lm, lm, start(lm), start(lm)}, {Group(lm), Group(lm), Group(lm), Group(lm)}));
            for (uint32_t n : {0u, 1u, 2u, 3u, 4u, 5u})
                for (uint32_t p : {0u, 1u, 2u, 63u}) {
                    if ((n == 2 || n == 4) && p < 2) continue;
                    EXPECT_EQ(at(n, p), Bytes(2112, 0xFF)) << n << ":" << p;
                    // The first two PCB blocks are handed out in gang mode, one setting for all
                    // sockets, and the other four in set mode.
                    EXPECT_EQ(mode, n < 2 ? BadBlockMgr::DATA_MODE_GANG : BadBlockMgr::DATA_MODE_SET);
                }
        }
    }
    // A sector of all ones, and one bit off: F0 and A0.
    EXPECT_EQ(ref::ToHex(Group(Bytes(512, 0xFF)).data() + 8, 4), "FF FF FF F0");
    Bytes odd(512, 0xFF);
    odd[0] = 0xFE;
    EXPECT_EQ(Group(odd)[11], 0xA0);
}

TEST(Gbbm2Pia, OneSectorMapsHold127AndTheSocketListing128IsFailed) {
    // One sector has 128 slots of four bytes, and the leading bytes take the first, which leaves
    // 127 entries.
    for (uint32_t listed : {127u, 128u}) {
        SCOPED_TRACE(listed);
        // RBA 800..1023: room for 218 listed blocks.
        auto h = Harness(bbmtest::ThisDevice(), Settings(AreaSet{0, 800, 224, 100}, {}));
        auto& s = static_cast<Scheme&>(h->Build());
        tablestest::BadList bad;
        Entries want;
        for (uint32_t i = 0; i < listed; ++i) {
            bad.push_back({200 + i, 0x2});
            want.push_back({200 + i, 804 + i});
        }
        // The return value is 0 even with 128 listed blocks: the overflow shows up as a log line,
        // one report for DUT 1 and a blank map.
        EXPECT_EQ(h->PowerUp(bad), 0);
        const uint8_t* map = s.PcbPage(gbbm::kUnlockedMap, 1);
        if (listed == 127) {
            Bytes full = MapSectors(want, 800, 1);
            // In the buffer everything after the first sector is FF. The copies seen on a
            // programmed page are added only when the page is composed.
            full.resize(2048, 0xFF);
            EXPECT_EQ(Slice(map, 0, 2048), full);
            EXPECT_TRUE(h->Reports().empty());
            continue;
        }
        EXPECT_TRUE(tablestest::Logged(*h, "Map table is too small for 128 blocks on DUT2 \n"));
        ASSERT_EQ(h->Reports().size(), 1u);
        EXPECT_EQ(h->Reports()[0].mask, 0x2);
        EXPECT_EQ(Slice(map, 0, 2112), Bytes(2112, 0xFF));
    }
}

TEST(Gbbm2Pia, ReadJobsCoverThePcbBlocksAndRefusalsNameItsFile) {
    auto h = Harness(bbmtest::ThisDevice(), Settings(AreaSet{}, {}));
    BadBlockMgr& s = h->Build();
    ASSERT_EQ(h->PowerUp({}), 0);
    // Unlike the SMD scheme, this one counts the six PCB blocks for reading too, so both totals
    // are 1002.
    EXPECT_EQ(s.NumBlocksReadGet(), 996u + 6);
    EXPECT_EQ(s.NumBlocksProgGet(), 996u + 6);
    struct Refusal {
        const char* what;
        AreaSet areas;
        const char* text;
        bbmtest::Geometry geometry;
    };
    // Each row breaks one rule. 1019 + 5 does reach the end of the device but leaves fewer than
    // the six blocks the PCB needs, while 990 + 24 has enough blocks but ends at 1014.
    const Refusal cases[] = {
        {"RBA of five", {4, 1019, 5, 500}, "RBA area: Number of blocks too small for the PCB blocks",
         bbmtest::ThisDevice()},
        {"1 KB pages on 8 bits", {4, 1000, 24, 500}, "Page geometry not supported by this bad block scheme",
         replgeo::Make(1024, 32, 1024, 32, 8)},
        {"RBA short of the end", {4, 990, 24, 500}, "RBA area is not at the end of the device", bbmtest::ThisDevice()},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        auto hr = Harness(c.geometry, Settings(c.areas, {}));
        const auto e = Raised([&] { hr->Build(); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, c.text);
        EXPECT_EQ(e->file, "..\\BBMgr_GBBM2_PIA_RFS121");
    }
}

}  // namespace
