// The Monahans relocation-table schemes through the scheme-level harness:
// the table bytes, the replacements, the pool, the spare writer of each
// class, the on-chip ECC answers, the 16-bit target order and the refusals.
#include <gtest/gtest.h>

#include "bbm/codes/Monahans_ECC.h"
#include "tests/bbm/BbmTestUtil.h"
#include "tests/bbm/schemes/flashfx_monahans/MonahansTestUtil.h"

namespace {

using namespace montest;
using bbmtest::Raised;
using ref::ToHex;

// The pool is 1008 to 1023 on the 1024-block device unless a second setting moves it. Tests append
// further settings to this string, so its trailing newline is needed.
const std::string kR16 = "MON: Number of Reserved blocks=16\n";

TEST(MonahansTable, TableBytesAndReplacements) {
    // Each case lists the table entries and the translations separately, because the two differ
    // for blocks in or above the pool. In the moved pool case 1005 is the third listed block and
    // counts 999, 998, 997, but its table entry is 0xFFFF.
    const std::vector<TableCase> cases = {
        {"no bad blocks", kR16, {}, {}, {{0, 0}, {100, 100}, {1007, 1007}}},
        {"one bad block takes the top", kR16, {{100, 1}}, {{100, 1023}}, {{100, 1023}, {101, 101}}},
        // 1023 is bad itself: 100 gets 1022, and 1023 (inside the pool, so
        // 0xFFFF in the table) is still relocated for translation.
        {"bad user and pool blocks", kR16, {{100, 1}, {1023, 1}}, {{100, 1022}, {1023, 0xFFFF}},
         {{100, 1022}, {1023, 1021}}},
        {"largest reserve", "MON: Number of Reserved blocks=510\n", {{3, 1}}, {{3, 1023}}, {{3, 1023}}},
        // A moved pool 984..999: user blocks above it keep their place in
        // translation yet read 0xFFFF in the table, as the target's format says.
        {"moved pool", kR16 + "MON: Next Block of Reserved Area=1000\n", {{100, 1}, {990, 1}, {1005, 1}},
         {{100, 999}, {990, 0xFFFF}, {1005, 0xFFFF}},
         {{100, 999}, {990, 998}, {1005, 997}}},
    };
    // The last page of the image is given recognisable content, so a byte that the table should
    // have left alone shows up if it changes.
    const Bytes last = DistinctPage(2112);
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = Make(108, c.settings, Device(), last);
        h->Build();
        ASSERT_EQ(h->PowerUp(c.bad), 0);
        // Takes the number after the first '=' and stops at the line end, so the reserve must be
        // the first setting in every case.
        const uint32_t r = static_cast<uint32_t>(std::stoul(c.settings.substr(c.settings.find('=') + 1)));
        Bytes want = last;
        const Bytes table = Table(r, c.table);
        // Only the table bytes are replaced. No "Spare area" setting is present, so the spare area
        // must still be the image's.
        std::copy(table.begin(), table.end(), want.begin());
        for (int d = 0; d < 4; ++d) {
            const Bytes got = TablePage(*h, d);
            // All bad blocks in the cases have mask 0x1. The other three sockets must therefore
            // get a table without entries, which shows that one device's list does not leak into
            // another's page.
            if (d == 0) {
                EXPECT_EQ(ToHex(got), ToHex(want));
            } else {
                Bytes empty = last;
                const Bytes t0 = Table(r, {});
                std::copy(t0.begin(), t0.end(), empty.begin());
                EXPECT_EQ(ToHex(got), ToHex(empty)) << "DUT " << d;
            }
        }
        for (const auto& t : c.translations) EXPECT_EQ(h->Translate(t.first)[0], t.second) << t.first;
        // The image shrinks by the size of the reserve wherever the pool lies, so the moved pool
        // also gives 1024 - 16 = 1008.
        EXPECT_EQ(h->Scheme()->NumBlocksProgGet(), 1024 - r);
        EXPECT_TRUE(h->Reports().empty());
    }
}

