// Whole jobs of the i.MX table scheme on four sockets with different bad
// blocks: the table pages byte for byte in the devices, the main table moved
// below a bad top block, and the next power-up of the same devices taking
// each socket's bad blocks from its table.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bbm/schemes/partition/RsSector_code.h"
#include "tests/support/JobRig.h"

namespace {

using jobrig::Checks;
using jobrig::JobRun;

// Every job goes through jobrig::RunJob, whose callback checks the finished run; the tests expect
// an empty string back, meaning nothing failed. Settings supplies a table of 16 partitions with
// two in use, and TableJob adds one set of bad blocks per DUT. Expected table pages are fixed
// bytes where the parity is listed, and elsewhere the parity is recomputed over the device's data.
// The second test runs two jobs over one device folder, so its order matters: the first has to
// write the tables that the second reads.
std::vector<std::string> Settings(const std::vector<std::string>& extra) {
    std::vector<std::string> s;
    const uint32_t parts[2][3] = {{0, 9, 8}, {1016, 1023, 2}};
    for (uint32_t n = 1; n <= 16; ++n) {
        const std::string base = "QMP Partition " + std::to_string(n) + " ";
        const bool used = n <= 2;
        s.push_back(base + "Start=" + (used ? std::to_string(parts[n - 1][0]) : "4294967295"));
        s.push_back(base + "End=" + (used ? std::to_string(parts[n - 1][1]) : "4294967295"));
        s.push_back(base + "Length=" + (used ? std::to_string(parts[n - 1][2]) : "0"));
    }
    s.insert(s.end(), extra.begin(), extra.end());
    return s;
}

// DUT 3's top block is bad: its tables move down one block.
const jobrig::BadSets kBad = {{{}, {5}, {4, 5}, {5, 1023}}};

// Ten device blocks, 0 to 9, hold the first partition's 8, which leaves two spare; DUT 2 with 4
// and 5 bad uses both. Tests that need other bad blocks or a device folder change the returned job
// before running it.
jobrig::Job TableJob(uint32_t id, const std::vector<std::string>& extra = {}) {
    jobrig::Job job;
    job.scheme = id;
    job.settings = Settings(extra);
    job.factory_bad = kBad;
    job.blocks = {{0, 9}, {1016, 1023}};
    job.pattern_blocks = 10;
    return job;
}

std::vector<uint8_t> Bytes(const std::vector<uint8_t>& page, uint32_t from, uint32_t n) {
    return std::vector<uint8_t>(page.begin() + from, page.begin() + from + n);
}

// Seven fixed bytes, then nine bytes of parity. Main and mirror differ in the fixed part, blank
// and block-5 tables only from the eighth byte on.
const std::vector<uint8_t> kMainBlank = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xC8,
                                         0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
const std::vector<uint8_t> kMainBad5 = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xC3,
                                        0xE2, 0xDF, 0x9D, 0x10, 0x65, 0xD1, 0xFD, 0xFB};
const std::vector<uint8_t> kMirrorBlank = {0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF, 0xC8,
                                           0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};
const std::vector<uint8_t> kMirrorBad5 = {0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF, 0xC3,
                                          0xB5, 0xF5, 0xF7, 0xD5, 0x26, 0x58, 0xD1, 0x25};

std::string Hex(const std::vector<uint8_t>& v) {
    std::string s;
    char b[4];
    for (uint8_t x : v) {
        std::snprintf(b, sizeof b, "%02X ", x);
        s += b;
    }
    return s;
}

// A mismatch shows at most the first 32 bytes read, whatever the length compared.
void Same(Checks& c, const std::vector<uint8_t>& got, const std::vector<uint8_t>& want, const std::string& at) {
    c.expect(got == want, at + ": " + Hex(got.size() > 32 ? std::vector<uint8_t>(got.begin(), got.begin() + 32) : got));
}

