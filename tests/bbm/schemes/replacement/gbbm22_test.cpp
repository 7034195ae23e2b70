// GBBM v2.2 for the SMD image format: six PCB blocks and the replacements
// per socket, four-sector maps, the partition and EPIA pages, the pages on
// the synthetic geometries, the limits and the refusals.
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/schemes/replacement/BBMgr_GBBM22_SMDImageFormat.h"
#include "tests/bbm/codes/code_reference.h"
#include "tests/bbm/schemes/replacement/gbbm_geometries.h"
#include "tests/bbm/schemes/table_page/TablesTestUtil.h"

namespace {

using bbmtest::Raised;
using namespace gbbmtest;
using Scheme = BBMgr_GBBM22_SMDImageFormat;
using Pcb = std::array<uint32_t, 6>;

// A row holds the bad blocks of one socket and what the scheme must make of them. pcb lists the
// six PCB blocks in logical order: four good blocks upward from the RBA start, then two good
// blocks downward from the end of the device. With 1001 bad they are 1000, 1002, 1003, 1004 and
// 1023, 1022.
struct LayoutCase {
    const char* name;
    AreaSet areas;
    std::vector<uint32_t> bad;  // ascending
    Pcb pcb;
    // A bad block inside the RBA is listed as its own replacement, such as {1001, 1001}, and goes
    // into neither map.
    Entries replaced;  // the listed blocks and their replacements, list order
    // Blocks from the unlocked start on take replacements upward after the fourth PCB block, and
    // blocks below it take them downward after the sixth. With a clean RBA, 700 gets 1004 while 2
    // gets 1021, so the two runs approach each other from both ends.
    Entries unlocked_map, locked_map;
    const char* base_line = nullptr;  // the base check's line, where it cuts the list
};

// The fields are the UBA size, the RBA start, the RBA size and the first unlocked block. 1000 + 24
// reaches exactly 1024, the end of the device, which the scheme insists on.
const AreaSet kAreas{4, 1000, 24, 500};

// In the last row the RBA has 14 blocks and the PCB takes six, which leaves 1014..1021 for eight
// replacements. The ninth bad block, 608, therefore drops out of the list and of the map.
const LayoutCase kLayouts[] = {
    {"none", kAreas, {}, {1000, 1001, 1002, 1003, 1023, 1022}, {}, {}, {}},
    {"top block bad",
     kAreas,
     {5, 1023},
     {1000, 1001, 1002, 1003, 1022, 1021},
     {{5, 1020}, {1023, 1023}},
     {},
     {{5, 1020}}},
    {"RBA start + 1 bad",
     kAreas,
     {600, 1001},
     {1000, 1002, 1003, 1004, 1023, 1022},
     {{600, 1005}, {1001, 1001}},
     {{600, 1005}},
     {}},
    {"locked 5 then 10",
     kAreas,
     {5, 10},
     {1000, 1001, 1002, 1003, 1023, 1022},
     {{5, 1021}, {10, 1020}},
     {},
     {{5, 1021}, {10, 1020}}},
    {"below the UBA",
     kAreas,
     {2, 700},
     {1000, 1001, 1002, 1003, 1023, 1022},
     {{2, 1021}, {700, 1004}},
     {{700, 1004}},
     {{2, 1021}}},
    {"inside the RBA, the upward run passing it",
     kAreas,
     {700, 1004, 1010},
     {1000, 1001, 1002, 1003, 1023, 1022},
     {{700, 1005}, {1004, 1004}, {1010, 1010}},
     {{700, 1005}},
     {}},
    {"RBA 1010..1023, nine unlocked bad blocks",
     {0, 1010, 14, 500},
     {600, 601, 602, 603, 604, 605, 606, 607, 608},
     {1010, 1011, 1012, 1013, 1023, 1022},
     {{600, 1014}, {601, 1015}, {602, 1016}, {603, 1017}, {604, 1018}, {605, 1019}, {606, 1020}, {607, 1021}},
     {{600, 1014}, {601, 1015}, {602, 1016}, {603, 1017}, {604, 1018}, {605, 1019}, {606, 1020}, {607, 1021}},
     {},
     "To many bad blocks on Skt%d, need:10 blocks"},
};

TEST(Gbbm22, PcbBlocksReplacementsAndMapsPerSocket) {
    for (size_t c = 0; c < sizeof kLayouts / sizeof kLayouts[0]; ++c) {
        const LayoutCase& lc = kLayouts[c];
        SCOPED_TRACE(lc.name);
        auto h = Harness(bbmtest::ThisDevice(), Gbbm22Settings(lc.areas));
        auto& s = static_cast<Scheme&>(h->Build());
        // The rows take the sockets in turn, so the results are checked at different DUT
        // positions. The last row has index 6 and runs on DUT 2.
        const int dut = static_cast<int>(c % 4);
        std::vector<std::pair<uint32_t, uint8_t>> bad;
        for (uint32_t b : lc.bad) bad.push_back({b, static_cast<uint8_t>(1u << dut)});
        ASSERT_EQ(h->PowerUp(bad), 0);
        for (uint32_t n = 0; n < 6; ++n) EXPECT_EQ(s.PcbBlock(dut, n), lc.pcb[n]) << "PCB block " << n;
        // This must stop the test on a mismatch, because the loop below indexes the list by the
        // expected size.
        ASSERT_EQ(s.Listed(dut), lc.replaced.size());
        for (size_t i = 0; i < lc.replaced.size(); ++i) {
            EXPECT_EQ(s.List(dut)[i].block, lc.replaced[i].first);
            EXPECT_EQ(s.List(dut)[i].companion, lc.replaced[i].second);
        }
        const uint32_t rba = lc.areas.rba_start;
        // The maps store a replacement as its distance from the RBA start, so the expected sectors
        // need rba as well as the entries.
        EXPECT_EQ(Slice(s.PcbPage(gbbm::kUnlockedMap, dut), 0, 2048), MapSectors(lc.unlocked_map, rba, 4));
        EXPECT_EQ(Slice(s.PcbPage(gbbm::kLockedMap, dut), 0, 2048), MapSectors(lc.locked_map, rba, 4));
        // The two unlocked headers point at each other: the one for pcb[2] names pcb[3], and the
        // one for pcb[3] names pcb[2]. The locked header, written to pcb[4], names pcb[5].
        EXPECT_EQ(Slice(s.PcbPage(gbbm::kUnlockedHeader, dut), 0, 512), Header(false, lc.pcb[3]));
        EXPECT_EQ(Slice(s.PcbPage(gbbm::kSecondUnlockedHeader, dut), 0, 512), Header(false, lc.pcb[2]));
        EXPECT_EQ(Slice(s.PcbPage(gbbm::kLockedHeader, dut), 0, 512), Header(true, lc.pcb[5]));
        std::map<uint32_t, uint32_t> repl(lc.replaced.begin(), lc.replaced.end());
        // With the common areas this is 1024 - 24 - 4 = 996. The PCB blocks follow as logical
        // 996..1001, but only for programming; the read count ends with the user blocks.
        const uint32_t users = 1024 - lc.areas.rba_blocks - lc.areas.uba;
        EXPECT_EQ(s.NumBlocksProgGet(), users + 6);
        EXPECT_EQ(s.NumBlocksReadGet(), users);
        // Logical blocks start right after the UBA, so logical 1 is physical 5 with a UBA of 4. A
        // bad block inside the UBA is listed and mapped, yet no logical block reaches it.
        for (uint32_t k = 0; k < users; ++k) {
            const uint32_t p = k + lc.areas.uba;
            if (repl.count(p) == 0 && std::count(lc.bad.begin(), lc.bad.end(), p)) continue;  // cut from the list
            EXPECT_EQ(h->Translate(k)[dut], repl.count(p) ? repl[p] : p) << "logical " << k;
        }
        for (uint32_t n = 0; n < 6; ++n) EXPECT_EQ(h->Translate(users + n)[dut], lc.pcb[n]);
        EXPECT_EQ(Raised([&] { h->Translate(users + 6); })->code, 40u);
        if (lc.base_line != nullptr) {
            char line[80];
            // The message numbers the sockets downward from 4, so DUT 2 appears as Skt2 and DUT 0
            // would appear as Skt4.
            std::snprintf(line, sizeof line, lc.base_line, 4 - dut);
            EXPECT_TRUE(tablestest::Logged(*h, line));
            ASSERT_EQ(h->Reports().size(), 1u);
            EXPECT_EQ(h->Reports()[0].mask, 1u << dut);
        } else {
            EXPECT_TRUE(h->Reports().empty());
        }
    }
}

// The bad blocks in the order the map example lists them.
TEST(Gbbm22, MapEntriesFollowTheListOrder) {
    auto h = Harness(bbmtest::ThisDevice(), Gbbm22Settings(kAreas));
    auto& s = static_cast<Scheme&>(h->Build());
    // The notifications are called directly here so that the bad blocks can arrive out of
    // ascending order. The replacements are handed out in the order of arrival: 700 comes first
    // and gets the lower one.
    s.NewDevicesNotify();
    for (uint32_t b : {700u, 600u, 1001u}) s.ReportBadBlock(0x1, b);
    ASSERT_EQ(s.BadBlocksReadNotify(), 0);
    // Block 1001 is bad, so the PCB takes 1000, 1002, 1003 and 1004, and replacements start at
    // 1005. After the four leading bytes, 700 is 0x2BC, stored as BC 02 with offset 05 00; 600 is
    // 0x258, stored as 58 02 with offset 06 00. Block 1001 itself has no entry.
    EXPECT_EQ(ref::ToHex(s.PcbPage(gbbm::kUnlockedMap, 0), 13), "FE FC 01 00 BC 02 05 00 58 02 06 00 FF");
}

TEST(Gbbm22, PartitionAndEpiaPages) {
    struct Case {
        const char* what;
        std::vector<std::vector<uint32_t>> parts;
        std::string inf1, inf2;
        bool inf1_set, inf2_set;
    };
    std::vector<std::vector<uint32_t>> all31;
    // 31 is the largest count that fits: 16 bytes of page head plus 31 records of 16 bytes are
    // exactly 512.
    for (uint32_t i = 0; i < 31; ++i) all31.push_back({i + 1, 0x10 * i, 7 * i, 3});
    const std::string a251(251, 'a'), b252(252, 'b'), c300(300, 'c');
    const Case cases[] = {
        {"three partitions, texts missing",
         {{0x100, 0x200, 0, 5}, {1, 2, 5, 10}, {3, 4, 15, 20}},
         "",
         "",
         false,
         false},
        {"31 partitions, 251 and 252 characters", all31, a251, b252, true, true},
        {"a long text, then a short one", {{9, 9, 9, 9}}, c300, "ab", true, true},
    };
    // A case whose text is not set leaves out the setting line altogether. The expected page is
    // then the same as for an empty text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string extra = "NumOfPartEntry=" + std::to_string(c.parts.size()) + "\n";
        const char* fields[4] = {"ID", "Attribute", "Start", "Length"};
        for (size_t i = 0; i < c.parts.size(); ++i)
            for (int f = 0; f < 4; ++f)
                extra +=
                    "Partition " + std::to_string(i + 1) + " " + fields[f] + "=" + std::to_string(c.parts[i][f]) + "\n";
        if (c.inf1_set) extra += "EPIAInf1=" + c.inf1 + "\n";
        if (c.inf2_set) extra += "EPIAInf2=" + c.inf2 + "\n";
        // The later settings replace the common ones.
        std::string settings =
            "Bad block handling type=95\n" + AreaText(kAreas) + extra + "EPIAID=305419896\nEPIASize=4096\n";
        auto h = Harness(bbmtest::ThisDevice(), settings);
        auto& s = static_cast<Scheme&>(h->Build());
        ASSERT_EQ(h->PowerUp({}), 0);
        EXPECT_EQ(Slice(s.PcbPage(gbbm::kPartitionPage, 0), 0, 512), XsrPage(c.parts));
        const Bytes epia = Slice(s.PcbPage(gbbm::kEpiaPage, 3), 0, 512);
        // The settings give the ID in decimal: 305419896 is 0x12345678, stored with its low byte
        // first as 78 56 34 12.
        EXPECT_EQ(epia, EpiaPage(0x12345678, 4096, c.inf1, c.inf2));
        EXPECT_EQ(ref::ToHex(epia.data(), 4), "78 56 34 12");
    }
    // The worked first entry of three.
    std::string three = "Bad block handling type=95\n" + AreaText(kAreas) + "NumOfPartEntry=3\nEPIAID=1\nEPIASize=2\n";
    const uint32_t vals[3][4] = {{0x100, 0x200, 0, 5}, {1, 1, 1, 1}, {2, 2, 2, 2}};
    for (int i = 0; i < 3; ++i)
        for (int f = 0; f < 4; ++f)
            three += "Partition " + std::to_string(i + 1) + " " +
                     std::string(f == 0   ? "ID"
                                 : f == 1 ? "Attribute"
                                 : f == 2 ? "Start"
                                          : "Length") +
                     "=" + std::to_string(vals[i][f]) + "\n";
    auto h3 = Harness(bbmtest::ThisDevice(), three);
    auto& s3 = static_cast<Scheme&>(h3->Build());
    ASSERT_EQ(h3->PowerUp({}), 0);
    // Eight signature bytes, four more fixed bytes and the count 3 fill the first 16 bytes. The
    // first record follows as four 32-bit numbers, low byte first: 0x100, 0x200, 0 and 5.
    EXPECT_EQ(ref::ToHex(s3.PcbPage(gbbm::kPartitionPage, 1), 32),
              "58 53 52 50 41 52 54 49 00 10 01 00 03 00 00 00 00 01 00 00 00 02 00 00 00 00 00 00 05 00 00 00");
    // Three records end at 16 + 3 * 16 = 64, so this is the first byte after the table and must
    // still be blank.
    EXPECT_EQ(s3.PcbPage(gbbm::kPartitionPage, 1)[64], 0xFF);
}

