// File System style through whole jobs on four simulated sockets: block 0
// page 0 of each socket carries the image's first 8 bytes and the socket's
// replacement records, the replaced blocks hold their image data, and the
// sockets whose replacements do not fit or whose block 0 is bad fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fstream>

#include "core/include/ByteOrder.h"
#include "tests/support/JobRig.h"

namespace {

using Bytes = std::vector<uint8_t>;
using jobrig::Checks;
using jobrig::JobRun;

// Builds a type 11 job for four sockets, with one factory bad list per socket in DUT order. The
// job range takes in logical block 7, which the tests look up at its replacement. Blocks such as
// 300 and 1004 lie outside it and show up only through their map records.
jobrig::Job FsJob(const jobrig::BadSets& bad) {
    jobrig::Job job;
    job.scheme = 11;
    job.factory_bad = bad;
    job.blocks = {{0, 8}};
    return job;
}

// The image's first 8 bytes, then each record (bad, replacement) LE16, then 0xFF.
Bytes MapPage(const JobRun& run, const std::vector<std::pair<uint32_t, uint32_t>>& records) {
    // The 0xFF fill matters to the comparison: the whole page is checked, so a stray record after
    // the last expected one fails the test.
    Bytes want(jobrig::kPageBytes, 0xFF);
    const Bytes image = jobrig::ImagePage(run.image, 0, 0);
    for (int i = 0; i < 8; ++i) want[i] = image[i];
    // Records follow the 8 image bytes, four bytes each, so n records end at 8 + 4 n. For {7,
    // 1004}, {300, 1005} bytes 8..15 are 07 00 EC 03 2C 01 ED 03.
    size_t at = 8;
    for (const auto& r : records) {
        store_le16(want.data() + at, static_cast<uint16_t>(r.first));
        store_le16(want.data() + at + 2, static_cast<uint16_t>(r.second));
        at += 4;
    }
    return want;
}

// Twenty bad blocks in ascending order. A bad block of the replacement area is passed over and
// also needs a record of its own, so 1004-1013 cost twice: only 1014-1023 are left to serve twenty
// entries.
std::vector<uint32_t> TenUsersAndRbaRun() {
    std::vector<uint32_t> v;
    for (uint32_t b = 1; b <= 10; ++b) v.push_back(b);
    for (uint32_t b = 1004; b <= 1013; ++b) v.push_back(b);
    return v;
}

TEST(FsJob, MapPagesAndReplacementsPerSocket) {
    // One case per socket: no bad blocks, two user blocks, a user block plus the first replacement
    // block, and a list that does not fit.
    const jobrig::Job job = FsJob({{{}, {7, 300}, {7, 1004}, TenUsersAndRbaRun()}});
    EXPECT_EQ(jobrig::RunJob(job,
                             [](const JobRun& run, Checks& c) {
                                 // Both operations pass as a whole although DUT 3 drops out, so
                                 // its failure has to be looked for in the log and the reports.
                                 c.eq(jobrig::OpText(run.report, "program"), std::string("pass"), "program");
                                 c.eq(jobrig::OpText(run.report, "verify"), std::string("pass"), "verify");
                                 // Replacements are handed out upwards from 1004 in the order of
                                 // the bad blocks. On DUT 2 block 1004 is itself bad, so 7 moves
                                 // on to 1005 and 1004 gets a record pointing to 1006.
                                 const std::vector<std::pair<uint32_t, uint32_t>> maps[3] = {
                                     {}, {{7, 1004}, {300, 1005}}, {{7, 1005}, {1004, 1006}}};
                                 for (int d = 0; d < 3; ++d) {
                                     c.expect(jobrig::ReadPage(run.devices.dut(d), 0, 0) == MapPage(run, maps[d]),
                                              "DUT " + std::to_string(d) + " block 0 page 0");
                                     // Only page 0 carries the map; the other pages of block 0
                                     // must still hold plain image data.
                                     for (uint32_t p = 1; p < jobrig::kPages; ++p) {
                                         c.expect(jobrig::PageHolds(run.devices.dut(d), 0, p,
                                                                    jobrig::ImagePage(run.image, 0, p)),
                                                  "DUT " + std::to_string(d) + " block 0 page " + std::to_string(p));
                                     }
                                 }
                                 // The same logical block ends up in three different places, which
                                 // shows that each socket is translated by its own list.
                                 jobrig::ExpectBlock(c, run, 1, 7, 1004);
                                 jobrig::ExpectBlock(c, run, 2, 7, 1005);
                                 jobrig::ExpectBlock(c, run, 0, 7, 7);
                                 // DUT 3 is failed before anything is written.
                                 c.expect(jobrig::LogHas(run.report, "RBA area too small for 20 bad blocks on DUT4."),
                                          "the RBA line");
                                 // Sockets are counted from 0 here and from 1 in the log line, so
                                 // DUT4 above is index 3.
                                 const auto reports = jobrig::ReportsFor(run.report, 3);
                                 c.eq(reports.size(), size_t{1}, "DUT 3 reports");
                                 if (!reports.empty()) {
                                     c.eq(reports[0].op, 6u, "report op");
                                     c.eq(reports[0].data, uint16_t{1}, "report data");
                                 }
                                 // Page 0 stays erased, without even the 8 image bytes that a
                                 // socket with no bad blocks gets.
                                 c.expect(jobrig::PageErased(run.devices.dut(3), 0, 0), "DUT 3 block 0 untouched");
                                 for (int d = 0; d < 3; ++d) {
                                     c.expect(jobrig::ReportsFor(run.report, d).empty(),
                                              "DUT " + std::to_string(d) + " reported");
                                 }
                             }),
              "");
}

// Block 0 bad: the base's report (data 1) and the map's own (data 0).
TEST(FsJob, BadBlockZeroIsReportedTwice) {
    // DUT 2 has an ordinary bad block, to show that the failure of DUT 1 leaves its neighbours'
    // maps and data alone.
    const jobrig::Job job = FsJob({{{}, {0}, {5}, {}}});
    EXPECT_EQ(jobrig::RunJob(job,
                             [](const JobRun& run, Checks& c) {
                                 c.eq(jobrig::OpText(run.report, "program"), std::string("pass"), "program");
                                 const auto reports = jobrig::ReportsFor(run.report, 1);
                                 c.eq(reports.size(), size_t{2}, "DUT 1 reports");
                                 // A failed count check does not leave the lambda, so this guard
                                 // keeps the indexing below within the list.
                                 if (reports.size() == 2) {
                                     c.eq(reports[0].data, uint16_t{1}, "first report data");
                                     c.eq(reports[1].data, uint16_t{0}, "second report data");
                                     c.eq(reports[1].address, 0u, "second report address");
                                 }
                                 // The two lines number the same socket differently: index 1 is
                                 // Skt3 in the base's line and DUT2 in the map's.
                                 c.expect(jobrig::LogHas(run.report, "Block 0 is bad on Skt3"), "base line");
                                 c.expect(jobrig::LogHas(run.report, "Block 0 for map table is bad on DUT2."), "map line");
                                 c.expect(jobrig::ReadPage(run.devices.dut(2), 0, 0) == MapPage(run, {{5, 1004}}),
                                          "DUT 2 block 0 page 0");
                                 jobrig::ExpectBlock(c, run, 2, 5, 1004);
                                 c.expect(jobrig::ReportsFor(run.report, 2).empty(), "DUT 2 reported");
                             }),
              "");
}

// An image one block larger than the 1004 user blocks ends the job at
// Initialize with 41.
TEST(FsJob, ImageBeyondTheUserAreaIsRefused) {
    jobrig::TempDir dir;
    const std::string path = dir.path() + "/image.bin";
    { std::ofstream(path, std::ios::binary); }
    // resize_file needs an existing file, hence the empty one made just before. It sets the length
    // without any data being written here: 1005 * 135168 = 135843840 bytes, the first figure in
    // the expected text.
    std::filesystem::resize_file(path, uint64_t{1005} * jobrig::kBlockBytes);
    jobrig::Job job = FsJob({{{}, {}, {}, {}}});
    job.ops = {"initialize"};
    job.pattern_blocks = 0;
    // The in-memory image is dropped so that the oversized file is the image the job measures. The
    // path is captured by value, so the callback does not depend on the local string.
    job.configure = [path](host::HostConfig& cfg) {
        cfg.image_bytes.reset();
        cfg.image_file = path;
    };
    // This job is meant to end in an error.
    job.expect_clean = false;
    EXPECT_EQ(jobrig::RunJob(job,
                             [](const JobRun& run, Checks& c) {
                                 // The limit in the text is 1004 * 135168 = 135708672 bytes,
                                 // exactly one block less than the file.
                                 c.eq(jobrig::OpText(run.report, "initialize"),
                                      std::string("error 41 User data image size exceeds maximum available size "
                                                  "(135843840 bytes provided, 135708672 bytes max)"),
                                      "initialize");
                             }),
              "");
}

}  // namespace
