// The i.MX table family in the scheme-level harness: where the table copies
// land per socket, the read-back of table pages at power-up and its debug
// levels, the table pages handed out, the refusals, the Hamming routine of
// the MECC member and the on-chip ECC answers of 257 and 259.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "bbm/schemes/partition/BBMgr_MPF_MECC.h"
#include "bbm/tables/ImxNfcTablePage.h"
#include "tests/bbm/schemes/partition/PartitionTestUtil.h"

namespace {

using namespace parttest;
using bbm::ImxNfcTablePage;
using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;

// Partition 2 the table partition: 120..127 with the top four programmed.
const std::vector<Part> kTwo = {{0, 9, 8}, {120, 127, 4}};

// With stop false the host's default answer applies, and the tests show that power-up then goes on
// after a report. The sockets value is a mask: 0x1 leaves only DUT 0, 0x7 leaves socket 3 empty.
host::HostConfig Answering(bool stop, uint8_t sockets = 0xF) {
    host::HostConfig cfg;
    cfg.sockets = sockets;
    if (stop) cfg.miscompare.kind = host::MisCompareConfig::kStop;
    return cfg;
}

// Compares whole lines, so blanks and a newline at the end of a message belong in the argument.
bool Has(SchemeHarness& h, const std::string& line) {
    return std::find(h.Log().begin(), h.Log().end(), line) != h.Log().end();
}

// Matches a part of the line, unlike Has, so one count can cover messages that differ in socket or
// block number.
int Count(SchemeHarness& h, const std::string& part) {
    return static_cast<int>(std::count_if(h.Log().begin(), h.Log().end(),
                                          [&part](const std::string& l) { return l.find(part) != std::string::npos; }));
}

// ---- table blocks ----

struct PlaceCase {
    const char* what;
    // Pairs of block and socket mask: {127, 1} is bad on DUT 0 only, {127, 5} would be bad on DUT
    // 0 and DUT 2.
    BadList bad;
    std::vector<uint32_t> map;  // DUT 0, logical 120..127
    // Lines that must be in the log. An empty list is a check of its own: no mapping line may
    // appear at all.
    std::vector<std::string> lines;
    std::vector<std::array<uint32_t, 2>> reports;  // address, data of DUT 0's reports
};

class ImxPlacement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(ImxPlacement, TableCopiesOnTheHighestGoodBlocks) {
    const PlaceCase& c = GetParam();
    SchemeHarness h(Small(), Answering(false), Select(220) + Table(kTwo));
    h.Build();
    // Leaves only the power-up's lines, which the count of zero below depends on.
    h.ClearLog();
    // Stays 0 even when all eight blocks are bad, because the host does not answer stop here.
    EXPECT_EQ(h.PowerUp(c.bad), 0);
    EXPECT_EQ(Maps(h, 120, 127)[0], c.map);
    for (const auto& l : c.lines) EXPECT_TRUE(Has(h, l)) << l;
    if (c.lines.empty()) {
        EXPECT_EQ(Count(h, "Mapped socket"), 0);
    }
    std::vector<std::array<uint32_t, 2>> got;
    for (const auto& r : h.Reports()) {
        // Mask 1 ties the report to DUT 0, the only socket given bad blocks.
        EXPECT_EQ(r.mask, 1u);
        EXPECT_EQ(r.op, 6u);
        got.push_back({r.address, r.data});
    }
    // Compares order and number as well, so an extra report fails the case.
    EXPECT_EQ(got, c.reports);
    // Other sockets have no bad block there: identity.
    EXPECT_EQ(Maps(h, 120, 127)[1], (std::vector<uint32_t>{120, 121, 122, 123, 124, 125, 126, 127}));
}

// A logical block without a physical one, short enough to keep the maps below in columns.
constexpr uint32_t N = kNone;

// Logical 127 takes the highest good block and 126 the next one; 124 and 125 do not move, they
// only lose a block that is bad or taken. With 127 bad, 127 gets 126, 126 gets 125 and 125 is left
// with none. With just 126 bad the main table stays at 127, so no mapping line is due. With
// 123..127 bad, 122 and 121 go to the tables and 120 to the data. The second report comes in the
// cases with fewer than two good blocks, its address being the bad count.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImxPlacement,
    ::testing::Values(
        PlaceCase{"no_bad", {}, {120, 121, 122, 123, 124, 125, 126, 127}, {}, {}},
        PlaceCase{"top_bad", {{127, 1}}, {120, 121, 122, 123, 124, N, 125, 126},
                  {"Mapped socket: 4  BB/PP-table blocks to: 126 "}, {}},
        // The mirror leaves its own block for the one below the main table.
        PlaceCase{"top_two_bad", {{126, 1}, {127, 1}}, {120, 121, 122, 123, N, N, 124, 125},
                  {"Mapped socket: 4  BB/PP-table blocks to: 125 "}, {}},
        PlaceCase{"mirror_block_bad", {{126, 1}}, {120, 121, 122, 123, 124, N, 125, 127}, {}, {}},
        PlaceCase{"data_block_bad", {{124, 1}}, {120, 121, 122, 123, N, 125, 126, 127}, {}, {}},
        // Five bad blocks overrun the reserve of four; three good ones are left.
        PlaceCase{"reserve_overrun", {{123, 1}, {124, 1}, {125, 1}, {126, 1}, {127, 1}},
                  {120, N, N, N, N, N, 121, 122},
                  {"Not enough blocks in partition 1 on DUT4 \n", "Mapped socket: 4  BB/PP-table blocks to: 122 "},
                  {{0, 1}}},
        PlaceCase{"all_bad", {{120, 1}, {121, 1}, {122, 1}, {123, 1}, {124, 1}, {125, 1}, {126, 1}, {127, 1}},
                  {N, N, N, N, N, N, N, N},
                  {"Not enough blocks in partition 1 on DUT4 \n", "Too many bad (8) blocks in partition 1 on DUT4"},
                  {{0, 1}, {8, 0x4444}}},
        PlaceCase{"one_good_left", {{120, 1}, {121, 1}, {122, 1}, {123, 1}, {124, 1}, {125, 1}, {127, 1}},
                  {N, N, N, N, N, N, N, 126},
                  {"Not enough blocks in partition 1 on DUT4 \n", "Too many bad (7) blocks in partition 1 on DUT4"},
                  {{0, 1}, {7, 0x4444}}}),
    [](const ::testing::TestParamInfo<PlaceCase>& i) { return std::string(i.param.what); });

