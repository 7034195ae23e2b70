// Lexmark RBA: its ECC and CRC packing, replacements counted down from Nx,
// the header and pair table in block 0 per swap mode, the table read back,
// the limits and refusals, and the error-bit allowances.
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/schemes/replacement/BBMgr_Lexmark_RBA.h"
#include "core/include/ByteOrder.h"
#include "tests/bbm/codes/code_reference.h"
#include "tests/bbm/schemes/replacement/OwnTablesTestUtil.h"
#include "tests/bbm/schemes/table_page/TablesTestUtil.h"

namespace {

using bbmtest::Geometry;
using bbmtest::Raised;
using bbmtest::SchemeHarness;
using ref::Bytes;
using tablestest::BadList;

// Leaves out the number of reserved blocks, which is required: used alone, this string is the
// no_reserve refusal case.
const std::string kLex = "Bad block handling type=222\nLex: Manufactory ID=173\nLex: Device ID=218\n";

// Lines passed in more need their own line ends, as they are added unchanged after the reserve
// setting.
std::string Lex(uint32_t reserved, const std::string& more = "") {
    return kLex + "Lex: Number of Reserved blocks=" + std::to_string(reserved) + "\n" + more;
}

struct CodeRow {
    const char* what;
    Bytes sector;
    uint32_t ecc;
    uint8_t crc;
};

TEST(LexmarkCode, WorkedValues) {
    // The erased and the zero sector both have ECC 0, so only the CRC tells them apart. The two
    // rows with one changed byte show how its position enters the ECC.
    const CodeRow rows[] = {
        {"erased", ref::Fill(512, 0xFF), 0, 0x96},
        {"zero", ref::Fill(512, 0x00), 0, 0x68},
        {"byte 291", ref::With(ref::Fill(512, 0), 291, 0x07), 0x06FC0903u, 0xB1},
        {"byte 0", ref::With(ref::Fill(512, 0), 0, 0x01), 0x0FE70018u, 0xCD},
    };
    for (const CodeRow& r : rows) {
        // ecc starts at 1 and crc at 0, values that no row expects, so an output left unwritten
        // would show up.
        uint32_t ecc = 1;
        uint8_t crc = 0;
        GenerateECCandCRC_512(r.sector.data(), &ecc, &crc);
        EXPECT_EQ(ecc, r.ecc) << r.what;
        EXPECT_EQ(crc, r.crc) << r.what;
    }
}

// The window covers only the blocks the scheme programs, which leaves out the reserve. If the mode
// stays GANG, ptr[0] serves all sockets; otherwise the pointer of dut is returned.
uint8_t* Page(BadBlockMgr& s, SchemeHarness& h, uint32_t block, uint32_t page, int dut,
              BadBlockMgr::DATA_MODE_E* mode_out = nullptr) {
    ImagePageInfo win = h.Window(0, s.NumBlocksProgGet());
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    uint8_t* ptr[4] = {};
    s.PageDataGet(block, page, mode, ptr, win);
    if (mode_out != nullptr) *mode_out = mode;
    return mode == BadBlockMgr::DATA_MODE_GANG ? ptr[0] : ptr[dut];
}

TEST(Lexmark, TheKthBadBlockGoesToNxMinusK) {
    SchemeHarness h(bbmtest::ThisDevice(), Lex(32));
    BadBlockMgr& s = h.Build();
    // 1024 - 32 = 992: the reserve at the top of the device is not programmed as image blocks.
    EXPECT_EQ(s.NumBlocksProgGet(), 992u);
    // Mask 0x3 makes block 300 bad on sockets 0 and 1, where it is the second and the first bad
    // block.
    ASSERT_EQ(h.PowerUp({{7, 0x1}, {300, 0x3}, {1020, 0x1}}), 0);
    EXPECT_EQ(h.Translate(7)[0], 1023u);
    EXPECT_EQ(h.Translate(300)[0], 1022u);
    // 1020 lies inside the reserve but is counted like the others: as the third bad block it gets
    // 1024 - 3 = 1021.
    EXPECT_EQ(h.Translate(1020)[0], 1021u);
    // The count is kept per socket, so the same block goes to 1022 on socket 0 and to 1023 on
    // socket 1.
    EXPECT_EQ(h.Translate(300)[1], 1023u);
    EXPECT_EQ(h.Translate(7)[1], 7u);
    // The reserve is outside the selection.
    EXPECT_FALSE(h.Host().selection().selected(1, 992));
    EXPECT_TRUE(h.Host().selection().selected(1, 991));
}

// A field in the byte order of the swap mode.
Bytes Field(uint32_t mode, uint32_t v) {
    // The modes differ in the order of the halves and of the bytes within them; a mode other than
    // 1 and 2 is taken as high byte first.
    Bytes b(4);
    if (mode == 2) {
        store_le32(b.data(), v);
    } else if (mode == 1) {
        store_le16(b.data(), static_cast<uint16_t>(v >> 16));
        store_le16(b.data() + 2, static_cast<uint16_t>(v));
    } else {
        store_be32(b.data(), v);
    }
    return b;
}

void ExpectSectorSpare(const uint8_t* sector, const uint8_t* spare) {
    uint32_t ecc = 0;
    uint8_t crc = 0;
    GenerateECCandCRC_512(sector, &ecc, &crc);
    // The ECC is always written low byte first here, because the swap mode applies to the table
    // fields and not to the spare bytes.
    Bytes want = {0x00, crc, crc, crc};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k) want.push_back(static_cast<uint8_t>(ecc >> (8 * k)));
    EXPECT_EQ(ref::ToHex(spare, 16), ref::ToHex(want));
}