// Page 0 of a table block: map bytes (all FF but the listed ones), the head,
// FF after it; the other pages blank as the padded image has them.
void ExpectTable(Checks& c, const JobRun& run, int d, uint32_t phys, const std::vector<uint8_t>& head,
                 const std::vector<std::pair<uint32_t, uint8_t>>& map) {
    const std::string at = "DUT " + std::to_string(d) + " block " + std::to_string(phys);
    const auto p = jobrig::ReadPage(run.devices.dut(d), phys, 0);
    Same(c, Bytes(p, 512, 16), head, at + " head");
    // Two bits per block, both set for a good one: block 5 is the second in byte 1, so 0xFF
    // becomes 0xF3, and with block 4 also bad 0xF0.
    std::vector<uint8_t> want_map(512, 0xFF);
    for (const auto& [k, v] : map) want_map[k] = v;
    Same(c, Bytes(p, 0, 512), want_map, at + " map");
    Same(c, Bytes(p, 528, 1584), std::vector<uint8_t>(1584, 0xFF), at + " after the first sector");
    for (uint32_t pg = 1; pg < jobrig::kPages; ++pg) {
        // The reference is image block 1023 for every table block, 1022 included.
        c.expect(jobrig::PageHolds(run.devices.dut(d), phys, pg, jobrig::ImagePage(run.image, 1023, pg)),
                 at + " page " + std::to_string(pg));
    }
}

// A main table whose parity is not among the worked values: the sector's
// code recomputed over what the device holds.
void ExpectParity(Checks& c, const JobRun& run, int d, uint32_t phys, const std::vector<std::pair<uint32_t, uint8_t>>& map) {
    const auto p = jobrig::ReadPage(run.devices.dut(d), phys, 0);
    // Only the seven fixed bytes of the main table are taken over, so a mirror cannot be checked
    // this way.
    std::vector<uint8_t> head(kMainBlank.begin(), kMainBlank.begin() + 7);
    uint8_t parity[9];
    // The parity follows the bytes read, so a wrong map would still match it; ExpectTable's own
    // comparison with the listed map bytes catches that.
    Rs9SectorParity(p.data(), parity);
    head.insert(head.end(), parity, parity + 9);
    ExpectTable(c, run, d, phys, head, map);
}

// Logical blocks of the first partition sit on the good blocks in order: on DUT 3 logical 5 is on
// 6, on DUT 2 logical 7 is on 9.
void ExpectData(Checks& c, const JobRun& run, int d) {
    for (uint32_t l = 0; l < 8; ++l) jobrig::ExpectBlock(c, run, d, l, jobrig::KthGood(kBad[d], l));
}

TEST(ImxNfcJobs, TablePagesInEveryDevice) {
    EXPECT_EQ(jobrig::RunJob(TableJob(220), [](const JobRun& run, Checks& c) {
        c.eq(run.report.exit_status, 0, "exit status");
        for (int d = 0; d < 4; ++d) {
            c.eq(run.report.sockets[d].verdict, std::string("pass"), "DUT " + std::to_string(d));
            ExpectData(c, run, d);
        }
        ExpectTable(c, run, 0, 1023, kMainBlank, {});
        ExpectTable(c, run, 0, 1022, kMirrorBlank, {});
        ExpectTable(c, run, 1, 1023, kMainBad5, {{1, 0xF3}});
        ExpectTable(c, run, 1, 1022, kMirrorBad5, {{1, 0xF3}});
        ExpectParity(c, run, 2, 1023, {{1, 0xF0}});
        // DUT 3: main on 1022, mirror on 1021; 1023 keeps its factory mark.
        const auto m3 = jobrig::ReadPage(run.devices.dut(3), 1022, 0);
        // Bad blocks 5 and 1023 together give a parity with no listed value, so only the fixed
        // bytes and the two changed map bytes are compared.
        Same(c, Bytes(m3, 512, 7), std::vector<uint8_t>(kMainBlank.begin(), kMainBlank.begin() + 7), "DUT 3 main");
        c.eq(int{m3[1]}, 0xF3, "DUT 3 block 5");
        c.eq(int{m3[255]}, 0x3F, "DUT 3 block 1023");
        const auto r3 = jobrig::ReadPage(run.devices.dut(3), 1021, 0);
        Same(c, Bytes(r3, 512, 7), std::vector<uint8_t>(kMirrorBlank.begin(), kMirrorBlank.begin() + 7), "DUT 3 mirror");
        // Log lines number the sockets from 4 down to 1, so DUT 3 is socket 1. It alone has a bad
        // block at the top, hence a single line.
        c.expect(jobrig::LogHas(run.report, "Mapped socket: 1  BB/PP-table blocks to: 1022 "), "mapped line");
        c.eq(jobrig::LogCount(run.report, "Mapped socket"), 1, "one mapped line");
        c.expect(jobrig::LogHas(run.report, "PreProgram (BB-table) Block # 1023 "), "pre-program line");
        // Blocks of the table partition without a table stay erased.
        for (int d = 0; d < 3; ++d)
            for (uint32_t b = 1016; b < 1022; ++b)
                c.expect(jobrig::BlockErased(run.devices.dut(d), b), "DUT " + std::to_string(d) + " " + std::to_string(b));
    }), "");
}