TEST(ImxPlacement, HostStopAnswerStopsAfterEverySocketIsMapped) {
    SchemeHarness h(Small(), Answering(true), Select(220) + Table(kTwo));
    h.Build();
    BadList bad;
    // Mask 0x5 is DUT 0 and DUT 2. The log numbers sockets downwards from 4, so they show up as
    // DUT4 and DUT2.
    for (uint32_t b = 120; b < 128; ++b) bad.push_back({b, 0x5});
    // Returns 1 for the stop answer, yet both sockets have their line below: the first stop does
    // not cut the mapping of the second short.
    EXPECT_EQ(h.PowerUp(bad), 1);
    EXPECT_EQ(Count(h, "Too many bad (8) blocks in partition 1 on DUT4"), 1);
    EXPECT_EQ(Count(h, "Too many bad (8) blocks in partition 1 on DUT2"), 1);
    // The latch is cleared: a clean power-up passes again.
    EXPECT_EQ(h.PowerUp({}), 0);
}

TEST(ImxPlacement, BbtEnabledOneWalksTheLastPartitionLikeTheOthers) {
    SchemeHarness h(Small(), Answering(false), Select(220) + Table(kTwo) + "BBT Enabled=1\n");
    h.Build();
    // Block 121 lies in the last partition, while 11 lies between 0..9 and 120..127 and belongs to
    // neither.
    EXPECT_EQ(h.PowerUp({{121, 1}, {11, 1}}), 0);
    // No block is kept for tables here: each logical block from 121 takes the next good one, so
    // 121 gets 122, 126 gets 127 and 127 runs out.
    EXPECT_EQ(Maps(h, 120, 127)[0], (std::vector<uint32_t>{120, 122, 123, 124, 125, 126, 127, N}));
    // Outside every partition the blocks keep their number; a bad one has none.
    EXPECT_EQ(Maps(h, 10, 12)[0], (std::vector<uint32_t>{10, N, 12}));
}

TEST(ImxSelection, TopBlocksOfTheTablePartitionOrItsDataWithoutTables) {
    // kNone as start and end marks a partition as unused.
    const std::vector<Part> parts = {{0, 9, 8}, {kNone, kNone, 5}, {120, 127, 3}};
    // An unused partition between two used ones is a hole.
    auto e = Raised([&] {
        SchemeHarness h(Small(), Select(220) + Table(parts));
        h.Build();
    });
    ASSERT_TRUE(e);
    // This text counts partitions from 1, whereas the bad-block messages in the log count from 0.
    EXPECT_EQ(e->text, "Partition 3 used after an unused partition.");

    for (uint32_t bbt : {0u, 1u}) {
        SchemeHarness h(Small(), Select(220) + Table(kTwo) + "BBT Enabled=" + std::to_string(bbt) + "\n");
        h.Build();
        std::vector<std::string> want = Span(0, 127, false);
        Append(want, Span(0, 7, true));
        // With tables the top four are chosen from 127 downwards; without them the partition is
        // treated as data and gets its Length of 4 from its start, 120..123. The calls before that
        // are the same for both settings.
        Append(want, bbt == 0 ? std::vector<std::string>{"+127", "+126", "+125", "+124"} : Span(120, 123, true));
        want.push_back("C");
        EXPECT_EQ(Calls(h), want) << bbt;
    }
}