struct SwapRow {
    uint32_t mode;
    const char* pair;  // replacement 1023 for bad block 7
};

class LexmarkSwap : public ::testing::TestWithParam<SwapRow> {};

TEST_P(LexmarkSwap, HeaderAndPairsInBlockZero) {
    const SwapRow r = GetParam();
    SchemeHarness h(bbmtest::ThisDevice(), Lex(32, "Lex: Data Swap Mode=" + std::to_string(r.mode) + "\n"));
    BadBlockMgr& s = h.Build();
    ASSERT_EQ(h.PowerUp({{7, 0x1}, {300, 0x1}, {1020, 0x1}}), 0);
    h.LoadPatternImage();
    // The scheme writes its fields over the image's page, so the expected page starts from the
    // image and changes only those places.
    const Bytes image0 = tablestest::PatternPage(h.Geo(), 0, 0);
    BadBlockMgr::DATA_MODE_E mode;
    const uint8_t* p0 = Page(s, h, 0, 0, 0, &mode);
    ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    Bytes want = image0;
    // 0x6C holds the byte offset of the pair table in block 0, 63 * 2048 + 1024 = 0x1FC00. 0x48
    // and 0x4C are the block and device sizes in bytes.
    const std::pair<uint32_t, uint32_t> fields[] = {{0x44, 0xDAAD},    {0x48, 131072}, {0x4C, 0x8000000},
                                                    {0x68, 20},        {0x6C, 0x1FC00}, {0x84, 2048}};
    for (const auto& f : fields) {
        const Bytes b = Field(r.mode, f.second);
        std::copy(b.begin(), b.end(), want.begin() + f.first);
    }
    EXPECT_EQ(ref::ToHex(p0, 2048), ref::ToHex(want.data(), 2048));
    ExpectSectorSpare(p0, p0 + 2048);
    EXPECT_EQ(p0[2048], 0x00);  // the format's byte at the mark position
    // Only the first sector gets new codes; the other three 16-byte spare groups keep the image's
    // data.
    EXPECT_EQ(ref::ToHex(p0 + 2064, 48), ref::ToHex(image0.data() + 2064, 48));

    // With 64 pages the table is in the last page, starting at its third sector.
    const uint8_t* t = Page(s, h, 0, 63, 0);
    EXPECT_EQ(ref::ToHex(t + 1024, 4), r.pair);
    EXPECT_EQ(ref::ToHex(t + 1028, 4), ref::ToHex(Field(r.mode, 1022 + 65536u * 300)));
    EXPECT_EQ(ref::ToHex(t + 1032, 4), ref::ToHex(Field(r.mode, 1021 + 65536u * 1020)));
    const Bytes image63 = tablestest::PatternPage(h.Geo(), 0, 63);
    // Pairs are written only for existing bad blocks. After the third one the image's data goes
    // on, with no end mark or filler.
    EXPECT_EQ(ref::ToHex(t + 1036, 8), ref::ToHex(image63.data() + 1036, 8));
    EXPECT_EQ(ref::ToHex(t, 1024), ref::ToHex(image63.data(), 1024));
    // The third sector's codes are at 2048 + 2 * 16. The 32 spare bytes before them belong to the
    // first two sectors and must stay the image's.
    ExpectSectorSpare(t + 1024, t + 2048 + 32);
    EXPECT_EQ(ref::ToHex(t + 2048, 32), ref::ToHex(image63.data() + 2048, 32));
    // A socket without bad blocks: the header, no pairs.
    const uint8_t* t1 = Page(s, h, 0, 63, 1);
    EXPECT_EQ(ref::ToHex(t1 + 1024, 4), ref::ToHex(image63.data() + 1024, 4));
    // Other pages of block 0 are the image's.
    EXPECT_EQ(Page(s, h, 0, 1, 0, &mode), Page(s, h, 0, 1, 1));
    // mode was filled by the call for socket 0 in the line above. GANG fits the equal pointers:
    // the sockets share one page.
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
}