TEST(MonahansTable, OneBadBlockTableStartsAsTheTargetReadsIt) {
    auto h = Make(108, kR16);
    h->Build();
    ASSERT_EQ(h->PowerUp({{100, 0x1}}), 0);
    // Read low byte first: the head 4E 52, count 1, bad block 100 (0x0064), replacement 1023
    // (0x03FF).
    EXPECT_EQ(ToHex(Slice(TablePage(*h, 0), 0, 8)), "4E 52 01 00 64 00 FF 03");
}

TEST(MonahansTable, BadBlocksListedOutOfOrderKeepTheListOrder) {
    // The core reports in ascending order; the rule itself does not depend on it.
    auto h = Make(108, kR16);
    BadBlockMgr& s = h->Build();
    // Drives the power-up sequence by hand, as the order of the reports is the point here: new
    // devices first, then the reports with mask and block, and last the notice that all have been
    // read.
    s.NewDevicesNotify();
    s.ReportBadBlock(0x1, 300);
    s.ReportBadBlock(0x1, 100);
    ASSERT_EQ(s.BadBlocksReadNotify(), 0);
    // The table keeps 300 (0x012C) before 100, as reported. The replacement depends on the rank by
    // block number: 100 is first and gets 1023, 300 is second and gets 1022. Handing out blocks in
    // list order would swap the two.
    EXPECT_EQ(ToHex(Slice(TablePage(*h, 0), 0, 12)), "4E 52 02 00 2C 01 FE 03 64 00 FF 03");
    EXPECT_EQ(h->Translate(100)[0], 1023u);
    EXPECT_EQ(h->Translate(300)[0], 1022u);
}