// This device: 2 KB pages on an 8-bit bus, every PCB page composed or blank.
TEST(Gbbm22, TwoKilobytePagesOnEightBits) {
    auto h = Harness(bbmtest::ThisDevice(), Gbbm22Settings(kAreas, "EPIAInf1=SMD\n"));
    h->Build();
    // Both bad blocks are on DUT 1 only. DUT 0 keeps an empty map, which the checks at the end
    // rely on.
    const tablestest::BadList bad = {{5, 0x2}, {600, 0x2}};
    ASSERT_EQ(h->PowerUp(bad), 0);
    // The filter looks at physical block numbers and keeps just the pages that land in the RBA.
    const tablestest::ProgramRun run =
        tablestest::RunProgram(*h, bad, [](uint32_t block, uint32_t) { return block >= 1000; });
    const Bytes blank(2112, 0xFF);
    const Bytes epia = EpiaPage(0x12345678, 4096, "SMD", "");
    const Bytes um = MapSectors({{600, 1004}}, 1000, 4), lm = MapSectors({{5, 1021}}, 1000, 4);
    const auto sector = [](const Bytes& m, int i) { return Slice(m.data(), 512 * i, 512); };
    const Bytes u0 = sector(um, 0), u1 = sector(um, 1), l0 = sector(lm, 0), l1 = sector(lm, 1);
    const Bytes part = XsrPage({{256, 512, 0, 5}});
    // PCB block n on DUT 1: 1000, 1001 blank; 1002 first UPCB; 1003 second; 1023 LPCB; 1022 blank.
    for (uint32_t p = 0; p < 64; ++p) {
        SCOPED_TRACE(p);
        for (uint32_t b : {1000u, 1001u, 1022u}) EXPECT_EQ(*run.Page(1, b, p), blank) << b;
        // Each sector is written twice in a row. Page 0 pairs the header with the EPIA data, and
        // page 1 holds the first two map sectors, again doubled.
        const Bytes first = p == 0   ? V22Page({Header(false, 1003), Header(false, 1003), epia, epia}, false)
                            : p == 1 ? V22Page({u0, u0, u1, u1}, false)
                                     : blank;
        // The second copy differs from the first only in its header, which names 1002 instead of
        // 1003.
        const Bytes second = p == 0   ? V22Page({Header(false, 1002), Header(false, 1002), epia, epia}, false)
                             : p == 1 ? V22Page({u0, u0, u1, u1}, false)
                                      : blank;
        const Bytes locked = p == 0   ? V22Page({Header(true, 1022), Header(true, 1022), part, part}, false)
                             : p == 1 ? V22Page({l0, l0, l1, l1}, false)
                                      : blank;
        EXPECT_EQ(ref::ToHex(*run.Page(1, 1002, p)), ref::ToHex(first));
        EXPECT_EQ(*run.Page(1, 1003, p), second);
        EXPECT_EQ(*run.Page(1, 1023, p), locked);
    }
    // The worked groups: a header sector, an empty map sector.
    const Bytes* page0 = run.Page(0, 1002, 0);
    // The spare area starts at 2048 with 16 bytes per sector. In the group of the first sector the
    // sixth byte is FE, and the three code bytes come at offset 8.
    EXPECT_EQ(ref::ToHex(page0->data() + 2048, 16),
              "FF FF FF FF FF FE FF FF " + ref::ToHex(PairCode(page0->data(), true)) + " FF FF FF FF FF");
    // DUT 0 has no bad blocks, so its map sector is empty and gives the fixed code F3 FF F3.
    EXPECT_EQ(ref::ToHex(run.Page(0, 1002, 1)->data() + 2048 + 8, 4), "F3 FF F3 FF");
}