// The value is the same in all three rows, 1023 + 65536 * 7 = 0x000703FF; only its bytes change
// places.
INSTANTIATE_TEST_SUITE_P(Modes, LexmarkSwap,
                         ::testing::Values(SwapRow{2, "FF 03 07 00"}, SwapRow{1, "07 00 FF 03"},
                                           SwapRow{3, "00 07 03 FF"}),
                         [](const ::testing::TestParamInfo<SwapRow>& i) { return "Mode" + std::to_string(i.param.mode); });

TEST(Lexmark, SmallPagesCarryTheTableInPage30) {
    Geometry g;
    g.pages_per_blk = 32;
    g.page_size = 512;
    g.spare_size = 16;
    SchemeHarness h(g, Lex(16));
    BadBlockMgr& s = h.Build();
    // Mask 0x4 is socket 2, whose pages are read below.
    ASSERT_EQ(h.PowerUp({{9, 0x4}}), 0);
    h.LoadPatternImage();
    int block = -1;
    int page = -1;
    // A 32-page block has its table in page 30, the last but one, while a 64-page block uses the
    // last page.
    EXPECT_EQ(s.BB_TableQueryPage(0, block, page), 1);
    EXPECT_EQ(block, 0);
    EXPECT_EQ(page, 30);
    // A 512-byte page is a single sector, so the pairs start at offset 0 and not at 1024.
    const uint8_t* t = Page(s, h, 0, 30, 2);
    EXPECT_EQ(ref::ToHex(t, 4), "FF 03 09 00");
    ExpectSectorSpare(t, t + 512);
    const uint8_t* p0 = Page(s, h, 0, 0, 2);
    // The header follows the geometry: page size 0x200, and a table offset of 30 * 512 = 0x3C00.
    EXPECT_EQ(ref::ToHex(p0 + 0x84, 4), "00 02 00 00");
    EXPECT_EQ(ref::ToHex(p0 + 0x6C, 4), "00 3C 00 00");
    ExpectSectorSpare(p0, p0 + 512);
}

// Pages as the core reads them: 16-bit words high byte first, an 8-bit
// device's byte in the low half.
std::vector<Bytes> ReadWords(const std::vector<Bytes>& pages) {
    std::vector<Bytes> out;
    for (const Bytes& p : pages) {
        Bytes w(2 * p.size(), 0x00);
        for (size_t i = 0; i < p.size(); ++i) w[2 * i + 1] = p[i];
        out.push_back(w);
    }
    return out;
}

// An entry's low half is the replacement and its high half the bad block; only the bad block
// matters when the table is read back.
struct ReadRow {
    const char* what;
    std::vector<std::pair<uint32_t, uint32_t>> entries;  // entry index, value (mode 2)
    std::vector<uint32_t> bad;                           // blocks found bad on DUT 0
};

class LexmarkReadBack : public ::testing::TestWithParam<ReadRow> {};

