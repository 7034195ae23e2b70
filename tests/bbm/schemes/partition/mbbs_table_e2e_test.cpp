// Whole jobs of the MBBS BCH-4 table scheme on four sockets with different
// factory bad blocks: the program job writes each socket's main and mirror
// table page in physical form on the first two good blocks of the window;
// the next job in the table style takes the bad blocks from them (a mirror
// alone or a wrong parity will do); a socket
// without a table beside tabled ones sends every socket back to the marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bbm/schemes/partition/Bch4m13_code.h"
#include "tests/support/JobRig.h"

namespace {

using jobrig::Checks;
using jobrig::JobRun;

// DUT 0's main table goes to 1022, DUT 3's mirror to 1022.
const jobrig::BadSets kBad = {{{1023}, {7}, {}, {3, 1021}}};
const uint32_t kMain[4] = {1022, 1023, 1023, 1023};
const uint32_t kMirror[4] = {1021, 1022, 1022, 1022};

jobrig::Job MbbsJob(const std::string& dir) {
    jobrig::Job job;
    job.scheme = 249;
    job.settings = {"ALG_MBBS: Partition 0 Start=0", "ALG_MBBS: Partition 0 Length=6", "ALG_MBBS: Partition 0 Size=6",
                    "ALG_MBBS: Partition 1 Start=6", "ALG_MBBS: Partition 1 Length=6", "ALG_MBBS: Partition 1 Size=12"};
    job.blocks = {{0, 11}};
    job.erase_blocks = std::vector<host::BlockRange>{{0, 15}, {1020, 1023}};  // the whole window
    job.pattern_blocks = 12;
    job.configure = [dir](host::HostConfig& cfg) { cfg.devices_dir = dir; };
    return job;
}

// Page 0 of a table block: the map with exactly `bad` cleared, each sector's
// parity behind it, signature and version.
void ExpectTable(Checks& c, const JobRun& run, int d, uint32_t block, const char* sig, uint8_t version,
                 const std::vector<uint32_t>& bad) {
    const std::string at = "DUT " + std::to_string(d) + " block " + std::to_string(block);
    const std::vector<uint8_t> p = jobrig::ReadPage(run.devices.dut(d), block, 0);
    std::vector<uint8_t> map(2048, 0xFF);
    for (uint32_t b : bad) map[b / 4] = static_cast<uint8_t>(map[b / 4] & ~(3u << (2 * (b % 4))));
    for (uint32_t i = 0; i < 4; ++i) {
        c.expect(std::equal(map.begin() + 512 * i, map.begin() + 512 * i + 512, p.begin() + 520 * i), at + " map");
        uint8_t parity[8];
        BCH_4bits_m13(p.data() + 520 * i, parity, 512, 8);
        c.expect(std::equal(parity, parity + 8, p.begin() + 520 * i + 512), at + " parity");
    }
    c.eq(std::string(p.begin() + 2104, p.begin() + 2108), std::string(sig), at + " signature");
    c.eq(static_cast<int>(p[2108]), static_cast<int>(version), at + " version");
    c.expect(jobrig::PageErased(run.devices.dut(d), block, 1), at + " page 1");
}

void ExpectData(Checks& c, const JobRun& run, const jobrig::BadSets& bad) {
    for (int d = 0; d < 4; ++d) {
        c.eq(run.report.sockets[d].verdict, std::string("pass"), "DUT " + std::to_string(d));
        const auto& b = bad[d];
        const auto is_bad = [&b](uint32_t x) { return std::find(b.begin(), b.end(), x) != b.end(); };
        for (uint32_t l = 0; l < 6; ++l)
            if (!is_bad(l)) jobrig::ExpectBlock(c, run, d, l, l);
        uint32_t phys = 6;
        for (uint32_t l = 6; l < 12; ++l, ++phys) {
            while (is_bad(phys)) ++phys;
            jobrig::ExpectBlock(c, run, d, l, phys);
        }
    }
}

TEST(MbbsTableJobs, ProgramWritesTablesAndTheNextJobReadsThem) {
    jobrig::TempDir dir;
    jobrig::Job first = MbbsJob(dir.path() + "/d");
    first.factory_bad = kBad;
    EXPECT_EQ(jobrig::RunJob(first,
                             [](const JobRun& run, Checks& c) {
                                 ExpectData(c, run, kBad);
                                 for (int d = 0; d < 4; ++d) {
                                     ExpectTable(c, run, d, kMain[d], "Bbt0", 0, kBad[d]);
                                     ExpectTable(c, run, d, kMirror[d], "1tbB", 0, kBad[d]);
                                 }
                             }),
              "");

    // A mark on DUT 2's block 8 that its table does not hold: the table wins.
    // DUT 1 keeps only its mirror, both of DUT 0's tables have a wrong parity.
    jobrig::Job again = MbbsJob(dir.path() + "/d");
    again.settings.push_back("bad block detection=1");
    again.devices = [](nand::NandArray& devs) {
        jobrig::WriteMark(devs.dut(2), 8, {0, 2048});
        std::vector<uint8_t> blank(jobrig::kPageBytes, 0xFF);
        devs.dut(1).write_page_raw(kMain[1], 0, blank.data());
        for (uint32_t b : {kMain[0], kMirror[0]}) {
            std::vector<uint8_t> page = jobrig::ReadPage(devs.dut(0), b, 0);
            page[512] ^= 0x5A;
            devs.dut(0).write_page_raw(b, 0, page.data());
        }
    };
    EXPECT_EQ(jobrig::RunJob(again,
                             [](const JobRun& run, Checks& c) {
                                 ExpectData(c, run, kBad);
                                 for (int d = 0; d < 4; ++d) {
                                     ExpectTable(c, run, d, kMain[d], "Bbt0", 1, kBad[d]);
                                     ExpectTable(c, run, d, kMirror[d], "1tbB", 1, kBad[d]);
                                 }
                                 c.eq(jobrig::MiscompareText(run.report), std::string("none"), "no report");
                                 for (const char* op : {"powerup", "erase", "program", "verify"})
                                     c.eq(jobrig::OpText(run.report, op), std::string("pass"), op);
                             }),
              "");

    // DUT 3's tables gone: the marks decide for every socket, and every
    // socket's page is built afresh from them.
    jobrig::Job fallback = MbbsJob(dir.path() + "/d");
    fallback.settings.push_back("bad block detection=2");
    fallback.devices = [](nand::NandArray& devs) {
        std::vector<uint8_t> blank(jobrig::kPageBytes, 0xFF);
        for (uint32_t b : {1022u, 1023u}) devs.dut(3).write_page_raw(b, 0, blank.data());
        jobrig::WriteMark(devs.dut(2), 9, {0, 2048});
    };
    jobrig::BadSets now = kBad;
    now[2] = {9};
    EXPECT_EQ(jobrig::RunJob(fallback,
                             [&now](const JobRun& run, Checks& c) {
                                 c.expect(jobrig::LogHas(run.report, "Use BBMARK_DEFAULT BB mark style As error met"),
                                          "fallback");
                                 ExpectData(c, run, now);
                                 for (int d = 0; d < 4; ++d) ExpectTable(c, run, d, kMain[d], "Bbt0", 0, now[d]);
                             }),
              "");
}

}  // namespace