TEST(MonahansTable, SelectionTakesTheTopAndAMovedPool) {
    struct Case {
        uint32_t id;
        std::string settings;
        std::vector<std::string> calls;
    };
    // The blocks at the top are switched off even when the pool is moved; the moved pool follows
    // as a second run, and a single commit closes both. "Next Block" is the block after the pool,
    // so 1000 with 16 blocks means 984 to 999.
    std::vector<std::string> moved = OffRun(1008, 1023);
    for (const auto& x : OffRun(984, 999)) moved.push_back(x);
    moved.push_back("commit");
    std::vector<std::string> top = OffRun(1008, 1023);
    top.push_back("commit");
    // For scheme 225 the start setting is the first block of the pool, not the one after it: 500
    // with 10 blocks gives 500 to 509.
    std::vector<std::string> rba = OffRun(1014, 1023);
    for (const auto& x : OffRun(500, 509)) rba.push_back(x);
    rba.push_back("commit");
    std::vector<std::string> rba_top = OffRun(1014, 1023);
    rba_top.push_back("commit");
    // A start of 1020 adds no second run, so the calls equal those without a start setting. A
    // reserve of zero switches nothing off but still commits.
    const std::vector<Case> cases = {
        {108, kR16, top},
        {108, kR16 + "MON: Next Block of Reserved Area=1000\n", moved},
        {225, "RBA area: Number of blocks=10\n", rba_top},
        {225, "RBA area: Number of blocks=10\nRBA area: Start block=500\n", rba},
        {225, "RBA area: Number of blocks=10\nRBA area: Start block=1020\n", rba_top},
        {108, "MON: Number of Reserved blocks=0\n", {"commit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        auto h = Make(c.id, c.settings);
        h->Build();
        EXPECT_EQ(Offs(*h), c.calls);
    }
}

// An invalid setup with everything its error must carry. The file differs by class, so a refusal
// coming from the wrong class is caught even where the text is the same.
struct Refusal {
    uint32_t id;
    std::string settings;
    Geometry geo;
    uint32_t code;
    std::string text;
    std::string file;
};

// The standard test device with another page and spare size; the remaining geometry stays valid so
// that the page check alone can refuse it.
Geometry Pages(uint32_t main, uint32_t spare) {
    Geometry g = Device();
    g.page_size = main;
    g.spare_size = spare;
    return g;
}

TEST(MonahansRefusals, EachWithItsCodeTextAndFile) {
    const std::string mon = "..\\BBMgr_Monahans";
    const std::string boot = "..\\BBMgr_BootRom";
    // The table needs 4 bytes plus 4 for each reserved block, so 511 blocks would take 4 + 2044 =
    // 2048 bytes, and this is already refused. "Next Block" may be neither above 1024 nor below
    // the reserve of 16, where the pool would start under block 0. The size check looks at main
    // and spare together: 2048 with 128 fails as 4096 with 64 does. A reserve of 4294967295 must
    // be caught by the range check before any arithmetic can wrap.
    const std::vector<Refusal> cases = {
        {108, "", Device(), 553, "Missed Special Feature 'MON: Number of Reserved blocks'", mon},
        {108, "MON: Number of Reserved blocks=1025\n", Device(), 553,
         "the value of 'MON: Number of Reserved blocks' is over range!", mon},
        {108, "MON: Number of Reserved blocks=511\n", Device(), 553, "No Enough space for the BB table\n", mon},
        {108, "MON: Number of Reserved blocks=4294967295\n", Pages(2048, 64), 553,
         "the value of 'MON: Number of Reserved blocks' is over range!", mon},
        {108, kR16 + "MON: Next Block of Reserved Area=1025\n", Device(), 553,
         "the value of 'MON: Next Block of Reserved Area' is over range!", mon},
        {108, kR16 + "MON: Next Block of Reserved Area=15\n", Device(), 553,
         "the value of 'MON: Next Block of Reserved Area' is over range!", mon},
        {108, kR16, Pages(512, 16), 553, "Only Large page devices supportted by this BBM now", mon},
        {108, kR16, Pages(4096, 64), 553, "Only Large page devices supportted by this BBM now", mon},
        {108, kR16, Pages(2048, 128), 553, "Only Large page devices supportted by this BBM now", mon},
        {201, "", Device(), 553, "Missed Special Feature 'MON: Number of Reserved blocks'", "..\\BBMgr_Monahans_AtmelECC"},
        {230, "MON: Number of Reserved blocks=511\n", Device(), 553, "No Enough space for the BB table\n",
         "..\\BBMgr_Monahans_InternalECC"},
        {233, "", Device(), 553, "Missed Special Feature 'MON: Number of Reserved blocks'",
         "..\\BBMgr_Monahans_InternalECC_V2"},
        {248, kR16, Pages(4096, 64), 553, "Only Large page devices supportted by this BBM now",
         "..\\BBMgr_Monahans_with_BCH_ECC"},
        {225, "", Device(), 553, "Missed Special Feature 'RBA area: Number of blocks'", boot},
        {225, "RBA area: Number of blocks=1025\n", Device(), 553,
         "the value of 'RBA area: Number of blocks' is over range!", boot},
        {225, "RBA area: Number of blocks=511\n", Device(), 553, "No Enough space for the BB table\n", boot},
        {225, "RBA area: Number of blocks=10\nRBA area: Start block=1024\n", Device(), 553,
         "the value of 'RBA area: Start block' is over range!", boot},
        {225, "RBA area: Number of blocks=10\n", Pages(4096, 64), 553,
         "Only Large page devices supportted by this BBM now", boot},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.settings);
        auto h = Make(c.id, c.settings, c.geo);
        // The harness is made outside the lambda, so only an error raised by Build() counts.
        const auto e = Raised([&] { h->Build(); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, c.code);
        EXPECT_EQ(e->text, c.text);
        EXPECT_EQ(e->file, c.file);
    }
}

TEST(MonahansRefusals, LimitsJustInsideAreAccepted) {
    // Counterparts of the refusals above, one step inside each limit: 510 blocks need 2044 bytes
    // of table, a next block of 1024 puts the pool at 1008 to 1023, and one of 16 puts it at 0 to
    // 15. For scheme 225 the start may be the last block, 1023.
    const std::vector<std::pair<uint32_t, std::string>> cases = {
        {108, "MON: Number of Reserved blocks=510\n"},
        {108, kR16 + "MON: Next Block of Reserved Area=1024\n"},
        {108, kR16 + "MON: Next Block of Reserved Area=16\n"},
        {225, "RBA area: Number of blocks=510\n"},
        {225, "RBA area: Number of blocks=10\nRBA area: Start block=1023\n"},
    };
    for (const auto& c : cases) {
        auto h = Make(c.first, c.second);
        EXPECT_FALSE(Raised([&] { h->Build(); }).has_value()) << c.second;
    }
}

TEST(MonahansRefusals, AFailedTablePageAllocationNamesTheScheme) {
    host::HostConfig cfg;
    // A page with its spare is 2112 bytes and goes over this limit, so its allocation fails while
    // smaller ones succeed.
    cfg.memory.fail_above = 2000;  // the page buffers, not the lists
    auto h = Make(108, kR16, Device(), {}, cfg);
    const auto e = Raised([&] { h->Build(); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "No Enough memory allocated\n");
    EXPECT_EQ(e->file, "..\\BBMgr_Monahans");
}

TEST(MonahansSockets, TooManyBadBlocksLeaveTheSocketOutUntilTheNextPowerUp) {
    auto h = Make(108, "MON: Number of Reserved blocks=2\n");
    h->Build();
    // DUT 1 (socket 3): three bad blocks for a reserve of two.
    ASSERT_EQ(h->PowerUp({{5, 0x3}, {6, 0x2}, {7, 0x2}}), 0);
    EXPECT_TRUE(tablestest::Logged(*h, "Found too many bad blocks: 3, on DUT3, max allowed is 2 \n"));
    ASSERT_EQ(h->Reports().size(), 1u);
    EXPECT_EQ(h->Reports()[0].op, 6u);
    // The mask names DUT 1 alone (bit 1), while the log line above calls the same socket DUT3.
    EXPECT_EQ(h->Reports()[0].mask, 0x2);
    EXPECT_EQ(h->Reports()[0].address, 0u);
    EXPECT_EQ(h->Reports()[0].data, 1u);
    // Entries are in DUT order. DUT 0 gets its replacement, DUT 1 has no block at all, and DUT 2
    // and 3 keep 5 in place.
    EXPECT_EQ(h->Translate(5), (Phys{1023, NO_BLOCK, 5, 5}));
    // Block 0 is good on DUT 1, yet it also reads NO_BLOCK: the whole socket is out, not only its
    // bad blocks.
    EXPECT_EQ(h->Translate(0), (Phys{0, NO_BLOCK, 0, 0}));
    const Handed t = PageOut(*h, 0, 63);
    EXPECT_EQ(t.mode, BadBlockMgr::DATA_MODE_SET);
    // An empty page means that nothing is handed out for this socket, so it receives no table
    // while the others still get theirs.
    EXPECT_TRUE(t.page[1].empty());
    EXPECT_FALSE(t.page[0].empty());
    EXPECT_FALSE(t.page[2].empty());
    // New devices with one bad block on that socket: served again.
    ASSERT_EQ(h->PowerUp({{6, 0x2}}), 0);
    EXPECT_EQ(h->Translate(6), (Phys{6, 1023, 6, 6}));
    EXPECT_EQ(ToHex(Slice(TablePage(*h, 1), 0, 8)), "4E 52 01 00 06 00 FF 03");
}

TEST(MonahansSockets, ANoAnswerStopsThePowerUp) {
    host::HostConfig cfg;
    // Makes the host answer a reported failure by stopping.
    cfg.miscompare.kind = host::MisCompareConfig::kStop;
    auto h = Make(108, "MON: Number of Reserved blocks=0\n", Device(), {}, cfg);
    h->Build();
    // A reserve of zero is no error by itself; without bad blocks the power-up succeeds and the
    // table has the count 0.
    EXPECT_EQ(h->PowerUp({}), 0);
    EXPECT_EQ(ToHex(Slice(TablePage(*h, 0), 0, 6)), "4E 52 00 00 FF FF");
    // One bad block on DUT 2 exceeds the reserve of zero. The stop answer turns this into a
    // non-zero return, where the test above went on with the remaining sockets.
    EXPECT_EQ(h->PowerUp({{9, 0x4}}), 1);
    EXPECT_TRUE(tablestest::Logged(*h, "Found too many bad blocks: 1, on DUT2, max allowed is 0 \n"));
}

TEST(MonahansPages, ForcedFillLeavesThePagesBeforeTheTableErased) {
    struct Case {
        std::string value;
        uint32_t pages;
        uint32_t first_erased;  // pages - 1 when none
    };
    // Only the value 1 switches the filling on; 0 and 2 leave every page programmed. The erased
    // pages start 24 before the end of the block, 64 - 24 = 40, and a block of 16 pages is shorter
    // than that, so the start is held at page 0.
    const std::vector<Case> cases = {{"1", 64, 40}, {"2", 64, 63}, {"0", 64, 63}, {"1", 16, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value + " / " + std::to_string(c.pages));
        Geometry g = Device();
        g.pages_per_blk = c.pages;
        auto h = Make(108, kR16 + "MON: Force filling FF to reserved bad block tables=" + c.value + "\n", g);
        h->Build();
        ASSERT_EQ(h->PowerUp({}), 0);
        // Stops before the last page, which holds the table and is checked on its own below.
        for (uint32_t p = 0; p + 1 < c.pages; ++p) {
            const Handed out = PageOut(*h, 0, p);
            // Pages before the table are the same for all sockets and come in gang mode; an empty
            // page stands for one left erased. The table page needs set mode because each socket
            // has its own.
            EXPECT_EQ(out.mode, BadBlockMgr::DATA_MODE_GANG);
            EXPECT_EQ(out.page[0].empty(), p >= c.first_erased) << p;
        }
        EXPECT_EQ(PageOut(*h, 0, c.pages - 1).mode, BadBlockMgr::DATA_MODE_SET);
        // The filling applies to block 0 alone, so the same page position in block 1 still has
        // data.
        EXPECT_FALSE(PageOut(*h, 1, c.pages - 2).page[0].empty());
    }
}

TEST(MonahansPages, ReadAndOutOfRangeRequests) {
    const Bytes last = DistinctPage(2112);
    auto h = Make(108, kR16, Device(), last);
    h->Build();
    // Every socket has a bad block, so a table with entries exists that the read path could
    // wrongly return.
    ASSERT_EQ(h->PowerUp({{100, 0xF}}), 0);
    ImagePageInfo win = h->Window(0, 1);
    uint8_t* p = nullptr;
    h->Scheme()->PageDataGetRead(0, 63, p, win);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Bytes(p, p + 2112), last);  // the image, no table on reading
    BadBlockMgr::DATA_MODE_E mode;
    uint8_t* ptr[4];
    // 1008 is the first block past the 1024 - 16 image blocks and 64 the first page past the
    // block. Each pair breaks one limit only.
    for (const auto& bp : std::vector<std::pair<uint32_t, uint32_t>>{{1008, 0}, {0, 64}}) {
        const auto e = Raised([&] { h->Scheme()->PageDataGet(bp.first, bp.second, mode, ptr, win); });
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->code, 40u);
        // Unlike the refusals at build time, this error has a code but no text of its own.
        EXPECT_FALSE(e->has_text);
    }
}

// ---- the spare writer of each class ----

struct SpareCase {
    // Pairs a scheme and its settings with a function that computes the spare area independently,
    // so that the expected bytes do not come from the class under test.
    uint32_t id;
    std::string settings;
    // The expected spare area from the finished table page (target order, 8-bit).
    void (*write)(const Bytes& page, Bytes& spare);
};

void SixByte(const Bytes& page, Bytes& spare) {
    // One code for each 512-byte sector, at spare 40, 46, 52 and 58, ending exactly at byte 64.
    for (int j = 0; j < 4; ++j) ECC_Monahans_6BYTE(page.data() + 512 * j, spare.data() + 40 + 6 * j, 1);
}
void Atmel(const Bytes& page, Bytes& spare) {
    // The same places as the six-byte codes but another algorithm, so only the byte values tell
    // the two apart.
    for (int j = 0; j < 4; ++j) ECC_Monahans_2_3BByte(page.data() + 512 * j, spare.data() + 40 + 6 * j);
}
void OnChip(const Bytes&, Bytes& spare) {
    // Bytes 8 to 15 of each 16-byte spare section are left at 0xFF, which is 8 to 15, 24 to 31, 40
    // to 47 and 56 to 63. The image's bytes there must not be kept.
    for (int j = 0; j < 4; ++j) std::fill(spare.begin() + 8 + 16 * j, spare.begin() + 16 + 16 * j, 0xFF);
}
void Bch(const Bytes& page, Bytes& spare) {
    // The parity covers the spare area as well, so the message is put together with the spare
    // bytes before the parity is taken. It is then stored from spare byte 32.
    Bytes msg = page;
    std::copy(spare.begin(), spare.end(), msg.begin() + 2048);
    const Bytes parity = BootRomStoredParity(msg);
    std::copy(parity.begin(), parity.end(), spare.begin() + 32);
}
// Leaves the image's spare area as it is, the expectation where the scheme writes no codes.
void Image(const Bytes&, Bytes&) {}

TEST(MonahansSpare, EachClassWithAndWithoutTheSpareSetting) {
    const std::string on = kR16 + "Spare area=1\n";
    // Without "Spare area=1" the classes leave the spare area alone, except scheme 225, which
    // writes its parity even when the setting is 0. For 233 the block count decides: with 0 or a
    // negative count block 0 is left to on-chip ECC, otherwise it gets the six-byte codes.
    const std::vector<SpareCase> cases = {
        {108, kR16, Image},
        {108, on, SixByte},
        {201, kR16, Image},
        {201, on, Atmel},
        {201, on + "ECC Byte Swap Enable=1\n", Atmel},  // 8-bit: the same bytes
        {230, kR16, Image},
        {230, on, OnChip},
        {233, kR16, Image},
        {233, on, SixByte},
        {233, on + "OMAP ECC Block Cnt=0\n", OnChip},
        {233, on + "OMAP ECC Block Cnt=4294967295\n", OnChip},  // signed: no block without on-chip ECC
        {248, kR16, Image},
        {248, on, Bch},
        {225, "RBA area: Number of blocks=16\n", Bch},  // always
        {225, "RBA area: Number of blocks=16\nSpare area=0\n", Bch},
    };
    const Bytes last = DistinctPage(2112, 11);
    // Gives the four sockets different tables: two entries on DUT 0, one user block on DUT 1, one
    // pool block on DUT 2 and none on DUT 3. Codes computed once and reused for all sockets would
    // fail.
    const BadList bad = {{3, 0x1}, {70, 0x3}, {1020, 0x4}};
    for (const SpareCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.settings);
        auto h = Make(c.id, c.settings, Device(), last);
        h->Build();
        ASSERT_EQ(h->PowerUp(bad), 0);
        for (int d = 0; d < 4; ++d) {
            const Bytes got = TablePage(*h, d);
            ASSERT_EQ(got.size(), 2112u);
            Bytes want = last;
            // 68 bytes are the 4-byte head and 16 entries of 4 bytes, as every case reserves 16
            // blocks. They are taken from the result because the codes must cover the finished
            // table.
            std::copy(got.begin(), got.begin() + 68, want.begin());  // the table, checked elsewhere
            Bytes spare = Slice(last, 2048, 64);
            // The writer receives the page with the table already in it; codes over the bare image
            // page would differ in the first sector.
            c.write(want, spare);
            std::copy(spare.begin(), spare.end(), want.begin() + 2048);
            EXPECT_EQ(ToHex(got), ToHex(want)) << "DUT " << d;
            // A second check for the parity cases that does not depend on where the writer puts
            // the bytes.
            if (c.write == Bch) EXPECT_TRUE(BootRomCodeword(got)) << "DUT " << d;
        }
    }
}