TEST_P(LexmarkReadBack, Page) {
    const ReadRow& r = GetParam();
    SchemeHarness h(bbmtest::ThisDevice(), Lex(32));
    BadBlockMgr& s = h.Build();
    EXPECT_EQ(s.BB_QueryStyle(), BBMARK_TABLE);
    EXPECT_EQ(s.BB_TableGetNumPages(), 1);
    // Starting from all 0xFF gives an empty table, so only the entries stored next can name bad
    // blocks.
    std::vector<Bytes> pages(4, Bytes(2112, 0xFF));
    for (const auto& e : r.entries) store_le32(pages[0].data() + 1024 + 4 * e.first, e.second);
    // DUT 2 names block 5 in every case.
    store_le32(pages[2].data() + 1024, 1019 + 65536u * 5);
    std::vector<Bytes> words = ReadWords(pages);
    // The pointers refer to the buffers in words, which must therefore stay alive until the
    // results are analyzed.
    uint8_t* p[4] = {words[0].data(), words[1].data(), words[2].data(), words[3].data()};
    EXPECT_EQ(s.BB_InitialHandleBBMark(), 1);
    // The 0xEE filling shows whether all 1024 bytes are written, including the zeros for good
    // blocks.
    std::vector<uint8_t> info(1024, 0xEE);
    EXPECT_EQ(s.BB_GetBadBlockInfo(info.data()), 0);  // nothing read yet
    // The table is a single page, so page index 1 is refused and only index 0 is accepted.
    EXPECT_EQ(s.BB_TableAnalyzeResult(1, p), 0);
    EXPECT_EQ(s.BB_TableAnalyzeResult(0, p), 1);
    ASSERT_EQ(s.BB_GetBadBlockInfo(info.data()), 1);
    EXPECT_EQ(s.BB_GetBadBlockInfo(nullptr), 0);
    // The result has one byte per block with one bit per socket, so DUT 2's block 5 adds 0x4 to
    // whatever DUT 0 has.
    std::vector<uint8_t> want(1024, 0);
    for (uint32_t b : r.bad) want[b] |= 0x1;
    want[5] |= 0x4;
    for (uint32_t b = 0; b < 1024; ++b) EXPECT_EQ(info[b], want[b]) << r.what << " block " << b;
    // The next power-up starts unread again.
    s.BB_InitialHandleBBMark();
    EXPECT_EQ(s.BB_GetBadBlockInfo(info.data()), 0);
}

// Skipped entries do not end the scan: 300 is found after an entry with an 0xFFFF half, and 9
// after two blocks past the device and a blank entry. Block numbers must be below 1024. The table
// has 64 entries, so index 63 is the last one read and index 64 is ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, LexmarkReadBack,
    ::testing::Values(ReadRow{"blank", {}, {}}, ReadRow{"one_pair", {{0, 1023 + 65536u * 7}}, {7}},
                      ReadRow{"ffff_halves_skipped", {{0, 0xFFFF0000u}, {1, 1022 + 65536u * 300}, {2, 0xFFFF1234u}},
                              {300}},
                      ReadRow{"beyond_device_ignored", {{0, 1023 + 65536u * 1024}, {1, 1022 + 65536u * 40000}, {3, 1021 + 65536u * 9}},
                              {9}},
                      ReadRow{"entry_64_not_read", {{63, 1000 + 65536u * 11}, {64, 999 + 65536u * 12}}, {11}}),
    [](const ::testing::TestParamInfo<ReadRow>& i) { return std::string(i.param.what); });

TEST(Lexmark, ReadBackInTheSwapModeOnSixteenBitDevices) {
    Geometry g;
    g.pages_per_blk = 32;
    // The sizes count 16-bit words here: 256 + 8 words are the 528 bytes used below.
    g.page_size = 256;  // 512 main bytes
    g.spare_size = 8;
    g.data_width = 16;
    SchemeHarness h(g, Lex(16, "Lex: Data Swap Mode=3\n"));
    BadBlockMgr& s = h.Build();
    // Device words as the target wrote them: the page's bytes in device order.
    Bytes dev(528, 0xFF);
    store_be32(dev.data(), 1023 + 65536u * 77);
    Bytes words(dev);  // a 16-bit read word holds device bytes 2k, 2k + 1, high byte first
    // Swapping the bytes of each pair turns device order into the high-byte-first words the scheme
    // is given. Without it block 77 would not be found.
    for (size_t i = 0; i + 1 < words.size(); i += 2) std::swap(words[i], words[i + 1]);
    std::vector<Bytes> pages(4, words);
    uint8_t* p[4] = {pages[0].data(), pages[1].data(), pages[2].data(), pages[3].data()};
    s.BB_InitialHandleBBMark();
    ASSERT_EQ(s.BB_TableAnalyzeResult(0, p), 1);
    std::vector<uint8_t> info(1024, 0);
    ASSERT_EQ(s.BB_GetBadBlockInfo(info.data()), 1);
    // All four sockets get the same page, so all four bits are set.
    EXPECT_EQ(info[77], 0xF);
}