// ---- reading tables back ----

// A page as the core hands it over: every byte the low byte of a word.
std::vector<uint8_t> Words(const std::vector<uint8_t>& page) {
    // Doubles the length: 2112 page bytes become 4224, the high byte of each word being 0x00.
    std::vector<uint8_t> w;
    for (uint8_t b : page) {
        w.push_back(0x00);
        w.push_back(b);
    }
    return w;
}

// Expected page for an 8-bit device, with the parity of the second map part filled in. This family
// writes that parity on the 128-block device too, as the page comparisons further down show.
std::vector<uint8_t> TablePage(ImxNfcTablePage::Copy copy, const std::vector<uint32_t>& bad) {
    std::vector<uint8_t> p(2112);
    ImxNfcTablePage::Build(p.data(), 2112, copy, bad.data(), static_cast<uint32_t>(bad.size()), false, true);
    return p;
}

// An erased page of 2048 main and 64 spare bytes.
const std::vector<uint8_t> kBlank(2112, 0xFF);

// What each DUT's device holds at page 0 of blocks 124..127.
using Device = std::array<std::vector<uint8_t>, 4>;

struct Scan {
    // What BB_GetBadBlockInfo returned: 1 in the scans that found a table, 0 when all four devices
    // were fresh.
    int result;
    // One byte per block, with bit d set when the table of DUT d names the block.
    std::vector<uint8_t> info;
};

// Plays the caller's part of the power-up scan in its required order: start the scan, ask for the
// page count, then query and analyse index by index, and fetch the result last. The expectations
// inside also pin the pages, page 0 of blocks 124..127.
Scan RunScan(SchemeHarness& h, const std::array<Device, 4>& devs) {
    BadBlockMgr& s = *h.Scheme();
    EXPECT_EQ(s.BB_QueryStyle(), 2);
    EXPECT_EQ(s.BB_InitialHandleBBMark(), 1);
    EXPECT_EQ(s.BB_TableGetNumPages(), 4);
    for (int i = 0; i < 4; ++i) {
        // Start at -1, which is neither a block nor a page, so outputs left untouched fail the
        // checks.
        int block = -1, page = -1;
        EXPECT_EQ(s.BB_TableQueryPage(i, block, page), 1);
        EXPECT_EQ(block, 124 + i);
        EXPECT_EQ(page, 0);
        // The word buffers live for one index only; the scheme has to take what it needs during
        // the analyse call.
        std::array<std::vector<uint8_t>, 4> w;
        uint8_t* pages[4];
        for (int d = 0; d < 4; ++d) {
            w[d] = Words(devs[d][i]);
            pages[d] = w[d].data();
        }
        // A result of 0 ends the scan early; the result is still fetched afterwards.
        if (s.BB_TableAnalyzeResult(i, pages) == 0) break;
    }
    int block = 0, page = 0;
    // One index past the last page is refused, which tells a caller that the scan is over.
    EXPECT_EQ(s.BB_TableQueryPage(4, block, page), 0);
    Scan out;
    // Zeroed first, one byte for each of the 128 blocks, so any set bit comes from the scheme.
    out.info.assign(128, 0);
    out.result = s.BB_GetBadBlockInfo(out.info.data());
    return out;
}

Device Fresh() { return {kBlank, kBlank, kBlank, kBlank}; }
// The usual place of the copies on a device without bad blocks at the top: index 2 is block 126
// with the mirror, index 3 is block 127 with the main table.
Device Tabled(const std::vector<uint32_t>& bad) {
    return {kBlank, kBlank, TablePage(ImxNfcTablePage::Copy::kMirror, bad), TablePage(ImxNfcTablePage::Copy::kMain, bad)};
}

TEST(ImxReadBack, EachSocketsTableGivesItsBadBlocks) {
    SchemeHarness h(Small(), Answering(false), Select(220) + Table(kTwo));
    h.Build();
    // DUT 2's main table moved one block down; DUT 3's map names its own block.
    Device moved = {kBlank, TablePage(ImxNfcTablePage::Copy::kMirror, {3, 127}),
                    TablePage(ImxNfcTablePage::Copy::kMain, {3, 127}), kBlank};
    // The four devices stand for DUT 0 to DUT 3, each with a different map, so a bit put on the
    // wrong socket would show.
    const Scan r = RunScan(h, {Tabled({5}), Tabled({0, 5}), moved, Tabled({9, 127})});
    EXPECT_EQ(r.result, 1);
    std::map<uint32_t, uint8_t> bits;
    for (uint32_t b = 0; b < 128; ++b)
        if (r.info[b] != 0) bits[b] = r.info[b];
    // Block 5 is named by DUT 0 and DUT 1, giving 0x1 + 0x2 = 0x3. Block 127 is named by DUT 2 and
    // DUT 3, but DUT 3 read its table from 127 and leaves it out. DUT 2 read its table from 126,
    // so there 127 counts as bad and 0x4 remains.
    EXPECT_EQ(bits, (std::map<uint32_t, uint8_t>{{0, 0x2}, {3, 0x4}, {5, 0x3}, {9, 0x8}, {127, 0x4}}));
    EXPECT_TRUE(h.Reports().empty());
    // One line per socket: the mirror copies on DUT 0 to DUT 3 are not taken as signatures.
    EXPECT_EQ(Count(h, "BB-Signature found in device"), 4);
}

