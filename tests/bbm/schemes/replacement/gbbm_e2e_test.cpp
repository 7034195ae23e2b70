// The GBBM schemes through whole jobs on four simulated sockets with
// different factory bad blocks; the checks read the devices' pages in the
// job's child.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/bbm/schemes/replacement/gbbm_geometries.h"
#include "tests/support/JobRig.h"

namespace {

using namespace gbbmtest;
using jobrig::Checks;
using jobrig::JobRun;

// UBA from 0, RBA 1000..1023, the unlocked part from 8.
const AreaSet kAreas{0, 1000, 24, 8};

struct Socket {
    std::vector<uint32_t> bad;
    std::map<uint32_t, uint32_t> replaced;  // user blocks only
};

void UserBlocks(Checks& c, const JobRun& run, const std::array<Socket, 4>& sockets) {
    for (int d = 0; d < 4; ++d) {
        for (uint32_t k = 0; k < 16; ++k) {
            const auto it = sockets[d].replaced.find(k);
            jobrig::ExpectBlock(c, run, d, k, it == sockets[d].replaced.end() ? k : it->second);
        }
        for (uint32_t b : sockets[d].bad) c.expect(jobrig::Untouched(run.devices.dut(d), b), "bad block touched");
    }
}

TEST(GbbmJobs, Gbbm22ProgramsVerifiesAndReadsWithItsPcbPagesOnEverySocket) {
    const std::array<Socket, 4> sockets = {
        {{{3}, {{3, 1021}}}, {{10, 1001}, {{10, 1005}}}, {{1023}, {}}, {{5, 12, 1010}, {{5, 1021}, {12, 1004}}}}};
    // PCB blocks n = 0..5 per socket, and the map entries.
    const uint32_t pcb[4][6] = {{1000, 1001, 1002, 1003, 1023, 1022},
                                {1000, 1002, 1003, 1004, 1023, 1022},
                                {1000, 1001, 1002, 1003, 1022, 1021},
                                {1000, 1001, 1002, 1003, 1023, 1022}};
    const Entries unlocked[4] = {{}, {{10, 1005}}, {}, {{12, 1004}}};
    const Entries locked[4] = {{{3, 1021}}, {}, {}, {{5, 1021}}};
    jobrig::Job job;
    job.scheme = 95;
    job.settings = Lines(AreaText(kAreas) +
                         "NumOfPartEntry=1\nPartition 1 ID=256\nPartition 1 Attribute=512\nPartition 1 Start=0\n"
                         "Partition 1 Length=5\nEPIAID=305419896\nEPIASize=4096\nEPIAInf1=SMD\n");
    job.blocks = {{0, 15}};
    for (int d = 0; d < 4; ++d) job.factory_bad[d] = sockets[d].bad;
    job.ops = {"initialize", "powerup", "erase", "program", "verify", "read", "powerdown"};
    EXPECT_EQ(
        jobrig::RunJob(job,
                       [&](const JobRun& run, Checks& c) {
                           for (const host::OperationRecord& o : run.report.operations)
                               c.eq(jobrig::OpText(run.report, o.name), std::string("pass"), o.name);
                           c.eq(jobrig::MiscompareText(run.report), std::string("none"), "failure reports");
                           UserBlocks(c, run, sockets);
                           // The read job reads DUT 0's user blocks back.
                           const uint8_t* out = run.host.image().read_out_bytes();
                           for (uint32_t k = 0; k < 16; ++k)
                               for (uint32_t p = 0; p < 64; ++p) {
                                   const Bytes want = jobrig::ImagePage(run.image, k, p);
                                   const uint8_t* got = out + (uint64_t{k} * 64 + p) * 2112;
                                   if (!std::equal(want.begin(), want.end(), got))
                                       c.expect(false, "read back of logical " + std::to_string(k));
                               }
                           const Bytes blank(2112, 0xFF);
                           const Bytes part = XsrPage({{256, 512, 0, 5}});
                           const Bytes epia = EpiaPage(0x12345678, 4096, "SMD", "");
                           for (int d = 0; d < 4; ++d) {
                               const Bytes um = MapSectors(unlocked[d], 1000, 4);
                               const Bytes lm = MapSectors(locked[d], 1000, 4);
                               const auto sec = [](const Bytes& m, int i) { return Slice(m.data(), 512 * i, 512); };
                               const Bytes umap = V22Page({sec(um, 0), sec(um, 0), sec(um, 1), sec(um, 1)}, false);
                               std::map<std::pair<uint32_t, uint32_t>, Bytes> want;
                               want[{pcb[d][2], 0}] =
                                   V22Page({Header(false, pcb[d][3]), Header(false, pcb[d][3]), epia, epia}, false);
                               want[{pcb[d][2], 1}] = umap;
                               want[{pcb[d][3], 0}] =
                                   V22Page({Header(false, pcb[d][2]), Header(false, pcb[d][2]), epia, epia}, false);
                               want[{pcb[d][3], 1}] = umap;
                               want[{pcb[d][4], 0}] =
                                   V22Page({Header(true, pcb[d][5]), Header(true, pcb[d][5]), part, part}, false);
                               want[{pcb[d][4], 1}] = V22Page({sec(lm, 0), sec(lm, 0), sec(lm, 1), sec(lm, 1)}, false);
                               for (uint32_t n = 0; n < 6; ++n)
                                   for (uint32_t p = 0; p < 64; ++p) {
                                       const auto it = want.find({pcb[d][n], p});
                                       const Bytes got = jobrig::ReadPage(run.devices.dut(d), pcb[d][n], p);
                                       c.expect(got == (it == want.end() ? blank : it->second),
                                                "DUT " + std::to_string(d) + " PCB block " + std::to_string(pcb[d][n]) +
                                                    " page " + std::to_string(p));
                                   }
                           }
                       }),
        "");
}

TEST(GbbmJobs, Gbbm2ProgramsTheUserBlocksThenRefusesTheFirstPcbPage) {
    const std::array<Socket, 4> sockets = {
        {{{3}, {{3, 1022}}}, {{10, 1002}, {{10, 1003}}}, {{1023}, {}}, {{5, 12}, {{5, 1022}, {12, 1002}}}}};
    jobrig::Job job;
    job.scheme = 33;
    job.settings = Lines(AreaText(kAreas) + "OS: Start block=0\nOS: Number of blocks=10\n");
    job.blocks = {{0, 15}};
    for (int d = 0; d < 4; ++d) job.factory_bad[d] = sockets[d].bad;
    job.ops = {"initialize", "powerup", "erase", "program"};
    job.expect_clean = false;
    EXPECT_EQ(jobrig::RunJob(job,
                             [&](const JobRun& run, Checks& c) {
                                 c.eq(jobrig::OpText(run.report, "program"),
                                      std::string("error 552 Under development."), "program");
                                 c.eq(jobrig::MiscompareText(run.report), std::string("none"), "failure reports");
                                 UserBlocks(c, run, sockets);
                             }),
              "");
}

// One block more than the map holds, on one socket, and a host that stops:
// power-up ends with 553.
TEST(GbbmJobs, AFullMapWithAStoppingHostEndsPowerUp) {
    struct Case {
        uint32_t scheme;
        std::string settings;
        uint32_t listed;
    };
    const AreaSet wide{0, 700, 324, 100};
    const Case cases[] = {
        {33, AreaText(wide) + "OS: Start block=0\nOS: Number of blocks=10\n", 128},
        {95, AreaText(wide) + "NumOfPartEntry=0\nEPIAID=1\nEPIASize=2\n", 255},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.scheme);
        jobrig::Job job;
        job.scheme = k.scheme;
        job.settings = Lines(k.settings);
        for (uint32_t i = 0; i < k.listed; ++i) job.factory_bad[2].push_back(200 + i);
        job.miscompare.kind = host::MisCompareConfig::kStop;
        job.ops = {"initialize", "powerup"};
        job.expect_clean = false;
        const std::string line = "Map table is too small for " + std::to_string(k.listed) + " blocks on DUT3 \n";
        EXPECT_EQ(jobrig::RunJob(job,
                                 [&](const JobRun& run, Checks& c) {
                                     c.eq(jobrig::OpText(run.report, "powerup"),
                                          std::string("error 553 unexpected number or position of bad blocks see "
                                                      "eventlog"),
                                          "powerup");
                                     c.expect(jobrig::LogHas(run.report, line), "the map line");
                                     const auto reports = jobrig::ReportsFor(run.report, 2);
                                     c.expect(reports.size() == 1 && reports[0].op == 6 && reports[0].data == 1,
                                              "one report of DUT 2");
                                 }),
                  "");
    }
}

}  // namespace