TEST(MonahansSpare, SectorCodeOfTheOneBadTable) {
    auto h = Make(108, kR16 + "Spare area=1\n");
    h->Build();
    ASSERT_EQ(h->PowerUp({{100, 0x1}}), 0);
    const Bytes page = TablePage(*h, 0);
    EXPECT_EQ(ToHex(Slice(page, 2048 + 40, 24)),
              "31 AB EA 66 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    // The codes begin at byte 40; nothing in front of them may be touched.
    EXPECT_EQ(ToHex(Slice(page, 2048, 40)), ToHex(Bytes(40, 0xFF)));
}

TEST(MonahansOnChip, AnswersPerClassAndCount) {
    struct Case {
        uint32_t id;
        std::string settings;
        std::vector<std::pair<int, int>> answers;  // block -> answer
    };
    // For 233 the count is the number of leading blocks without on-chip ECC. It is 1 by default,
    // so only block 0 answers 0; with 3, blocks 0 to 2 answer 0 and block 3 answers 15. The
    // largest unsigned value is read as -1, so no block is below it.
    const std::vector<Case> cases = {
        {108, kR16, {{0, 0}, {1023, 0}}},
        {230, kR16, {{0, 15}, {1, 15}, {1023, 15}}},
        {233, kR16, {{0, 0}, {1, 15}, {1023, 15}}},
        {233, kR16 + "OMAP ECC Block Cnt=0\n", {{0, 15}, {1, 15}}},
        {233, kR16 + "OMAP ECC Block Cnt=3\n", {{0, 0}, {2, 0}, {3, 15}}},
        {233, kR16 + "OMAP ECC Block Cnt=4294967295\n", {{0, 15}, {1023, 15}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.settings);
        auto h = Make(c.id, c.settings);
        // No power-up is needed: the answers depend on the settings and the block number, not on
        // the bad blocks.
        BadBlockMgr& s = h->Build();
        for (const auto& a : c.answers) EXPECT_EQ(s.QueryExpOnChipECCState(a.first), a.second) << a.first;
    }
}

TEST(MonahansSpare, InternalV2WithDefaultCountCodesTheTablePage) {
    auto h = Make(233, kR16 + "Spare area=1\n");
    h->Build();
    ASSERT_EQ(h->PowerUp({{100, 0x1}}), 0);
    // Block 0 is below the default count of 1, so the scheme writes the code itself, and it equals
    // the one scheme 108 gives for the same table.
    EXPECT_EQ(ToHex(Slice(TablePage(*h, 0), 2048 + 40, 6)), "31 AB EA 66 00 00");
}

// ---- 16-bit devices ----

// The same page content as the target reads it, on an 8-bit and a 16-bit device.
TEST(MonahansWide, TargetOrderMatchesTheEightBitBytes) {
    const std::string on = kR16 + "Spare area=1\n";
    // Scheme 108 appears with and without codes, so a wrong byte order in the table can be told
    // from one in the codes.
    const std::vector<std::pair<uint32_t, std::string>> cases = {
        {108, kR16}, {108, on}, {248, on}, {201, on}, {230, on}, {233, on}};
    const Bytes target = DistinctPage(2112, 5);
    const BadList bad = {{3, 0x1}, {300, 0x1}, {1023, 0x1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " " + c.second);
        auto narrow = Make(c.first, c.second, Device(false), target);
        // The wide device gets the image with each byte pair exchanged, so that both devices
        // present the same content to the target and the results can be compared after exchanging
        // back.
        auto wide = Make(c.first, c.second, Device(true), Exchanged(target));
        narrow->Build();
        wide->Build();
        ASSERT_EQ(narrow->PowerUp(bad), 0);
        ASSERT_EQ(wide->PowerUp(bad), 0);
        const Bytes n = TablePage(*narrow, 0);
        const Bytes w = TablePage(*wide, 0);
        // 1023 is bad itself, so 3 takes 1022 and 300 (0x012C) takes 1021. The entry for 1023
        // reads 0xFFFF because it lies in the pool.
        EXPECT_EQ(ToHex(Slice(Exchanged(w), 0, 16)), "4E 52 03 00 03 00 FE 03 2C 01 FD 03 FF 03 FF FF");
        // For this class only the part before its codes, up to spare byte 40, can be compared
        // between the two widths.
        if (c.first == 201) {
            // Atmel's code is over the buffer's pairs: the bytes differ, their place does not.
            EXPECT_EQ(Slice(Exchanged(w), 0, 2048 + 40), Slice(n, 0, 2048 + 40));
            continue;
        }
        EXPECT_EQ(ToHex(Exchanged(w)), ToHex(n));
        // The codeword check expects target order, so the wide page has to be exchanged first.
        if (c.first == 248) EXPECT_TRUE(BootRomCodeword(Exchanged(w)));
    }
}

TEST(MonahansWide, AtmelSwapSettingChoosesBufferOrTargetOrder) {
    const Bytes buffer = DistinctPage(2112, 9);
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap);
        // On a 16-bit device the setting makes a difference, while on an 8-bit one both values
        // give the same bytes.
        auto h = Make(201, kR16 + "Spare area=1\n" + (swap ? "ECC Byte Swap Enable=1\n" : ""), Device(true), buffer);
        h->Build();
        ASSERT_EQ(h->PowerUp({}), 0);
        const Bytes got = TablePage(*h, 0);
        for (int j = 0; j < 4; ++j) {
            uint8_t e[6];
            // The code is taken over the buffer as it stands in both runs; the setting affects
            // only how the result is stored.
            ECC_Monahans_2_3BByte(got.data() + 512 * j, e);
            const Bytes code(e, e + 6);
            const Bytes at = Slice(got, 2048 + 40 + 6 * j, 6);
            // With the swap setting the six bytes stand in the buffer as computed; without it each
            // pair is exchanged, so that the target reads them in computed order.
            EXPECT_EQ(ToHex(at), ToHex(swap ? code : Exchanged(code))) << j;
        }
    }
}