TEST(ImxReadBack, FreshOrMirrorOnlyDevicesBesideTabledOnesFail) {
    SchemeHarness h(Small(), Answering(false), Select(220) + Table(kTwo));
    h.Build();
    Device mirror_only = {kBlank, kBlank, TablePage(ImxNfcTablePage::Copy::kMirror, {5}), kBlank};
    // DUT 3 has a table without bad blocks and still counts as tabled; just DUT 1 and DUT 2 are to
    // be reported.
    const Scan r = RunScan(h, {Tabled({5}), Fresh(), mirror_only, Tabled({})});
    EXPECT_EQ(r.result, 1);
    ASSERT_EQ(h.Reports().size(), 2u);
    // The failing sockets are reported one by one in socket order: 0x2 for the fresh device, 0x4
    // for the one that holds a mirror but no main table.
    EXPECT_EQ(h.Reports()[0].mask, 0x2u);
    EXPECT_EQ(h.Reports()[1].mask, 0x4u);
    for (const auto& rep : h.Reports()) {
        EXPECT_EQ(rep.op, 6u);
        EXPECT_EQ(rep.address, 0x4242u);
        EXPECT_EQ(rep.data, 1u);
    }
    EXPECT_EQ(Count(h, "Fresh and Reprogram devices are mixed 3"), 2);

    // The next scan starts clean: the same sockets with fresh devices only.
    const Scan again = RunScan(h, {Fresh(), Fresh(), Fresh(), Fresh()});
    // Four fresh devices are not a mix: the scan finds no table and adds no report. The count
    // below stays at 2 because the harness keeps the earlier reports.
    EXPECT_EQ(again.result, 0);
    EXPECT_EQ(h.Reports().size(), 2u);
}

TEST(ImxReadBack, StopAnswerOfTheMixedReportStopsThePowerUp) {
    SchemeHarness h(Small(), Answering(true), Select(220) + Table(kTwo));
    h.Build();
    const Scan r = RunScan(h, {Tabled({5}), Fresh(), Tabled({}), Tabled({})});
    // The stop answer does not show here; the scan still returns 1 and hands out the maps.
    EXPECT_EQ(r.result, 1);
    // The stop comes out at the power-up that follows, although its own bad block is harmless to
    // the mapping.
    EXPECT_EQ(h.PowerUp({{5, 1}}), 1);
    // Cleared at the end of that power-up's notify.
    EXPECT_EQ(h.PowerUp({{5, 1}}), 0);
}

struct LevelCase {
    uint32_t level;
    // Expected number of log lines of each kind.
    int searching, hello, found, own;
    // Whether finding the table also selects its block for erase and program.
    bool selects;
};

class ImxDebugLevels : public ::testing::TestWithParam<LevelCase> {};

// Only socket 0 is filled, so each count comes from one device. Its map names 5 and 127, the
// latter being the block the table is read from.
TEST_P(ImxDebugLevels, LinesAndTheOwnBlocksSelection) {
    const LevelCase& c = GetParam();
    SchemeHarness h(Small(), Answering(false, 0x1),
                    Select(220) + Table(kTwo) + "Debug Messages in Eventlog=" + std::to_string(c.level) + "\n");
    h.Build();
    h.ClearLog();
    const size_t before = Calls(h).size();
    Device d = Tabled({5, 127});
    const Scan r = RunScan(h, {d, Fresh(), Fresh(), Fresh()});
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.info[5], 1u);
    EXPECT_EQ(r.info[127], 0u);  // the page's own block is not taken for bad
    EXPECT_EQ(Count(h, "GMPF_NFC_BBT_ECC- Searching BB-tbl"), c.searching);
    EXPECT_EQ(Count(h, "GMPF_NFC_BBT_ECC- Hello=>Dut:0"), c.hello);
    EXPECT_EQ(Count(h, "BB-Signature found in device: 4  block: 127  index: 3"), c.found);
    EXPECT_EQ(Count(h, "BBmark found: s:4 b:127 i:3, Enabling Erase & Program for BBTABLE block."), c.own);
    // Erase, program and commit for block 127 on the one socket present.
    const std::vector<std::string> sel = {"g0 +127", "+127", "C"};
    const auto calls = Calls(h);
    // Level 0 must add no call at all, so in this family the selection of the own block hangs on
    // the debug level and not just on the table.
    EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<long>(before), calls.end()),
              c.selects ? sel : std::vector<std::string>{});
}