TEST(Lexmark, SocketsWithMoreBadBlocksThanTheLimitFail) {
    struct Case {
        std::string settings;
        uint32_t count;
        const char* line;
    };
    // The limit is the smaller of 64 and the blocks between the reserve's start and the next
    // block. A reserve of 100 still stops at 64, and with next block 1000 and a start of 992 there
    // are 8.
    const Case cases[] = {
        {Lex(100), 65, "Found too many bad blocks: 65, on DUT4, max allowed is 64 \n"},
        {Lex(32, "Lex: Next Block of Reserved Area=1000\n"), 9, "Found too many bad blocks: 9, on DUT4, max allowed is 8 \n"},
    };
    for (const Case& c : cases) {
        Geometry g = bbmtest::ThisDevice();
        // Well above both counts, so it is the scheme's own limit that is exceeded.
        g.blk_bad_max = 100;
        host::HostConfig cfg;
        cfg.miscompare.kind = host::MisCompareConfig::kStop;
        SchemeHarness h(g, cfg, c.settings);
        BadBlockMgr& s = h.Build();
        BadList bad;
        for (uint32_t b = 0; b < c.count; ++b) bad.push_back({100 + b, 0x1});
        // Socket 1 gets one bad block, to show that the failure of socket 0 does not touch it. It
        // is added out of order, hence the sort.
        bad.push_back({100, 0x2});
        std::sort(bad.begin(), bad.end());
        EXPECT_EQ(h.PowerUp(bad), 1) << c.line;
        EXPECT_TRUE(tablestest::Logged(h, c.line));
        ASSERT_EQ(h.Reports().size(), 1u);
        // The failed socket gets plain image pages and no replacements.
        h.LoadPatternImage();
        const Bytes image = tablestest::PatternPage(h.Geo(), 0, 0);
        EXPECT_EQ(ref::ToHex(Page(s, h, 0, 0, 0), 2112), ref::ToHex(image));
        // Socket 1 still gets the header written into page 0, so its page differs from the image.
        EXPECT_NE(ref::ToHex(Page(s, h, 0, 0, 1), 2112), ref::ToHex(image));
        EXPECT_EQ(h.Translate(100)[0], NO_BLOCK);
        EXPECT_EQ(h.Translate(101)[0], NO_BLOCK);
        // The count on socket 1 starts just below the next block: 1023 by default, 999 when the
        // setting is 1000.
        EXPECT_EQ(h.Translate(100)[1], c.count == 65 ? 1023u : 999u);
    }
}

TEST(Lexmark, ChainsThroughTheReserveEnd) {
    // The reserve is 1020 to 1023, so two of its four blocks are bad.
    SchemeHarness h(bbmtest::ThisDevice(), Lex(4));
    h.Build();
    // 1022 -> 1023 and 1023 -> 1022: a loop no user block reaches.
    ASSERT_EQ(h.PowerUp({{5, 0x1}, {1022, 0x1}, {1023, 0x1}}), 0);
    // Counting down, 5 gets 1023, 1022 gets 1022 and 1023 gets 1021. Block 5's replacement is bad
    // itself, so the lookup goes on from 1023 to 1021.
    EXPECT_EQ(h.Translate(5)[0], 1021u);
    // 1022 leads back to itself, so following it never reaches a good block, and the lookup must
    // end with NO_BLOCK.
    EXPECT_EQ(h.Translate(1022)[0], NO_BLOCK);
}

struct RefusalRow {
    const char* what;
    std::string settings;
    Geometry geometry;
    uint32_t code;
    const char* text;
};

Geometry BigPages() {
    Geometry g;
    g.page_size = 4096;
    g.spare_size = 128;
    g.pages_per_blk = 8;
    return g;
}