// 2 KB pages on a 16-bit bus and 1 KB pages, in both byte orders.
TEST(Gbbm22, SixteenBitPagesInBothByteOrders) {
    for (bool high_first : {true, false}) {
        SCOPED_TRACE(high_first);
        host::HostConfig cfg;
        // Option 8 selects the byte order of a 16-bit bus. With it off, the two bytes of each word
        // are expected exchanged, in data and spare alike.
        cfg.options[8] = high_first;
        const auto order = [&](Bytes b) { return high_first ? b : Swapped(b); };
        {
            auto h = Harness(replgeo::G2K16(), Gbbm22Settings(kAreas), cfg);
            h->Build();
            ASSERT_EQ(h->PowerUp({}), 0);
            const tablestest::ProgramRun run =
                tablestest::RunProgram(*h, {}, [](uint32_t block, uint32_t) { return block >= 1000; });
            const Bytes ff(512, 0xFF);
            // On a 16-bit bus the last two sectors stay blank where the 8-bit page carries the
            // EPIA data.
            const Bytes page0 = V22Page({order(Header(false, 1003)), order(Header(false, 1003)), ff, ff}, !high_first);
            EXPECT_EQ(ref::ToHex(*run.Page(2, 1002, 0)), ref::ToHex(page0));
            // The marker FE sits at spare offset 5 and moves to offset 4 when the bytes of its
            // word change places.
            EXPECT_EQ(ref::ToHex(run.Page(2, 1002, 0)->data() + 2048, 8),
                      high_first ? "FF FF FF FF FF FE FF FF" : "FF FF FF FF FE FF FF FF");
            // Page 1 repeats the first map sector four times here; the 8-bit page holds sectors 0,
            // 0, 1, 1.
            const Bytes m0 = order(MapSectors({}, 1000, 1));
            EXPECT_EQ(*run.Page(2, 1023, 1), V22Page({m0, m0, m0, m0}, !high_first));
            // The second UPCB stays blank on a 16-bit bus.
            for (uint32_t p = 0; p < 64; ++p) EXPECT_EQ(*run.Page(2, 1003, p), Bytes(2112, 0xFF));
        }
        {
            auto h = Harness(replgeo::G1K16(), Gbbm22Settings(kAreas), cfg);
            auto& s = static_cast<Scheme&>(h->Build());
            ASSERT_EQ(h->PowerUp({{700, 0x1}}), 0);
            const tablestest::ProgramRun run =
                tablestest::RunProgram(*h, {{700, 0x1}}, [](uint32_t block, uint32_t) { return block >= 1000; });
            // The buffer: content, spare bytes 5 and 21 FE, then the byte order.
            Bytes header = Header(false, 1003);
            // The header fills only the first sector of the buffer, and the second stays FF. The
            // exchange runs last, over the whole 1056 bytes, so that it also moves the two FE
            // markers.
            header.resize(1056, 0xFF);
            header[1024 + 5] = header[1024 + 21] = 0xFE;
            header = order(header);
            EXPECT_EQ(Slice(s.PcbPage(gbbm::kUnlockedHeader, 0), 0, 1056), header);
            Bytes composed = header;
            // The programmed page has the first sector copied over the second. The buffer was
            // compared after the program run and still had its second sector blank, so the copy is
            // made outside it.
            std::memcpy(composed.data() + 512, header.data(), 512);
            EXPECT_EQ(*run.Page(0, 1002, 0), composed);
            EXPECT_EQ(*run.Page(0, 1002, 1), Bytes(1056, 0xFF));
            // The buffer has two map sectors, but the programmed page shows the first one twice.
            // The same page is expected at pages 2 and 3, and page 1 between header and map is
            // blank.
            Bytes map = MapSectors({{700, 1004}}, 1000, 2);
            map.resize(1056, 0xFF);
            map[1024 + 5] = map[1024 + 21] = 0xFE;
            map = order(map);
            std::memcpy(map.data() + 512, map.data(), 512);
            EXPECT_EQ(*run.Page(0, 1002, 2), map);
            EXPECT_EQ(*run.Page(0, 1002, 3), map);
            EXPECT_EQ(*run.Page(0, 1002, 4), Bytes(1056, 0xFF));
        }
    }
}