// The scan reads four pages. Level 2 adds a hello line for each of them, and level 3 raises the
// searching lines by the same four, from 1 to 5. The found and own lines and the selection are
// there from level 1 on.
INSTANTIATE_TEST_SUITE_P(Levels, ImxDebugLevels,
                         ::testing::Values(LevelCase{0, 0, 0, 0, 0, false}, LevelCase{1, 1, 0, 1, 1, true},
                                           LevelCase{2, 1, 4, 1, 1, true}, LevelCase{3, 5, 4, 1, 1, true}),
                         [](const ::testing::TestParamInfo<LevelCase>& i) {
                             return "Level" + std::to_string(i.param.level);
                         });

// ---- table pages handed out ----

struct Served {
    BadBlockMgr::DATA_MODE_E mode;
    // One pointer per socket; null where the scheme gave no page.
    std::array<uint8_t*, 4> ptr;
};

Served Get(SchemeHarness& h, uint32_t block, uint32_t page) {
    ImagePageInfo w = h.Window(0, h.Geo().dev_blocks);
    // Gang mode and null pointers are the starting values, so a slot that PageDataGet skips can be
    // told from one it fills.
    Served out{BadBlockMgr::DATA_MODE_GANG, {nullptr, nullptr, nullptr, nullptr}};
    h.Scheme()->PageDataGet(block, page, out.mode, out.ptr.data(), w);
    return out;
}

TEST(ImxPages, TablePagesPerSocketAndImagePagesElsewhere) {
    SchemeHarness h(Small(), Answering(false, 0x7), Select(220) + Table(kTwo));
    h.Build();
    h.LoadPatternImage();
    // Gives each socket another map: DUT 0 has block 5 bad, DUT 1 has 127 bad, DUT 2 has none.
    EXPECT_EQ(h.PowerUp({{5, 0x1}, {127, 0x2}}), 0);
    // Asks by logical block: 127 means the main table on every socket, even on DUT 1, where it
    // lies in physical block 126.
    const Served main = Get(h, 127, 0);
    ASSERT_EQ(main.mode, BadBlockMgr::DATA_MODE_SET);
    ASSERT_NE(main.ptr[0], nullptr);
    ASSERT_NE(main.ptr[1], nullptr);
    EXPECT_EQ(main.ptr[3], nullptr);  // no device in socket 3
    EXPECT_EQ(std::vector<uint8_t>(main.ptr[0], main.ptr[0] + 2112), TablePage(ImxNfcTablePage::Copy::kMain, {5}));
    EXPECT_EQ(std::vector<uint8_t>(main.ptr[1], main.ptr[1] + 2112), TablePage(ImxNfcTablePage::Copy::kMain, {127}));
    EXPECT_TRUE(Has(h, "PageDataGet Blk:127 P:0 S:2112 BBT-enabled? 0"));

    const Served mirror = Get(h, 126, 0);
    ASSERT_EQ(mirror.mode, BadBlockMgr::DATA_MODE_SET);
    // Socket 2 has no bad block, so its mirror carries an empty map; it is still a full table page
    // with signature and parity.
    EXPECT_EQ(std::vector<uint8_t>(mirror.ptr[2], mirror.ptr[2] + 2112), TablePage(ImxNfcTablePage::Copy::kMirror, {}));

    // Three near misses that must come from the image: a later page of the main table's block, the
    // first page of a block below the two copies, and a plain data block.
    for (const auto& bp : {std::array<uint32_t, 2>{127, 1}, std::array<uint32_t, 2>{125, 0}, std::array<uint32_t, 2>{3, 0}}) {
        EXPECT_EQ(Get(h, bp[0], bp[1]).mode, BadBlockMgr::DATA_MODE_GANG) << bp[0] << " " << bp[1];
    }
    uint32_t phys[4] = {};
    // One block is named for pre-programming, the logical 127 of the main table. The physical
    // numbers differ by socket: 127 on DUT 0, 126 on DUT 1, whose block 127 is bad.
    EXPECT_EQ(h.Scheme()->GetNumBlocksPreProg(), 1);
    EXPECT_EQ(h.Scheme()->GetPreProgBlock(0, phys), 127u);
    EXPECT_EQ(phys[0], 127u);
    EXPECT_EQ(phys[1], 126u);
    EXPECT_TRUE(Has(h, "PreProgram (BB-table) Block # 127 "));
}