TEST(ImxNfcJobs, NextPowerUpTakesTheBadBlocksFromTheTables) {
    jobrig::TempDir dir;
    const std::string folder = dir.path() + "/d";
    const auto in_folder = [folder](host::HostConfig& cfg) { cfg.devices_dir = folder; };
    jobrig::Job first = TableJob(220);
    first.configure = in_folder;
    EXPECT_EQ(jobrig::RunJob(first, [](const JobRun& run, Checks& c) { c.eq(run.report.exit_status, 0, "exit"); }), "");

    jobrig::Job again = TableJob(220, {"bad block detection=2"});
    // This job names no bad blocks itself, so the mappings checked below must come from what the
    // first job left in the folder.
    again.factory_bad = {};
    again.configure = in_folder;
    EXPECT_EQ(jobrig::RunJob(again, [](const JobRun& run, Checks& c) {
        c.eq(run.report.exit_status, 0, "exit status");
        c.expect(jobrig::LogHas(run.report, "BBM Use BBMARK_TABLE BB mark style"), "table style");
        // Each power-up of the job reads the four tables.
        for (const char* found : {"4  block: 1023  index: 3", "3  block: 1023  index: 3", "2  block: 1023  index: 3",
                                  "1  block: 1022  index: 2"}) {
            const std::string line = std::string("BB-Signature found in device: ") + found;
            // Signatures are compared with the number of searches instead of a fixed count, so how
            // often a job powers up does not matter.
            c.eq(jobrig::LogCount(run.report, line), jobrig::LogCount(run.report, "GMPF_NFC_BBT_ECC- Searching BB-tbl"), line);
        }
        c.expect(!jobrig::LogHas(run.report, "Fresh and Reprogram"), "no mixed devices");
        c.expect(!jobrig::LogHas(run.report, "Use BBMARK_DEFAULT"), "no fall-back");
        c.expect(jobrig::LogHas(run.report, "SKT:3, Blocks mapped 5 --> 6"), "DUT 1 from its table");
        c.expect(jobrig::LogHas(run.report, "SKT:1, Blocks mapped 1023 --> 1022"), "DUT 3 from its table");
        // kBad is what the first job was given; data in the same places shows that the second
        // skipped the same blocks.
        for (int d = 0; d < 4; ++d) ExpectData(c, run, d);
        // Rebuilt from the bad blocks the tables gave.
        ExpectParity(c, run, 2, 1023, {{1, 0xF0}});
        ExpectTable(c, run, 1, 1022, kMirrorBad5, {{1, 0xF3}});
    }), "");
}

// A digest of every page of the blocks a job may touch, per DUT.
std::string Digest(const JobRun& run) {
    std::string out;
    for (int d = 0; d < 4; ++d) {
        for (uint32_t b : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 1016u, 1017u, 1018u, 1019u, 1020u, 1021u, 1022u, 1023u}) {
            for (uint32_t pg = 0; pg < jobrig::kPages; ++pg) {
                // Xor and multiply in 32 bits that wrap by definition, started afresh for each
                // page; the odd factor loses nothing, so a single changed byte is sure to alter
                // that page's number.
                uint32_t h = 2166136261u;
                for (uint8_t x : jobrig::ReadPage(run.devices.dut(d), b, pg)) h = (h ^ x) * 16777619u;
                // The mark e puts PageErased's answer beside the number, so the two runs must
                // agree on that as well.
                out += std::to_string(h) + (jobrig::PageErased(run.devices.dut(d), b, pg) ? "e " : " ");
            }
        }
    }
    return out;
}

