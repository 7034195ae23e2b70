// HYUNDAI through a whole job on four sockets with different bad blocks: the
// Bad Block Information page in page 0 of blocks 1022 and 1023 of every
// device, and the bad user blocks' data on their replacements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/schemes/replacement/BBMgr_HyundaiTelecom.h"
#include "tests/bbm/codes/code_reference.h"
#include "tests/support/JobRig.h"

namespace {

using jobrig::Checks;
using jobrig::JobRun;
using Bytes = std::vector<uint8_t>;

TEST(HyundaiJob, TablePagesInBothTableBlocksOfEverySocket) {
    jobrig::Job job;
    job.scheme = 218;
    // One bad list per DUT: a bad reserve block on the replacements' way (1021), none, a single
    // user block, and a bad reserve block that the count-down does not reach (1003).
    job.factory_bad = {{{5, 9, 1021}, {}, {7}, {12, 1003}}};
    job.blocks = {{0, 12}, {1022, 1023}};
    // After two fixed bytes comes a 16-bit count, low byte first, then pairs of bad block and
    // replacement. The count is the reserve blocks used up, not the pairs: DUT 0 has 3, for 1021
    // passed over, 1020 and 1019, while DUT 3 has 1 although two pairs follow. A bad reserve block
    // is paired with 0.
    const char* heads[4] = {"81 7E 03 00 05 00 FC 03 09 00 FB 03 FD 03 00 00", "81 7E 00 00",
                            "81 7E 01 00 07 00 FD 03", "81 7E 01 00 0C 00 FD 03 EB 03 00 00"};
    EXPECT_EQ(jobrig::RunJob(job,
                             [&](const JobRun& run, Checks& c) {
                                 for (const host::OperationRecord& o : run.report.operations) {
                                     c.expect(!o.has_error && o.passed, o.name + ": " + jobrig::OpText(run.report, o.name));
                                 }
                                 c.eq(jobrig::MiscompareText(run.report), std::string("none"), "failure reports");
                                 for (int d = 0; d < 4; ++d) {
                                     Bytes want(2112, 0xFF);
                                     const Bytes head = ref::Hex(heads[d]);
                                     std::copy(head.begin(), head.end(), want.begin());
                                     // The code goes into spare bytes 6 to 8; the rest of the page
                                     // stays 0xFF.
                                     BBMgrHYUNDAI::Calculate_ECC(want.data(), want.data() + 2048 + 6);
                                     for (uint32_t b : {1022u, 1023u}) {
                                         c.eq(ref::ToHex(jobrig::ReadPage(run.devices.dut(d), b, 0)), ref::ToHex(want),
                                              "DUT " + std::to_string(d) + " block " + std::to_string(b));
                                     }
                                 }
                                 // The expected pages use the scheme's own Calculate_ECC, so a
                                 // fixed value is checked as well.
                                 const Bytes dut0 = jobrig::ReadPage(run.devices.dut(0), 1022, 0);
                                 c.eq(ref::ToHex(dut0.data() + 2048 + 6, 3), std::string("C3 FF C3"), "example ECC");
                                 // The arguments end with DUT, image block and physical block. On
                                 // DUT 0 the first replacement is 1020 because 1021 is bad.
                                 jobrig::ExpectBlock(c, run, 0, 5, 1020);
                                 jobrig::ExpectBlock(c, run, 0, 9, 1019);
                                 jobrig::ExpectBlock(c, run, 2, 7, 1021);
                                 jobrig::ExpectBlock(c, run, 3, 12, 1021);
                                 // Block 5 is bad on DUT 0 only, so DUT 1 keeps it in place.
                                 jobrig::ExpectBlock(c, run, 1, 5, 5);
                             }),
              "");
}

}  // namespace