// 512-byte pages: the handed-out buffers and their spare forms.
TEST(Gbbm22, FiveHundredTwelveBytePages) {
    const bbmtest::Geometry g = replgeo::G512();
    auto h = Harness(g, Gbbm22Settings(kAreas));
    auto& s = static_cast<Scheme&>(h->Build());
    ASSERT_EQ(h->PowerUp({{5, 0x8}}), 0);
    const tablestest::ProgramRun run =
        tablestest::RunProgram(*h, {{5, 0x8}}, [](uint32_t block, uint32_t) { return block >= 1000; });
    const auto buf = [&](gbbm::SpecialBlock k) { return Slice(s.PcbPage(k, 3), 0, 528); };
    const Bytes blank(528, 0xFF);
    for (uint32_t p = 0; p < 32; ++p) {
        SCOPED_TRACE(p);
        // The unlocked block has its header on pages 0-1 and its map from page 4 to the end. Pages
        // 2-3 are blank here, whereas the locked block keeps the partition page there.
        EXPECT_EQ(*run.Page(3, 1002, p), p < 2 ? buf(gbbm::kUnlockedHeader) : p < 4 ? blank : buf(gbbm::kUnlockedMap));
        EXPECT_EQ(*run.Page(3, 1023, p), p < 2   ? buf(gbbm::kLockedHeader)
                                         : p < 4 ? buf(gbbm::kPartitionPage)
                                                 : buf(gbbm::kLockedMap));
        for (uint32_t b : {1000u, 1001u, 1003u, 1022u}) EXPECT_EQ(*run.Page(3, b, p), blank);
    }
    const auto spare = [&](gbbm::SpecialBlock k, Bytes head) {
        const uint8_t* p = s.PcbPage(k, 3);
        // Small pages take the plain form of the code, not the complemented one that the 2 KB
        // groups use. Two zero bytes follow it, and FF fills the spare up to 16 bytes.
        const Bytes code = PairCode(p, false);
        head.insert(head.end(), code.begin(), code.end());
        head.insert(head.end(), {0x00, 0x00});
        head.resize(16, 0xFF);
        EXPECT_EQ(Slice(p, 512, 16), head) << int(k);
    };
    // 1000 * 32 is 32000, or 0x7D00, written as three bytes with the low one first: 00 7D 00. The
    // other spares checked here start directly with FE, which moves their code three bytes
    // forward.
    spare(gbbm::kUnlockedHeader, {0x00, 0x7D, 0x00, 0xFE, 0xFF, 0xFF});  // page 1000 * 32
    spare(gbbm::kLockedMap, {0xFE, 0xFF, 0xFF});
    spare(gbbm::kEpiaPage, {0xFE, 0xFF, 0xFF});
    // This header and the EPIA page are still built with their codes, although block 1003 and
    // pages 2-3 of block 1002 are programmed blank.
    spare(gbbm::kSecondUnlockedHeader, {0xFE, 0xFF, 0xFF});
    EXPECT_EQ(Slice(s.PcbPage(gbbm::kPartitionPage, 3), 512, 16), Bytes(16, 0xFF));
    // One map sector fits the page.
    EXPECT_EQ(Slice(s.PcbPage(gbbm::kLockedMap, 3), 0, 512), MapSectors({{5, 1021}}, 1000, 1));
}