TEST(ImxPages, SixteenBitDeviceGetsItsPageWithPairsExchanged) {
    Geometry g = Small();
    g.data_width = 16;
    // Sizes are in words on the 16-bit bus: 1024 + 32 = 1056 words, the same 2112 bytes as on the
    // 8-bit device.
    g.page_size = 1024;
    g.spare_size = 32;
    SchemeHarness h(g, Answering(false, 0x1), Select(220) + Table(kTwo));
    h.Build();
    h.LoadPatternImage();
    EXPECT_EQ(h.PowerUp({{5, 0x1}}), 0);
    const Served main = Get(h, 127, 0);
    ASSERT_EQ(main.mode, BadBlockMgr::DATA_MODE_SET);
    std::vector<uint8_t> want(2112);
    const uint32_t bad[1] = {5};
    ImxNfcTablePage::Build(want.data(), 2112, ImxNfcTablePage::Copy::kMain, bad, 1, true, true);
    EXPECT_EQ(std::vector<uint8_t>(main.ptr[0], main.ptr[0] + 2112), want);
    // Block 5 has the second pair of map byte 1, which makes that byte 0xF3. The exchange of each
    // byte pair moves it to byte 0 and the 0xFF of byte 0 to byte 1. Byte 512 likewise shows the
    // second signature byte.
    EXPECT_EQ(main.ptr[0][0], 0xF3);
    EXPECT_EQ(main.ptr[0][1], 0xFF);
    EXPECT_EQ(main.ptr[0][512], 0x62);
}

// With the setting at 1 even page 0 of block 127 is image data, for both 220 and 234.
TEST(ImxPages, BbtEnabledOneServesTheImage) {
    for (uint32_t id : {220u, 234u}) {
        SchemeHarness h(Small(), Answering(false), Select(id) + Table(kTwo) + "BBT Enabled=1\n");
        h.Build();
        h.LoadPatternImage();
        EXPECT_EQ(h.PowerUp({{5, 0x1}}), 0);
        // Drops the power-up's lines, so the message looked for below can only come from the page
        // request.
        h.ClearLog();
        EXPECT_EQ(Get(h, 127, 0).mode, BadBlockMgr::DATA_MODE_GANG) << id;
        // MECC posts the line only where it builds table pages.
        EXPECT_EQ(Has(h, "PageDataGet Blk:127 P:0 S:2112 BBT-enabled? 1"), id == 220) << id;
    }
}

// ---- refusals ----

struct RefusalCase {
    const char* what;
    uint32_t id;
    std::vector<Part> parts;
    // Extra setting lines appended to the configuration; each ends with its own newline.
    std::string extra;
    // Used for both the device and the image, so a mismatch between the two cannot be what is
    // refused.
    uint32_t blocks;
    uint32_t code;
    std::string text;
};

class ImxRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ImxRefusals, RefusedAtInitialize) {
    const RefusalCase& c = GetParam();
    Geometry g = Small();
    g.dev_blocks = g.img_blocks = c.blocks;
    // Constructor and Build both run inside the lambda, so an error from either is caught.
    auto e = Raised([&] {
        SchemeHarness h(g, Select(c.id) + Table(c.parts) + c.extra);
        h.Build();
    });
    // Ends the test when nothing was raised, before e is dereferenced.
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, c.code);
    EXPECT_EQ(e->text, c.text);
}

// Several cases sit right at a limit. Block 128 is one past the last of 128 blocks and is refused
// for the device size before the must-end-at rule applies. Partitions 0..9 and 9..127 share block
// 9. Length 11 is one more than 0..9 holds. Mark offset 63 would fall on the last entry of the
// description, which is no position. 8192 blocks are more than the 4096 the page's map can name,
// and 234 refuses them even with the tables turned off.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImxRefusals,
    ::testing::Values(
        RefusalCase{"bbt_2", 220, kTwo, "BBT Enabled=2\n", 128, 553, "BBT Enabled must be 0 or 1."},
        RefusalCase{"table_not_at_top", 220, {{0, 9, 8}, {120, 126, 4}}, "", 128, 553,
                    "Table partition must end at block 127."},
        RefusalCase{"end_is_device_blocks", 220, {{0, 9, 8}, {120, 128, 4}}, "", 128, 553,
                    "Partition End Address exceeds device size."},
        RefusalCase{"too_many_blocks", 220, {{0, 9, 8}, {8180, 8191, 4}}, "", 8192, 553,
                    "Device geometry not supported by this scheme."},
        RefusalCase{"mecc_too_many_blocks", 234, {{0, 9, 8}, {8180, 8191, 4}}, "BBT Enabled=1\n", 8192, 553,
                    "Device geometry not supported by this scheme."},
        RefusalCase{"no_partition", 220, {}, "", 128, 553, "No partition in use."},
        RefusalCase{"hole", 220, {{kNone, kNone, 0}, {120, 127, 4}}, "", 128, 553,
                    "Partition 2 used after an unused partition."},
        RefusalCase{"end_below_start", 220, {{9, 0, 0}, {120, 127, 4}}, "", 128, 553,
                    "Partition Start address exceeds end address."},
        RefusalCase{"length_over_size", 220, {{0, 9, 11}, {120, 127, 4}}, "", 128, 553,
                    "Partition length exceeds partition size."},
        RefusalCase{"overlap", 220, {{0, 9, 8}, {9, 127, 4}}, "", 128, 553, "Partition overlap."},
        RefusalCase{"mecc_tables", 234, kTwo, "", 128, 553, "MPF MECC cannot build table pages: set BBT Enabled to 1."},
        RefusalCase{"mecc_bbt_2", 234, kTwo, "BBT Enabled=2\n", 128, 553, "BBT Enabled must be 0 or 1."},
        RefusalCase{"iecc_overlap", 257, {{0, 9, 8}, {9, 127, 4}}, "", 128, 553, "Partition overlap."},
        RefusalCase{"mark_offset", 220, kTwo, "Special BB Mark Valid=1\nBad Block Marker Offset=63\n", 128, 553,
                    "Invalid setting for \"BB Marker Offset\""}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.what); });

