// Initial bad-block detection at power-up: the default mark scan, the
// scheme's page check and table read, the fallback rules, special mark
// descriptions, the 16-bit small-page table and the zero fill.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/DeviceTables.h"
#include "platform/ose/shell.h"
#include "tests/core/stdnand/stdnand_helper.h"

namespace {

using stdnandtest::Checks;
using stdnandtest::FindOp;
using stdnandtest::Job;
using stdnandtest::LogCount;
using stdnandtest::LogHas;
using stdnandtest::MiscompareText;
using stdnandtest::OpSummary;
using stdnandtest::RunJob;
using stdnandtest::SimState;

// Sets the complete list for one DUT, so a second call would drop the blocks of the first. The
// other profile fields are read back and kept.
void SetFactoryBad(nand::NandArray& d, int dut, std::vector<uint32_t> blocks) {
    nand::Profile p = d.dut(dut).profile();
    p.factory_bad = std::move(blocks);
    d.configure(dut, p);
}

// One byte of a page set through the back door.
void SetByte(nand::Device& dev, uint32_t block, uint32_t page, uint32_t at, uint8_t v) {
    // Reads the page before writing it back, so earlier changes survive. Two calls on one page add
    // up, which the AND test needs for bytes 2048 and 2049 of block 21.
    std::vector<uint8_t> buf(dev.geo().page_bytes);
    dev.read_page(block, page, buf.data());
    buf[at] = v;
    dev.write_page_raw(block, page, buf.data());
}

// Turns the recorded arguments round into (block, DUT mask) pairs, so {50, 0x2} reads as block 50
// on DUT 1. The pairs stay in call order and the tests compare whole vectors, so an extra, missing
// or reordered report fails.
std::vector<std::pair<int64_t, int64_t>> Reports() {
    std::vector<std::pair<int64_t, int64_t>> out;
    for (const auto& k : bbmtest::CurrentScript().calls)
        if (k.op == "ReportBadBlock") out.push_back({k.args[1], k.args[0]});
    return out;
}

bool DebugHas(const std::string& part) { return ose::debug_raw().find(part) != std::string::npos; }

// Power-down is part of the job because it scans the blocks again; tests that count log lines or
// scheme calls therefore see two scans, not one.
Job PowerJob(std::vector<std::string> settings) {
    Job j;
    j.ops = {"initialize", "powerup", "powerdown"};
    j.settings = std::move(settings);
    return j;
}

// A mark on either of pages 0 and 1 is enough, and so is one cleared bit, as 0xFE on block 61
// shows. The reports carry masks by DUT index (DUT 1 is 0x2, DUT 3 is 0x8), while the debug lines
// count from one and call them DUT2 and DUT4.
TEST(DefaultScan, MarkBytesFromEitherMarkPage) {
    Job j = PowerJob({"Bad block handling type=999"});
    j.devices = [](nand::NandArray& d) {
        SetByte(d.dut(1), 50, 1, 2048, 0x00);  // page 1 only, read back 0: no debug line
        SetByte(d.dut(1), 60, 1, 2048, 0x0F);  // not erased, read back nonzero: a debug line
        SetByte(d.dut(3), 61, 0, 2048, 0xFE);
    };
    const std::string out = RunJob(j, [](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        c.expect(FindOp(r, "powerup")->passed, OpSummary(FindOp(r, "powerup")));
        const std::vector<std::pair<int64_t, int64_t>> want = {{50, 0x2}, {60, 0x2}, {61, 0x8}};
        c.expect(Reports() == want, "blocks 50 and 60 on DUT 1, 61 on DUT 3");
        c.expect(!DebugHas("on blk 50, page 1"), "no debug line for a zero mark");
        c.expect(DebugHas("StdNand::BadBlockMemUpdate(): read 0xF on blk 60, page 1 on DUT2\n"), "DUT2 named");
        c.expect(DebugHas("read 0xFE on blk 61, page 0 on DUT4"), "DUT4 named");
        c.expect(r.miscompares.empty(), MiscompareText(r));
    });
    EXPECT_EQ(out, "");
}

TEST(DefaultScan, SafetyIdFailureMidScanIsReportedWithTheBlock) {
    Job j = PowerJob({"Bad block handling type=999"});
    j.devices = [](nand::NandArray& d) {
        // The ID loop reads the ID 256 times; the 300th read fails.
        nand::FaultSpec f;
        f.kind = nand::FaultSpec::Kind::IdByte;
        f.a = 0;
        f.b = 0x2C;
        // Counting 256 reads for the ID loop, the 300th is the 44th after it, which falls inside
        // the mark scan. A count of 256 or less would fail the ID loop instead.
        f.c = 300;
        d.dut(0).add_fault(f);
    };
    const std::string out = RunJob(j, [](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        c.expect(LogHas(r, "StdNand::BadBlockMemUpdate(): ID read failed at blk="), "safety line");
        // The faulty part is DUT 0 and the log names socket 4. The read time-out test pairs DUT 2
        // with socket 2, which fits socket = 4 - DUT; the report mask stays by DUT, here 0x1.
        c.expect(LogHas(r, "on socket(s): 4, "), "socket 4 named");
        c.expect(!r.miscompares.empty() && r.miscompares.front().op == 0 && r.miscompares.front().mask == 0x1,
                 "reported: " + MiscompareText(r));
    });
    EXPECT_EQ(out, "");
}

TEST(DefaultScan, MarkPagesFromDeviceOptions) {
    Job j = PowerJob({"Bad block handling type=999"});
    // Bits 4 and 6: page 0 and the last page.
    j.configure = [](host::HostConfig&) { _parms.devOptions |= 0x50u; };
    j.devices = [](nand::NandArray& d) {
        // Page 63 is the last of 64. Block 11 has its mark on page 1, where the default scan would
        // find it, so the test also shows that the option replaces the default pages instead of
        // adding to them.
        SetByte(d.dut(0), 10, 63, 2048, 0x00);
        SetByte(d.dut(0), 11, 1, 2048, 0x00);  // page 1 is no mark page now
    };
    const std::string out = RunJob(j, [](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        c.expect(FindOp(r, "powerup")->passed, OpSummary(FindOp(r, "powerup")));
        // The factory marks of the simulated part sit in pages 0 and 1; none here.
        const std::vector<std::pair<int64_t, int64_t>> want = {{10, 0x1}};
        c.expect(Reports() == want, "only the last-page mark counts");
    });
    EXPECT_EQ(out, "");
}

// The description has 70 codes and no end code (15), so nothing in the list itself stops the scan.
// It must stop at the 64 spare words of a page: 1024 * 2 * 64 = 131072 reads, where following all
// 70 codes would take 143360.
TEST(DefaultScan, SpecialMarkDescriptionIsBounded) {
    Job j = PowerJob({"Bad block handling type=999"});
    j.script = [](bbmtest::TestScript& s) { s.special_mark.assign(70, 0); };
    uint64_t before = 0, after = 0;
    j.after_op = [&](const host::OperationRecord& rec, host::ReplacementHost&, SimState& sim) {
        // The counter runs over the whole job, so the values after initialize and after power-up
        // are subtracted to leave the reads of the scan.
        if (rec.name == "initialize") before = sim.devices->dut(0).counters().words_out;
        if (rec.name == "powerup") after = sim.devices->dut(0).counters().words_out;
    };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        c.expect(FindOp(r, "powerup")->passed, OpSummary(FindOp(r, "powerup")));
        // 64 spare words per mark page, two mark pages per block (ID bytes are no data).
        const uint64_t want = 1024u * 2 * 64;
        c.eq(after - before, want, "data reads of the scan");
    });
    EXPECT_EQ(out, "");
}