TEST(Gbbm22, MapLimitFailsTheSocketAndTheHostMayStop) {
    struct Case {
        uint32_t listed;
        bool stop;
        int result;
    };
    // A sector has 512 / 4 = 128 slots, and the first is taken by the leading bytes. Two sectors
    // thus hold 2 * 127 = 254 entries, and one block more fails the socket. Power-up still returns
    // 0 then, unless the host is set to stop.
    for (const Case& c : {Case{254, false, 0}, Case{255, false, 0}, Case{255, true, 1}}) {
        SCOPED_TRACE(c.listed);
        host::HostConfig cfg;
        if (c.stop) cfg.miscompare.kind = host::MisCompareConfig::kStop;
        // RBA 700..1023: room for 318 listed blocks.
        auto h = Harness(bbmtest::ThisDevice(), Gbbm22Settings(AreaSet{0, 700, 324, 100}), cfg);
        auto& s = static_cast<Scheme&>(h->Build());
        tablestest::BadList bad;
        Entries want;
        for (uint32_t i = 0; i < c.listed; ++i) {
            bad.push_back({200 + i, 0x1});
            // The PCB takes 700..703, so the first replacement is 704.
            want.push_back({200 + i, 704 + i});
        }
        EXPECT_EQ(h->PowerUp(bad), c.result);
        const uint8_t* map = s.PcbPage(gbbm::kUnlockedMap, 0);
        if (c.listed == 254) {
            EXPECT_EQ(Slice(map, 0, 2048), MapSectors(want, 700, 4));
            // Byte 504 is slot 126 of sector 0 and holds entry 125, counted from 0: block 325 is
            // 0x145, and its replacement 829 is offset 0x81. One more entry ends the sector, then
            // the leading bytes FE FC 01 00 repeat before entry 127.
            EXPECT_EQ(ref::ToHex(map + 504, 16), "45 01 81 00 46 01 82 00 FE FC 01 00 47 01 83 00");
            EXPECT_TRUE(h->Reports().empty());
            // Sectors 2-3 are never handed out.
            const tablestest::ProgramRun run =
                tablestest::RunProgram(*h, bad, [](uint32_t block, uint32_t) { return block == 702; });
            EXPECT_EQ(*run.Page(0, 702, 2), Bytes(2112, 0xFF));
            continue;
        }
        EXPECT_TRUE(tablestest::Logged(*h, "Map table is too small for 255 blocks on DUT1 \n"));
        ASSERT_EQ(h->Reports().size(), 1u);
        EXPECT_EQ(h->Reports()[0].op, 6u);
        EXPECT_EQ(h->Reports()[0].mask, 0x1);
        // A map that does not fit is left entirely blank, not cut to the first 254 entries. This
        // holds whether or not the host stops.
        EXPECT_EQ(Slice(map, 0, 2112), Bytes(2112, 0xFF));
    }
}