TEST(ImxRefusals, MissingPartitionSetting) {
    auto e = Raised([&] {
        // The last argument names the setting to leave out. Only two partitions are in use, so
        // this shows that the settings of unused partitions have to be present as well.
        SchemeHarness h(Small(), Select(220) + Table(kTwo, "QMP Partition", "QMP Partition 7 Length"));
        h.Build();
    });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->text, "Missing parameter: QMP Partition 7 Length");
}

TEST(ImxMarks, DescriptionByPageSize) {
    struct M {
        uint32_t main;
        std::string extra;
        std::map<uint32_t, uint16_t> set;
    };
    // The default entry depends on the page size: 0 for 2048, 5 for 512. The operator's offset 7
    // is added to the default and does not replace it.
    for (const M& m : {M{2048, "", {{0, 3}}}, M{512, "", {{5, 3}}}, M{2048, "Special BB Mark Valid=1\nBad Block Marker Offset=7\n", {{0, 3}, {7, 3}}}}) {
        Geometry g = Small();
        g.page_size = m.main;
        g.spare_size = m.main / 32;
        SchemeHarness h(g, Select(220) + Table(kTwo) + m.extra);
        h.Build();
        const uint16_t* c = h.Scheme()->GetSpecialBBmark();
        for (uint32_t i = 0; i < 63; ++i) {
            const auto it = m.set.find(i);
            // Positions not listed must be 0, which catches an entry put in the wrong place.
            EXPECT_EQ(c[i], it == m.set.end() ? 0 : it->second) << m.main << " " << i;
        }
        // The last entry holds 15 whatever the page size or operator setting.
        EXPECT_EQ(c[63], 15u);
    }
}

// ---- MECC ----

TEST(MpfMecc, ComputeEccV1) {
    struct C {
        uint8_t byte1;
        std::array<uint8_t, 4> out;
    };
    // An erased page gives four 0xFF bytes. 0xF3 clears bits 2 and 3 of byte 1, just as a map with
    // block 5 bad does, and changes the second and fourth output byte to 0xFE.
    for (const C& c : {C{0xFF, {0xFF, 0xFF, 0xFF, 0xFF}}, C{0xF3, {0xFF, 0xFE, 0xFF, 0xFE}}}) {
        std::vector<uint8_t> page(2112, 0xFF);
        page[1] = c.byte1;
        // The fill values tell the outputs apart: the four 0x11 bytes have to be overwritten, the
        // two 0x22 bytes behind them must survive.
        std::array<uint8_t, 6> out = {0x11, 0x11, 0x11, 0x11, 0x22, 0x22};
        BBMgr_MPF_MECC::ComputeECC_V1(page.data(), out.data(), 528);  // the offset changes nothing
        EXPECT_EQ((std::array<uint8_t, 4>{out[0], out[1], out[2], out[3]}), c.out);
        EXPECT_EQ(out[4], 0x22);
        EXPECT_EQ(out[5], 0x22);
    }
}