// Both ids run the same job with BBT Enabled=1, under which neither may add a table page. Each
// callback writes its digest to a file of its own, and the test reads it back once RunJob has
// returned.
TEST(ImxNfcJobs, MeccWithoutTablesProgramsWhatTheMasterDoes) {
    jobrig::TempDir dir;
    std::string digests[2];
    const uint32_t ids[2] = {220, 234};
    for (int k = 0; k < 2; ++k) {
        const std::string file = dir.path() + "/digest" + std::to_string(k);
        EXPECT_EQ(jobrig::RunJob(TableJob(ids[k], {"BBT Enabled=1"}),
                                 [&file](const JobRun& run, Checks& c) {
                                     c.eq(run.report.exit_status, 0, "exit status");
                                     c.expect(!jobrig::LogHas(run.report, "Added BB-TABLE"), "no table page");
                                     FILE* f = std::fopen(file.c_str(), "w");
                                     const std::string d = Digest(run);
                                     std::fwrite(d.data(), 1, d.size(), f);
                                     std::fclose(f);
                                 }),
                  "");
        FILE* f = std::fopen(file.c_str(), "r");
        ASSERT_NE(f, nullptr);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) digests[k].append(buf, n);
        std::fclose(f);
    }
    // Two empty digests would compare equal, so one is required to hold something first.
    EXPECT_FALSE(digests[0].empty());
    EXPECT_EQ(digests[0], digests[1]);
}

// The on-chip ECC member answers the table style and supplies no table.
struct DetectCase {
    uint32_t detection;
    bool passes;
    const char* line;  // posted by the core, or null
};

class IeccDetection : public ::testing::TestWithParam<DetectCase> {};

TEST_P(IeccDetection, OutcomeOfEachDetectionSetting) {
    const DetectCase& dc = GetParam();
    jobrig::Job job;
    job.scheme = 257;
    job.settings = Settings({"bad block detection=" + std::to_string(dc.detection), "Internal ECC Starting Block #=4"});
    job.factory_bad = kBad;
    job.blocks = {{0, 9}};
    job.pattern_blocks = 10;
    // A power-up expected to fail ends the job there: the later steps are left out and the run
    // need not end clean.
    if (!dc.passes) {
        job.ops = {"initialize", "powerup"};
        job.expect_clean = false;
    }
    EXPECT_EQ(jobrig::RunJob(job, [&dc](const JobRun& run, Checks& c) {
        if (dc.line != nullptr) c.expect(jobrig::LogHas(run.report, dc.line), dc.line);
        if (!dc.passes) {
            c.eq(jobrig::OpText(run.report, "powerup"), std::string("error 553 Unknown error calling BadBlockMemUpdate"),
                 "power-up");
            const auto reports = jobrig::ReportsFor(run.report, 0);
            c.expect(!reports.empty() && reports[0].op == 7, "detection report");
            return;
        }
        c.eq(run.report.exit_status, 0, "exit status");
        for (int d = 0; d < 4; ++d) ExpectData(c, run, d);
    }), "");
}

// 0 passes with no line looked for, 1 gives up when the table style yields nothing, and 2 posts a
// line and goes on with the default style, after which the data must lie as the factory bad blocks
// demand.
INSTANTIATE_TEST_SUITE_P(Settings, IeccDetection,
                         ::testing::Values(DetectCase{0, true, nullptr},
                                           DetectCase{1, false, "BB mark style As error met"},
                                           DetectCase{2, true, "Use BBMARK_DEFAULT BB mark style As error met"}),
                         [](const ::testing::TestParamInfo<DetectCase>& i) {
                             return "Detection" + std::to_string(i.param.detection);
                         });

}  // namespace