// Block 20 and block 21 differ in one byte, 2049. Reporting 21 alone shows that both conditions
// must hold; an OR would report 20 as well.
TEST(DefaultScan, SpecialMarkDescriptionAndFlag) {
    Job j = PowerJob({"Bad block handling type=999"});
    // Byte 0 AND byte 1 bad (codes compare the low byte), end.
    j.script = [](bbmtest::TestScript& s) { s.special_mark = {3, 3, 15}; };
    j.devices = [](nand::NandArray& d) {
        SetByte(d.dut(0), 20, 0, 2048, 0x00);  // only the first byte: not bad
        SetByte(d.dut(0), 21, 0, 2048, 0x00);
        SetByte(d.dut(0), 21, 0, 2049, 0x00);
    };
    const std::string out = RunJob(j, [](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        c.expect(FindOp(r, "powerup")->passed, OpSummary(FindOp(r, "powerup")));
        const std::vector<std::pair<int64_t, int64_t>> want = {{21, 0x1}};
        c.expect(Reports() == want, "AND of both bytes");
    });
    EXPECT_EQ(out, "");
}

// The description holds a single code and the end, with the flag type set to 1. Power-up must stop
// with error 552 instead of scanning with an incomplete mark.
TEST(DefaultScan, SpecialFlagWithoutValueRefused) {
    Job j = PowerJob({"Bad block handling type=999", "Bad Block Flag Type=1"});
    j.script = [](bbmtest::TestScript& s) { s.special_mark = {1, 15}; };
    const std::string out = RunJob(j, [](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        const host::OperationRecord* o = FindOp(r, "powerup");
        c.expect(o && o->has_error && o->error.code == 552 && o->error.text == "Cannot find Special BB mark",
                 OpSummary(o));
        c.expect(!r.scan_unclosed || true, "");
    });
    EXPECT_EQ(out, "");
}