// Runs the same partitions and bad blocks through 220 and 234 and compares the two runs with each
// other instead of with fixed lists. The bad blocks are spread over three sockets and both
// partitions.
TEST(MpfMecc, WithBbtEnabledOneMapsAndSelectsAsTheMaster) {
    std::array<std::vector<std::string>, 2> calls;
    std::array<std::array<std::vector<uint32_t>, 4>, 2> maps;
    const uint32_t ids[2] = {220, 234};
    for (int k = 0; k < 2; ++k) {
        SchemeHarness h(Small(), Select(ids[k]) + Table(kTwo) + "BBT Enabled=1\n");
        h.Build();
        EXPECT_EQ(h.PowerUp({{3, 0x1}, {121, 0x2}, {127, 0x4}}), 0);
        // Taken after the power-up, so selection calls made there would be compared too.
        calls[k] = Calls(h);
        maps[k] = Maps(h, 0, 127);
        // The class name in the build line is the one expected difference; it also proves that
        // each id selected its own scheme.
        EXPECT_EQ(Count(h, k == 0 ? "BBMgr_GMPF_NFC_BBT_ECC was built on " : "BBMgr_MPF_MECC was built on "), 1);
        EXPECT_EQ(Count(h, "    Bbt-P?:1 dbg:1"), 1);
    }
    EXPECT_EQ(calls[0], calls[1]);
    EXPECT_EQ(maps[0], maps[1]);
}

// ---- on-chip ECC ----

struct EccCase {
    const char* what;
    uint32_t id;
    std::vector<Part> parts;
    std::string extra;
    // Blocks on both sides of a border are listed, so a border off by one fails.
    std::map<int, int> answers;  // block -> state
};

class OnChipEcc : public ::testing::TestWithParam<EccCase> {};

TEST_P(OnChipEcc, StatePerBlock) {
    const EccCase& c = GetParam();
    SchemeHarness h(Small(), Select(c.id) + Table(c.parts) + c.extra);
    h.Build();
    for (const auto& [block, state] : c.answers) EXPECT_EQ(h.Scheme()->QueryExpOnChipECCState(block), state) << block;
}

// For 257 the starting block is the border: 99 answers 0 and 100 answers 15, and without the
// setting 15 holds from block 0. For 259 the border is the start of the second partition. Blocks 6
// and 7 lie in no partition and still answer 0 because they are below 8. With no second partition
// there is no border, and the blocks asked all answer 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, OnChipEcc,
    ::testing::Values(EccCase{"iecc_absent", 257, kTwo, "", {{0, 15}, {1, 15}, {64, 15}, {127, 15}}},
                      EccCase{"iecc_100", 257, kTwo, "Internal ECC Starting Block #=100\n",
                              {{0, 0}, {99, 0}, {100, 15}, {127, 15}}},
                      EccCase{"mixed_part2_at_8", 259, {{0, 5, 4}, {8, 127, 100}}, "",
                              {{0, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 15}, {127, 15}}},
                      EccCase{"mixed_part2_unused", 259, {{0, 127, 100}}, "", {{0, 0}, {8, 0}, {127, 0}}}),
    [](const ::testing::TestParamInfo<EccCase>& i) { return std::string(i.param.what); });

TEST(OnChipEcc, IeccHasNoTablesButAnswersTheTableStyle) {
    SchemeHarness h(Small(), Select(257) + Table({{0, 9, 8}, {20, 99, 40}}));
    h.Build();
    BadBlockMgr& s = *h.Scheme();
    // The style is the same 2 as for the table schemes, so a caller has to go by the page count,
    // which is 0 here, to see that there is nothing to read.
    EXPECT_EQ(s.BB_QueryStyle(), 2);
    EXPECT_EQ(s.BB_TableGetNumPages(), 0);
    uint8_t info[128] = {};
    EXPECT_EQ(s.BB_GetBadBlockInfo(info), 0);
    EXPECT_EQ(s.GetNumBlocksPreProg(), 0);
    std::vector<std::string> want = Span(0, 127, false);
    Append(want, Span(0, 7, true));
    // Length 40 from block 20 gives 20..59. The last partition is selected like any other, with no
    // blocks taken from its top.
    Append(want, Span(20, 59, true));
    want.push_back("C");
    EXPECT_EQ(Calls(h), want);
    EXPECT_EQ(h.PowerUp({{21, 1}}), 0);
    // Block 21 is skipped and the following ones move up: 21 gets 22 and 22 gets 23.
    EXPECT_EQ(Maps(h, 20, 22)[0], (std::vector<uint32_t>{20, 22, 23}));
    EXPECT_EQ(h.Scheme()->HasSpecialBBmark(), 1);
}

TEST(OnChipEcc, MixedEccIsTheQmpSchemeWithoutAMarkDescription) {
    SchemeHarness h(Small(), Select(259) + Table({{0, 9, 8}, {10, 99, 40}}));
    h.Build();
    // Scheme 257 answers 1 to the same question.
    EXPECT_EQ(h.Scheme()->HasSpecialBBmark(), 0);
    EXPECT_EQ(h.PowerUp({{2, 1}}), 0);
    // With block 2 bad the first partition moves on by one, so logical 2 gets 3, which is one of
    // its two spare blocks beyond the Length of 8.
    EXPECT_EQ(Maps(h, 0, 2)[0], (std::vector<uint32_t>{0, 1, 3}));
}

}  // namespace