TEST(Gbbm22, InitializeRefusals) {
    struct Case {
        const char* what;
        std::string settings;
        bbmtest::Geometry geometry;
        uint32_t work_space;
        uint32_t code;
        const char* text;
    };
    const bbmtest::Geometry dev = bbmtest::ThisDevice();
    bbmtest::Geometry kb8 = dev, kb4x16 = dev;
    kb8.page_size = 1024;
    kb8.spare_size = 32;
    kb4x16.data_width = 16;
    // The text has no partition lines, yet the limit is what gets reported, so the count is
    // checked before any entry is read.
    const std::string parts32 = "Bad block handling type=95\n" + AreaText(kAreas) + "NumOfPartEntry=32\n";
    // Seven kinds of page for four sockets make 28 buffers of 2112 bytes, 59136 in all.
    const uint32_t need = 28 * 2112;
    const Case cases[] = {
        {"RBA of five", Gbbm22Settings(AreaSet{4, 1019, 5, 500}), dev, 1u << 20, 553,
         "RBA area: Number of blocks too small for the PCB blocks"},
        {"32 partitions", parts32, dev, 1u << 20, 553, "NumOfPartEntry exceeds 31"},
        {"work space one byte short", Gbbm22Settings(kAreas), dev, need - 1, 545, "Work space too small for PCB pages"},
        {"RBA short of the end", Gbbm22Settings(AreaSet{4, 990, 24, 500}), dev, 1u << 20, 553,
         "RBA area is not at the end of the device"},
        {"unlocked in the RBA", Gbbm22Settings(AreaSet{4, 1000, 24, 1001}), dev, 1u << 20, 553,
         "Start of second partition overlaps with RBA area"},
        {"1 KB pages on 8 bits", Gbbm22Settings(kAreas), kb8, 1u << 20, 553,
         "Page geometry not supported by this bad block scheme"},
        {"4 KB pages on 16 bits", Gbbm22Settings(kAreas), kb4x16, 1u << 20, 553,
         "Page geometry not supported by this bad block scheme"},
        {"a partition setting missing", "Bad block handling type=95\nNumOfPartEntry=1\n", dev, 1u << 20, 553,
         "Missing parameter: Partition 1 ID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::HostConfig cfg;
        cfg.work_space_bytes = c.work_space;
        auto h = Harness(c.geometry, c.settings, cfg);
        // The harness is made outside the lambda, so only an error raised while building the
        // scheme counts as the refusal.
        const auto e = Raised([&] { h->Build(); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, c.code);
        EXPECT_EQ(e->text, c.text);
        EXPECT_EQ(e->file, "..\\BBMgr_GBBM22_SMDImageFormat");
    }
    // Exactly 28 page buffers are enough, and the host's default holds them.
    host::HostConfig cfg;
    cfg.work_space_bytes = need;
    auto h = Harness(dev, Gbbm22Settings(kAreas), cfg);
    EXPECT_FALSE(Raised([&] { h->Build(); }).has_value());
    EXPECT_GE(host::HostConfig{}.work_space_bytes, 65536u);
}

TEST(Gbbm22, SelectsTheLogicalPcbBlocks) {
    for (uint32_t uba : {0u, 4u}) {
        SCOPED_TRACE(uba);
        host::HostConfig cfg;
        // The host itself selects only blocks 0 to 3. The PCB blocks lie outside that range, so
        // the scheme has to add them or they would not be programmed.
        cfg.blocks = std::vector<host::BlockRange>{{0, 3}};
        auto h = Harness(bbmtest::ThisDevice(), Gbbm22Settings(AreaSet{uba, 1000, 24, 500}), cfg);
        BadBlockMgr& s = h->Build();
        std::vector<std::string> calls, want;
        for (const auto& c : h->Host().selection().calls())
            calls.push_back(c.kind == host::Selection::Call::kCommit
                                ? "commit"
                                : std::to_string(c.group) + ":" + std::to_string(c.block) + (c.value ? "" : " off"));
        // The selection works with logical numbers, so the UBA is subtracted: 996..1001 for a UBA
        // of 4, 1000..1005 for none.
        const uint32_t first = 1000 - uba;
        for (uint32_t b = first; b < first + 6; ++b) {
            // Each block is switched on in group 1 and then in group 0. A single commit closes the
            // whole series, and the comparison is strict about this order.
            want.push_back("1:" + std::to_string(b));
            want.push_back("0:" + std::to_string(b));
        }
        want.push_back("commit");
        EXPECT_EQ(calls, want);
        EXPECT_EQ(s.NumBlocksProgGet(), first + 6);
    }
}

TEST(Gbbm22, OutOfRangeAndASecondInitialize) {
    auto h = Harness(bbmtest::ThisDevice(), Gbbm22Settings(kAreas));
    auto& s = static_cast<Scheme&>(h->Build());
    ASSERT_EQ(h->PowerUp({}), 0);
    ImagePageInfo w = h->Window(0, 1024);
    BadBlockMgr::DATA_MODE_E mode;
    uint8_t* ptr[4];
    // 996 user blocks and six PCB blocks make 1001 the last valid logical block. The next line
    // takes a valid PCB block but page 64, one past its last page.
    EXPECT_EQ(Raised([&] { s.PageDataGet(1002, 0, mode, ptr, w); })->code, 40u);
    EXPECT_EQ(Raised([&] { s.PageDataGet(998, 64, mode, ptr, w); })->code, 40u);
    // The work space laid out again, the heap buffers kept.
    const uint8_t* before = s.PcbPage(gbbm::kEpiaPage, 3);
    void* space = nullptr;
    h->Host().WorkSpaceGet(&space);
    // The buffers lie kind by kind with four sockets each. The EPIA page is the seventh kind, so
    // the one for DUT 3 has index 6 * 4 + 3 = 27, the last of the 28.
    EXPECT_EQ(before, static_cast<uint8_t*>(space) + (6 * 4 + 3) * 2112);
    s.Initialize();
    EXPECT_EQ(s.PcbPage(gbbm::kEpiaPage, 3), before);
    ASSERT_EQ(h->PowerUp({{5, 0x1}}), 0);
    // After the second Initialize the list starts afresh: block 5 is entry 0 and gets the first
    // replacement below 1022.
    EXPECT_EQ(s.List(0)[0].companion, 1021u);
}

}  // namespace