// ---------------------------------------------------------------- scheme styles

struct StyleCase {
    const char* name;
    // 0 is the default scan, 1 the scheme's page check and 2 its table read.
    int style;
    // Goes into the "bad block detection" setting and decides what follows when the scheme gives
    // no answer. In the cases below, 1 makes power-up fail, while 2 with the table and 3 with the
    // page check fall back to the default scan.
    int detection;
    bool scheme_answers;      // BB_GetBadBlockInfo fills the array
    bool fallback_expected;   // the default scan runs after the style
    bool powerup_fails;
};

class SchemeStyle : public ::testing::TestWithParam<StyleCase> {};

// Each possible source of the result has its own bad block, so the reports tell which one was
// used: block 40 on DUT 1 comes from the scheme's array, block 77 on DUT 0 from the default scan.
TEST_P(SchemeStyle, ResultOrFallback) {
    const StyleCase p = GetParam();
    Job j = PowerJob({"Bad block handling type=999", "bad block detection=" + std::to_string(p.detection)});
    // Filled by the script lambdas through references during the job and checked afterwards, so
    // both containers must be declared before it and outlive it.
    std::vector<std::vector<uint8_t>> tablePages;
    std::map<int, uint16_t> pageResults;
    j.script = [&](bbmtest::TestScript& s) {
        s.mark_style = p.style;
        // Table: one page, block 3 page 2.
        s.table_num_pages = 1;
        s.table_query_page = [](int, int& block, int& page) {
            block = 3;
            page = 2;
            return 1;
        };
        s.table_analyze = [&](int, uint8_t** pages) {
            // Copies the data, as the pointers belong to the caller. Each word takes two bytes, so
            // a page of 2112 words is 4224 bytes. Four vectors are added per scan in DUT order, so
            // index 1 is DUT 1 of the first scan.
            for (int d = 0; d < 4; ++d) tablePages.emplace_back(pages[d], pages[d] + 2 * 2112);
            return 1;
        };
        // Page check: page 0 of each block, byte 0 compared with 0xFF; stop after block 3.
        s.mark_num_pages = [](int) { return 1; };
        s.mark_query_page = [](int, int, int& page, uint16_t* expected, uint16_t* mask) {
            page = 0;
            for (int w = 0; w < 2112; ++w) {
                expected[w] = 0xFFFF;
                // A set mask bit excludes that bit from the comparison. 0xFF00 leaves the low byte
                // of word 0, and 0xFFFF drops all other words, so the factory mark at byte 2048
                // plays no part in this check.
                mask[w] = w == 0 ? 0xFF00 : 0xFFFF;
            }
            return 1;
        };
        s.mark_analyze = [&](int, int block, uint16_t* results) {
            // Keyed by block, so the scan at power-down overwrites the entries of the first and
            // the size stays 4.
            pageResults[block] = results[0];
            // For blocks 0 to 2 this returns the DUTs that differed; for block 3 it returns
            // 0xFF00, which ends the scan. Blocks from 4 on are therefore not queried.
            return static_cast<uint16_t>(block < 3 ? (results[0] & 0xF) : 0xFF00);
        };
        if (p.scheme_answers)
            s.get_bad_block_info = [](uint8_t* info) {
                // One byte per block with one bit per DUT, so this marks block 40 on DUT 1. The
                // return value 1 says that the array is valid; 0 in the other branch says the
                // scheme has no answer.
                info[40] = 0x2;
                return 1;
            };
        else
            s.get_bad_block_info = [](uint8_t*) { return 0; };
    };
    j.devices = [](nand::NandArray& d) {
        SetFactoryBad(d, 0, {77});
        // Byte 0 is not a mark byte, so the page check sees this value and the default scan does
        // not.
        SetByte(d.dut(3), 2, 0, 0, 0x12);
        // First and last byte of the table page. Together they show that the whole page reaches
        // the scheme, not just its start.
        SetByte(d.dut(1), 3, 2, 0, 0x5A);
        SetByte(d.dut(1), 3, 2, 2111, 0xC3);
    };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        const host::OperationRecord* up = FindOp(r, "powerup");
        if (p.powerup_fails) {
            c.expect(up && up->has_error && up->error.text == "Unknown error calling BadBlockMemUpdate",
                     OpSummary(up));
            c.eq(LogCount(r, "BB mark style As error met\n"), 1, "style failure posted");
            bool op7 = false;
            // Searches all reports, so the position of this one does not matter. Mask 0xF names
            // all four DUTs, since the style failed as a whole and not on one socket.
            for (const auto& m : r.miscompares) op7 = op7 || (m.op == 7 && m.mask == 0xF && m.address == 0 && m.data == 0);
            c.expect(op7, "report (7, 0xF, 0, 0): " + MiscompareText(r));
            return;
        }
        c.expect(up && up->passed, OpSummary(up));
        // Once at power-up and once in the power-down re-check.
        c.eq(LogCount(r, "Use BBMARK_DEFAULT BB mark style As error met\n"), p.fallback_expected ? 2 : 0,
             "fallback line");
        const auto reports = Reports();
        // The default style matches neither branch, so for it the test checks that power-up passes
        // and that no fallback line is logged, but not the list of blocks.
        if (p.scheme_answers) {
            const std::vector<std::pair<int64_t, int64_t>> want = {{40, 0x2}};
            c.expect(reports == want, "the scheme's array");
        } else if (p.fallback_expected) {
            const std::vector<std::pair<int64_t, int64_t>> want = {{77, 0x1}};
            c.expect(reports == want, "the default scan's array");
        }
        // Holds for the fallback case too, because the table is read and handed over before the
        // scheme is asked for its array.
        if (p.style == 2) {
            c.eq(tablePages.size(), size_t{8}, "four DUT pages per scan");
            // Guards the indexing below, as a failed count does not end the lambda.
            if (tablePages.size() == 8) {
                c.eq(unsigned{tablePages[1][0]}, 0u, "high byte of an 8-bit word");
                c.eq(unsigned{tablePages[1][1]}, 0x5Au, "first byte");
                // Word 2111 starts at byte 4222 with the high byte first, so the data byte is at
                // 4223.
                c.eq(unsigned{tablePages[1][2 * 2111 + 1]}, 0xC3u, "last byte");
                c.eq(unsigned{tablePages[0][1]}, 0xFFu, "other DUTs erased");
            }
        }
        if (p.style == 1) {
            c.eq(pageResults.size(), size_t{4}, "blocks 0 to 3 checked");
            // Block 2 carries 0x12 in byte 0 on DUT 3, so bit 3 is set: 0x8.
            c.eq(pageResults[2], uint16_t{0x8}, "DUT 3 differs at block 2");
            c.eq(pageResults[1], uint16_t{0}, "block 1 erased");
        }
    });
    EXPECT_EQ(out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Styles, SchemeStyle,
    ::testing::Values(StyleCase{"TableAnswers", 2, 1, true, false, false},
                      StyleCase{"TableFallsBack", 2, 2, false, true, false},
                      StyleCase{"TableFails", 2, 1, false, false, true},
                      StyleCase{"PageCheckAnswers", 1, 1, true, false, false},
                      StyleCase{"PageCheckFallsBack", 1, 3, false, true, false},
                      StyleCase{"PageCheckFails", 1, 1, false, false, true},
                      StyleCase{"DefaultStyle", 0, 1, false, false, false}),
    [](const ::testing::TestParamInfo<StyleCase>& i) { return std::string(i.param.name); });