class LexmarkRefusal : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(LexmarkRefusal, Initialize) {
    const RefusalRow& r = GetParam();
    SchemeHarness h(r.geometry, r.settings);
    const auto e = Raised([&] { h.Build(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, r.code);
    EXPECT_EQ(e->text, r.text);
}

// The range cases lie one step past the limit: 1025 on a 1024-block device, and a next block equal
// to the reserve's start, 992, which would leave no block to hand out.
INSTANTIATE_TEST_SUITE_P(
    Cases, LexmarkRefusal,
    ::testing::Values(
        RefusalRow{"no_manufactory", "Bad block handling type=222\nLex: Device ID=1\nLex: Number of Reserved blocks=8\n",
                   bbmtest::ThisDevice(), 553, "Missed Special Feature 'Lex: Manufactory ID'"},
        RefusalRow{"no_device", "Bad block handling type=222\nLex: Manufactory ID=1\nLex: Number of Reserved blocks=8\n",
                   bbmtest::ThisDevice(), 553, "Missed Special Feature 'Lex: Device ID'"},
        RefusalRow{"no_reserve", kLex, bbmtest::ThisDevice(), 553,
                   "Missed Special Feature 'Lex: Number of Reserved blocks'"},
        RefusalRow{"reserve_over_device", Lex(1025), bbmtest::ThisDevice(), 553,
                   "the value of 'Lex: Number of Reserved blocks' is over range!"},
        RefusalRow{"next_past_device", Lex(32, "Lex: Next Block of Reserved Area=1025\n"), bbmtest::ThisDevice(), 553,
                   "the value of 'Lex: Next Block of Reserved Area' is over range!"},
        RefusalRow{"next_below_reserve", Lex(32, "Lex: Next Block of Reserved Area=992\n"), bbmtest::ThisDevice(), 553,
                   "the value of 'Lex: Next Block of Reserved Area' is over range!"},
        RefusalRow{"page_size", Lex(32), BigPages(), 553, "Lex: page size not supported"}),
    [](const ::testing::TestParamInfo<RefusalRow>& i) { return std::string(i.param.what); });

TEST(Lexmark, NextBlockAtTheReserveStartPasses) {
    // 993 is the lowest next block accepted with this reserve. It leaves one replacement, 992, so
    // the single bad block just fits.
    SchemeHarness h(bbmtest::ThisDevice(), Lex(32, "Lex: Next Block of Reserved Area=993\n"));
    EXPECT_FALSE(Raised([&] { h.Build(); }));
    ASSERT_EQ(h.PowerUp({{7, 0x1}}), 0);
    EXPECT_EQ(h.Translate(7)[0], 992u);
}

TEST(Lexmark, ErrorBitAllowances) {
    {
        SchemeHarness h(bbmtest::ThisDevice(), Lex(32, "Max Error Bits Per Block=3\nNo Error Bits Area: Start Block=10\n"
                                                       "No Error Bits Area: Num Blocks=5\n"));
        BadBlockMgr& s = h.Build();
        // The area is blocks 10 to 14, since 10 + 5 = 15 is already outside. 0 means no error bits
        // at all, while -1 is the answer where no setting applies, so the two must not be mixed
        // up.
        const std::pair<int, int> per_sector[] = {{9, -1}, {10, 0}, {14, 0}, {15, -1}, {0, -1}};
        for (const auto& c : per_sector) EXPECT_EQ(s.ErrorBitsAllowedPerSector(c.first), c.second) << c.first;
        EXPECT_EQ(s.TotallyErrorBitsAllowedInBlock(500), 3);
        EXPECT_TRUE(tablestest::Logged(h, "Only #3 error-bits allowed at maximum per block\n"));
        EXPECT_TRUE(tablestest::Logged(h, "#5 Block(s) from #10 DO NOT allow error-bits\n"));
    }
    {
        SchemeHarness h(bbmtest::ThisDevice(), Lex(32));
        BadBlockMgr& s = h.Build();
        // Without the settings there is no area, and block 0 is not treated as one by default.
        for (int b : {0, 1, 500, 1023}) EXPECT_EQ(s.ErrorBitsAllowedPerSector(b), -1);
        EXPECT_EQ(s.TotallyErrorBitsAllowedInBlock(0), -1);
    }
}

TEST(Lexmark, SecondInitializeKeepsItsBuffers) {
    // The last list has two replaced blocks, 7 and 300, and the good block 8.
    owntables::ExpectSecondInitializeKeeps(bbmtest::ThisDevice(), Lex(32), {{7, 0x1}, {300, 0x3}}, {7, 300, 8});
}

}  // namespace