TEST(MonahansWide, BchScratchCopyRefusedWhenNoMemory) {
    const std::string settings = kR16 + "Spare area=1\n";
    // A first run counts the allocations up to the end of the power-up. The second run has the
    // same settings and so makes the same number before it fetches the table page.
    uint32_t calls = 0;
    {
        auto h = Make(248, settings, Device(true));
        h->Build();
        ASSERT_EQ(h->PowerUp({}), 0);
        calls = h->Host().memory().calls();
    }
    host::HostConfig cfg;
    // Fails the first allocation after the power-up, the scratch copy made while the table page is
    // built. The limit must be measured anew by the first run and not fixed as a number, since any
    // added allocation would shift it.
    cfg.memory.fail_kth = calls + 1;
    auto h = Make(248, settings, Device(true), {}, cfg);
    // Build and power-up must still succeed, which shows that the copy is allocated only when the
    // table page is fetched.
    h->Build();
    ASSERT_EQ(h->PowerUp({}), 0);
    const auto e = Raised([&] { TablePage(*h, 0); });
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "No Enough memory allocated\n");
    // The error names the BCH class and not the base class, since the copy belongs to its own
    // spare writer.
    EXPECT_EQ(e->file, "..\\BBMgr_Monahans_with_BCH_ECC");
}