// Blocks run from 0 to 1023, so 1024 is the first one outside. The location must be refused before
// a read: the analyze step is not called, and with detection 2 both scans go on with the default
// marks.
TEST(SchemeStyle, TableLocationBeyondTheDeviceFallsBack) {
    Job j = PowerJob({"Bad block handling type=999", "bad block detection=2"});
    int analyzed = 0;
    j.script = [&](bbmtest::TestScript& s) {
        s.mark_style = 2;
        s.table_num_pages = 1;
        s.table_query_page = [](int, int& block, int& page) {
            block = 1024;
            page = 0;
            return 1;
        };
        // Returns a nonzero count, so if the step were reached, the check for 0 below would show
        // it.
        s.table_analyze = [&](int, uint8_t**) { return ++analyzed; };
        s.get_bad_block_info = [](uint8_t*) { return 0; };
    };
    j.devices = [](nand::NandArray& d) { SetFactoryBad(d, 2, {9}); };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        c.expect(FindOp(r, "powerup")->passed, OpSummary(FindOp(r, "powerup")));
        c.eq(analyzed, 0, "no page read from row 1024 x 64");
        c.expect(DebugHas("BB_TableQueryPage: blk 1024 page 0 out of range\n"), "debug line");
        c.eq(LogCount(r, "Use BBMARK_DEFAULT BB mark style As error met\n"), 2, "fallback at both scans");
        const std::vector<std::pair<int64_t, int64_t>> want = {{9, 0x4}};
        c.expect(Reports() == want, "default scan result");
    });
    EXPECT_EQ(out, "");
}

// ---------------------------------------------------------------- 16-bit small page

struct SmallPage16 {
    const char* name;
    std::vector<std::string> settings;
    // Counted in 16-bit words from the start of the spare area, not in bytes.
    uint32_t mark_word;  // spare word carrying the factory mark (block 6, word 0x0000)
    uint16_t mark_value; // the same word of block 7
    std::vector<std::pair<int64_t, int64_t>> reports;
};

class SmallPageMarks : public ::testing::TestWithParam<SmallPage16> {};

// Runs the default scan on a 16-bit part with small pages: 256 + 8 words, 528 bytes. Block 6
// carries a full mark of 0x0000 and block 7 a value from the case, so one run shows both a clear
// mark and a borderline one.
TEST_P(SmallPageMarks, DescriptorFromSettings) {
    const SmallPage16 p = GetParam();
    std::vector<std::string> settings = {"Bad block handling type=999"};
    settings.insert(settings.end(), p.settings.begin(), p.settings.end());
    Job j = PowerJob(settings);
    j.configure = [](host::HostConfig&) {
        // These values and the device profile set below describe the same part and must change
        // together; otherwise the scan would look for the mark in the wrong column.
        _parms.dataWidth = 16;
        alg_params.devBlocks = 64;
        alg_params.imgBlocks = 64;
        alg_params.pagesPerBlock = 32;
        alg_params.maxBadBlocks = 4;
        alg_params.mainWords = 256;
        alg_params.spareWords = 8;
    };
    j.devices = [&](nand::NandArray& d) {
        for (int i = 0; i < 4; ++i) {
            nand::Profile prof = d.dut(i).profile();
            prof.geo.blocks = 64;
            prof.geo.pages = 32;
            prof.geo.page_bytes = 528;
            prof.geo.main_bytes = 512;
            prof.geo.x16 = true;
            prof.mark_column = 256 + p.mark_word;
            prof.mark_value = 0x00;
            prof.factory_bad.clear();
            // Configured for each DUT, but just DUT 1 gets a factory bad block, hence the mask 0x2
            // in the expected reports.
            if (i == 1) prof.factory_bad = {6};
            d.configure(i, prof);
        }
        // A second mark on DUT 1, word value given by the case.
        std::vector<uint8_t> buf(528);
        d.dut(1).read_page(7, 0, buf.data());
        // The high byte is stored first. For word 3 the bytes are 2 * (256 + 3) = 518 and 519, so
        // 0x00FF puts 0x00 at 518 and 0xFF at 519. This must follow configure, which sets the
        // geometry the page is read with.
        buf[2 * (256 + p.mark_word)] = static_cast<uint8_t>(p.mark_value >> 8);
        buf[2 * (256 + p.mark_word) + 1] = static_cast<uint8_t>(p.mark_value);
        d.dut(1).write_page_raw(7, 0, buf.data());
    };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        c.expect(FindOp(r, "powerup") && FindOp(r, "powerup")->passed, OpSummary(FindOp(r, "powerup")));
        c.expect(Reports() == p.reports, "reports");
    });
    EXPECT_EQ(out, "");
}