TEST(MonahansLife, DebugLinesNameTheClass) {
    // Scheme 248 prints the name BBMgr_Monahans in these lines, although its errors name its own
    // file; the other classes print their own names.
    const std::vector<std::pair<uint32_t, std::string>> cases = {
        {108, "BBMgr_Monahans"},
        {201, "BBMgr_Monahans_AtmelECC"},
        {230, "BBMgr_Monahans_InternalECC"},
        {233, "BBMgr_Monahans_InternalECC_V2"},
        {248, "BBMgr_Monahans"},
        {225, "BBMgr_BootRom"},
    };
    for (const auto& c : cases) {
        // Scheme 225 takes its reserve from a different setting and would refuse to build with the
        // Monahans one.
        const std::string settings = c.first == 225 ? "RBA area: Number of blocks=10\n" : kR16;
        auto h = Make(c.first, settings);
        const auto lines = bbmtest::DebugLinesOf([&] {
            h->Build();
            // Destroyed inside the capture, as otherwise the destructor's line would be lost.
            h->Destroy();
        });
        EXPECT_TRUE(bbmtest::Contains(lines, c.second + "::Initialize () m_dev_word_size = #1Byte")) << c.first;
        EXPECT_TRUE(bbmtest::Contains(lines, c.second + ": dtor")) << c.first;
        // Checked after Destroy: a buffer that a class allocates and does not free shows up here
        // as live bytes.
        EXPECT_EQ(h->Host().memory().live_bytes(), 0u) << c.first;
    }
}

}  // namespace