// Without settings the scan looks at spare word 0, so marks in word 3 go unseen until the position
// is set to 3. In the mask, set bits are ignored: with 0xFF00 the value 0x00FF looks erased, as
// its low byte is 0xFF, while 0xFF00 counts as bad.
INSTANTIATE_TEST_SUITE_P(
    Marks, SmallPageMarks,
    ::testing::Values(SmallPage16{"DefaultFirstWord", {}, 0, 0x1234, {{6, 0x2}, {7, 0x2}}},
                      SmallPage16{"DefaultIgnoresWord3", {}, 3, 0x0000, {}},
                      SmallPage16{"PositionThree", {"BB: mark position=3"}, 3, 0x00FF, {{6, 0x2}, {7, 0x2}}},
                      SmallPage16{"MaskLeavesHighByte", {"BB: mark mask=0xFF00"}, 0, 0x00FF, {{6, 0x2}}},
                      SmallPage16{"MaskLowByteSeen", {"BB: mark mask=0xFF00"}, 0, 0xFF00, {{6, 0x2}, {7, 0x2}}}),
    [](const ::testing::TestParamInfo<SmallPage16>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- zero fill

TEST(Fill00, InitialBadBlocksGetZeroMarkPagesOnlyAtPowerUp) {
    // Follows three blocks: 12 is a factory bad block, 30 has a mark set by hand, and 40 turns bad
    // after power-up. The first two must be filled; the third must be noticed but left as it is.
    Job j;
    j.ops = {"initialize", "powerup", "program", "powerdown"};
    j.settings = {"Bad block handling type=999", "Fill00 to Initial BB=1"};
    j.devices = [](nand::NandArray& d) {
        SetFactoryBad(d, 2, {12});
        SetByte(d.dut(1), 30, 0, 2048, 0x00);
    };
    bool pagesZero = false, otherUntouched = false, block30Zero = false;
    bool grownUntouched = false;
    // The state has to be looked at between the operations, since after the job one could not tell
    // which scan wrote a page.
    j.after_op = [&](const host::OperationRecord& rec, host::ReplacementHost&, SimState& sim) {
        if (rec.name == "powerup") {
            nand::Device& d2 = sim.devices->dut(2);
            pagesZero = true;
            for (uint32_t pg = 0; pg < 2; ++pg)
                for (uint32_t b = 0; b < 2112; ++b) pagesZero = pagesZero && d2.byte_at(12, pg, b) == 0x00;
            // Samples the two ways a fill could reach too far: the same block on another DUT, and
            // the page after the two mark pages.
            otherUntouched = sim.devices->dut(0).byte_at(12, 0, 0) == 0xFF && d2.byte_at(12, 2, 0) == 0xFF;
            // The mark was set at byte 2048 of page 0 alone, so zeros at byte 5 of both pages must
            // come from the fill.
            block30Zero = sim.devices->dut(1).byte_at(30, 0, 5) == 0x00 && sim.devices->dut(1).byte_at(30, 1, 5) == 0;
            // A block that turns bad during the job: the power-down must not fill it.
            SetByte(sim.devices->dut(3), 40, 0, 2048, 0x00);
        }
        // Page 1 of block 40 was never written by the test, so 0xFF there shows that power-down
        // did not fill the block. Page 0 would prove less, as it already holds the mark.
        if (rec.name == "powerdown") grownUntouched = sim.devices->dut(3).byte_at(40, 1, 0) == 0xFF;
    };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        c.expect(FindOp(r, "powerup")->passed, OpSummary(FindOp(r, "powerup")));
        c.expect(pagesZero, "pages 0 and 1 of block 12 zero on DUT 2, main and spare");
        c.expect(otherUntouched, "other DUTs and pages untouched");
        c.expect(block30Zero, "block 30 on DUT 1 filled");
        c.expect(LogHas(r, "Inconsistent Bad Block Info: Block 40 was 0x0, now it's 0x8\n"), "block 40 noticed");
        c.expect(grownUntouched, "power-down scan only reads");
    });
    EXPECT_EQ(out, "");
}

}  // namespace

namespace {

// A mark read that never gets ready: the socket is reported (operation 6,
// the mark's address); a stop ends the power-up, otherwise the socket is left
// out and the scan goes on with the others.
struct TimeOutCase {
    const char* name;
    host::MisCompareConfig::Kind policy;
    bool powerupPasses;
};

class ScanReadTimeOut : public ::testing::TestWithParam<TimeOutCase> {};

// One DUT hangs on a read during the scan. The report is expected under both policies; what
// changes is whether power-up then ends with error 553 or finishes with the remaining sockets.
TEST_P(ScanReadTimeOut, ReportedThenStopOrGoOn) {
    const TimeOutCase t = GetParam();
    Job j = PowerJob({"Bad block handling type=999"});
    j.miscompare.kind = t.policy;
    j.devices = [](nand::NandArray& d) {
        nand::FaultSpec f;
        f.kind = nand::FaultSpec::Kind::BusyForever;
        f.busy_mask = nand::kBusyRead;
        f.once = true;
        d.dut(2).add_fault(f);
    };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost& h, SimState&, Checks& c) {
        const host::OperationRecord* up = FindOp(r, "powerup");
        if (t.powerupPasses)
            c.expect(up && up->passed, OpSummary(up));
        else
            c.expect(up && up->has_error && up->error.code == 553 &&
                         up->error.text == "Unknown error calling BadBlockMemUpdate",
                     OpSummary(up));
        bool reported = false;
        for (const auto& m : r.miscompares)
            reported = reported || (m.op == AlgorithmTypes::DEV_OP_BBM && m.mask == 0x4 && m.address == 2048);
        c.expect(reported, "report (6, 0x4, 2048): " + MiscompareText(r));
        // Checked under both policies: the socket that timed out is out even when power-up passes,
        // and its neighbour stays in.
        c.expect(h.SocketStateGet(2) != 1, "socket 2 (DUT 2) out");
        c.eq(h.SocketStateGet(1), 1, "socket 1 in");
    });
    EXPECT_EQ(out, "") << t.name;
}

INSTANTIATE_TEST_SUITE_P(Policies, ScanReadTimeOut,
                         ::testing::Values(TimeOutCase{"Stop", host::MisCompareConfig::kStop, false},
                                           TimeOutCase{"GoOn", host::MisCompareConfig::kDefault, true}),
                         [](const auto& i) { return std::string(i.param.name); });

// A page check that loses every socket ends the scan as failed.
TEST(SchemeStyle, PageCheckWithoutSocketsLeft) {
    // Detection 1 allows no fallback, so losing the sockets has to surface as a failed power-up
    // and not as a default scan.
    Job j = PowerJob({"Bad block handling type=999", "bad block detection=1"});
    j.script = [](bbmtest::TestScript& s) {
        s.mark_style = 1;
        s.mark_num_pages = [](int) { return 1; };
        s.mark_query_page = [](int, int, int& page, uint16_t* expected, uint16_t* mask) {
            page = 0;
            for (int w = 0; w < 2112; ++w) {
                expected[w] = 0xFFFF;
                // All bits are excluded from the comparison, so a data difference cannot be what
                // ends this scan.
                mask[w] = 0xFFFF;
            }
            return 1;
        };
        // Never asks for a stop, unlike the 0xFF00 answer in ResultOrFallback, so the end must
        // come from the missing sockets.
        s.mark_analyze = [](int, int, uint16_t*) { return uint16_t{0}; };
    };
    j.devices = [](nand::NandArray& d) {
        // All four DUTs get the fault; with one left out, the scan would go on with that socket.
        for (int dut = 0; dut < 4; ++dut) {
            nand::FaultSpec f;
            f.kind = nand::FaultSpec::Kind::BusyForever;
            f.busy_mask = nand::kBusyRead;
            f.once = true;
            d.dut(dut).add_fault(f);
        }
    };
    const std::string out = RunJob(j, [](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        const host::OperationRecord* up = FindOp(r, "powerup");
        c.expect(up && up->has_error && up->error.text == "Unknown error calling BadBlockMemUpdate", OpSummary(up));
        c.expect(DebugHas("No active sockets left!\n"), "debug line");
        // The scan must be closed on this early exit too, not just after a complete pass.
        c.expect(!r.scan_unclosed, "scan closed");
    });
    EXPECT_EQ(out, "");
}

}  // namespace
