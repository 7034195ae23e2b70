// The area rules on the device: required-good areas that fail a socket,
// the private-area cap, programming of block 0 alone, and the fixed first
// block that is programmed even when bad.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/JobRig.h"

namespace {

using jobrig::Checks;
using jobrig::JobRun;

std::string Dut(int d) { return "DUT " + std::to_string(d); }

// ---------------------------------------------------------------- required good

struct AreaCase {
    uint32_t id;
    std::vector<std::string> settings;
    jobrig::BadSets bad;
    std::vector<std::pair<int, uint32_t>> in_area;  // (DUT, block) reported, in scan order
};

void PrintTo(const AreaCase& c, std::ostream* os) { *os << "id " << c.id; }

class RequiredGood : public ::testing::TestWithParam<AreaCase> {};

// A bad block inside the area is reported for its socket alone as
// (6, 1 << DUT, block x 4096 + 2048, 0); the host takes that socket out and
// the others are programmed and verified through the skip layout.
TEST_P(RequiredGood, BadBlockInAreaFailsItsSocketOnly) {
    const AreaCase& tc = GetParam();
    jobrig::Job job;
    job.scheme = tc.id;
    job.settings = tc.settings;
    job.factory_bad = tc.bad;
    job.blocks = {{0, 11}};
    job.erase_blocks = std::vector<host::BlockRange>{{0, 15}};
    const std::string failures = jobrig::RunJob(job, [&](const JobRun& run, Checks& c) {
        const auto& ms = run.report.miscompares;
        c.eq(ms.size(), tc.in_area.size(), "failure reports " + jobrig::MiscompareText(run.report));
        for (size_t i = 0; i < ms.size() && i < tc.in_area.size(); ++i) {
            c.eq(ms[i].op, 6u, "report op");
            c.eq(uint32_t{ms[i].mask}, 1u << tc.in_area[i].first, "report mask");
            c.eq(ms[i].address, tc.in_area[i].second * 4096 + 2048, "report address");
            c.eq(ms[i].data, uint16_t{0}, "report data");
        }
        c.eq(jobrig::OpText(run.report, "program"), std::string("pass"), "program");
        c.eq(jobrig::OpText(run.report, "verify"), std::string("pass"), "verify");
        for (int d = 0; d < 4; ++d) {
            bool failed = false;
            for (const auto& a : tc.in_area) failed = failed || a.first == d;
            c.eq(run.report.sockets[d].verdict, std::string(failed ? "fail" : "pass"), Dut(d));
            if (failed) {
                for (uint32_t b = 0; b < 16; ++b) c.expect(jobrig::Untouched(run.devices.dut(d), b), Dut(d) + " touched");
                continue;
            }
            for (uint32_t k = 0; k < 12; ++k) jobrig::ExpectBlock(c, run, d, k, jobrig::KthGood(tc.bad[d], k));
        }
    });
    EXPECT_EQ(failures, "");
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, RequiredGood,
    ::testing::Values(AreaCase{94,
                               {"Required good block area: Start block=2", "Required good block area: Number of blocks=3"},
                               {{{7}, {3, 5}, {}, {1, 4, 9}}},
                               {{1, 3}, {3, 4}}},
                      AreaCase{88, {}, {{{12}, {3}, {10, 11}, {}}}, {{1, 3}}}));

// The host answers each report without taking the socket out: the area
// block is not listed (the walk does not see it) and the PostBadBlockInfo
// line shows it found but not listed; a bad block outside the area is listed.
TEST(RequiredGoodKept, AreaBlockIsNotListed) {
    jobrig::Job job;
    job.scheme = 94;
    job.settings = {"Required good block area: Start block=2", "Required good block area: Number of blocks=3"};
    job.factory_bad = {{{7}, {3, 5}, {}, {}}};
    job.ops = {"initialize", "powerup", "erase", "program", "powerdown"};
    job.blocks = {{0, 7}};
    job.erase_blocks = std::vector<host::BlockRange>{{0, 9}};
    job.miscompare.kind = host::MisCompareConfig::kScripted;
    job.miscompare.script = {{1, true}};
    const std::string failures = jobrig::RunJob(job, [&](const JobRun& run, Checks& c) {
        c.eq(jobrig::MiscompareText(run.report), std::string("(6, 0x2, 0x3800, 0x0) "), "failure reports");
        c.expect(jobrig::LogHas(run.report, "Skt3 bad blocks= < 2> found(only  1 listed) 5,"), "DUT 1 bad-block line");
        c.expect(jobrig::LogHas(run.report, "Skt4 bad blocks= < 1> 7,"), "DUT 0 bad-block line");
        c.eq(jobrig::OpText(run.report, "program"), std::string("pass"), "program");
        // DUT 1: logical 3 on physical 3 (its mark byte stays 0x00), logical 5 on 6.
        const std::vector<uint32_t> listed1 = {5};
        for (uint32_t k = 0; k < 8; ++k) {
            const uint32_t phys = jobrig::KthGood(listed1, k);
            if (k != 3) {
                jobrig::ExpectBlock(c, run, 1, k, phys);
                continue;
            }
            for (uint32_t p = 0; p < jobrig::kPages; ++p) {
                std::vector<uint8_t> want = jobrig::ImagePage(run.image, k, p);
                if (p < 2) want[jobrig::kMainBytes] = 0x00;
                c.expect(jobrig::PageHolds(run.devices.dut(1), 3, p, want), "DUT 1 block 3 page " + std::to_string(p));
            }
        }
        for (uint32_t k = 0; k < 8; ++k) jobrig::ExpectBlock(c, run, 0, k, jobrig::KthGood({7}, k));
    });
    EXPECT_EQ(failures, "");
}

// The host's stop answer to the area report ends the power-up; nothing is
// erased or programmed on any socket.
TEST(RequiredGoodStop, HostStopEndsTheJob) {
    jobrig::Job job;
    job.scheme = 88;
    job.factory_bad = {{{12}, {3}, {}, {}}};
    job.miscompare.kind = host::MisCompareConfig::kStop;
    const std::string failures = jobrig::RunJob(job, [&](const JobRun& run, Checks& c) {
        c.eq(jobrig::MiscompareText(run.report), std::string("(6, 0x2, 0x3800, 0x0) "), "failure reports");
        c.eq(jobrig::OpText(run.report, "powerup"), std::string("error 553 Unknown error calling ReportBadBlock"),
             "power-up");
        for (int d = 0; d < 4; ++d)
            for (uint32_t b = 0; b < 16; ++b) c.expect(jobrig::Untouched(run.devices.dut(d), b) || b == 12 || b == 3,
                                                       Dut(d) + " block " + std::to_string(b) + " touched");
        for (int d = 0; d < 4; ++d) c.eq(run.devices.dut(d).counters().programs, uint64_t{0}, Dut(d) + " programs");
    });
    EXPECT_EQ(failures, "");
}

// Settings the schemes refuse stop the job at its start with the scheme's
// text, before any block is touched.
struct RefusalCase {
    uint32_t id;
    std::vector<std::string> settings;
    uint32_t code;
    const char* text;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << "id " << c.id << " " << c.text; }

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, JobStopsWithTheSchemesText) {
    const RefusalCase& tc = GetParam();
    jobrig::Job job;
    job.scheme = tc.id;
    job.settings = tc.settings;
    job.ops = {"initialize", "powerup", "erase", "program"};
    const std::string failures = jobrig::RunJob(job, [&](const JobRun& run, Checks& c) {
        std::string first_error;
        for (const host::OperationRecord& o : run.report.operations)
            if (o.has_error && first_error.empty()) first_error = std::to_string(o.error.code) + " " + o.error.text;
        c.eq(first_error, std::to_string(tc.code) + " " + tc.text, "first error");
        for (int d = 0; d < 4; ++d) {
            c.eq(run.devices.dut(d).counters().programs, uint64_t{0}, Dut(d) + " programs");
            c.eq(run.devices.dut(d).counters().erases, uint64_t{0}, Dut(d) + " erases");
        }
    });
    EXPECT_EQ(failures, "");
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, Refusals,
    ::testing::Values(
        RefusalCase{94, {"Required good block area: Start block=2"}, 553,
                    "Missed Special Feature 'Required good block area: Number of blocks'"},
        RefusalCase{107, {}, 553, "Missed Special Feature 'Blocks of Private Area'"},
        RefusalCase{107, {"Blocks of Private Area=1005"}, 553, "the value of 'Blocks of Private Area' is over range!"},
        RefusalCase{60, {}, 553, "Missing parameter: Bad Block Marker Offset"},
        RefusalCase{60, {"Bad Block Marker Offset=31"}, 553, "Invalid setting for \"BB Marker Offset\""},
        RefusalCase{140, {"BBM RB: BB Mark Style=3", "BBM RB: BB Mark Location=64"}, 553,
                    "'BBM RB: BB Mark Location' has bad value"}));

// ---------------------------------------------------------------- private area

// Only the first "Blocks of Private Area" logical blocks are programmed and
// verified, whatever the selection holds beyond them.
TEST(PrivateArea, CountCapsTheImage) {
    const jobrig::BadSets bad = {{{1}, {}, {2, 3}, {5}}};
    jobrig::Job job;
    job.scheme = 107;
    job.settings = {"Blocks of Private Area=4"};
    job.factory_bad = bad;
    job.blocks = {{0, 9}};
    job.erase_blocks = std::vector<host::BlockRange>{{0, 15}};
    const std::string failures = jobrig::RunJob(job, [&](const JobRun& run, Checks& c) {
        c.eq(jobrig::OpText(run.report, "program"), std::string("pass"), "program");
        c.eq(jobrig::OpText(run.report, "verify"), std::string("pass"), "verify");
        c.eq(jobrig::MiscompareText(run.report), std::string("none"), "failure reports");
        for (int d = 0; d < 4; ++d) {
            c.eq(run.report.sockets[d].verdict, std::string("pass"), Dut(d));
            std::vector<bool> used(16, false);
            for (uint32_t k = 0; k < 4; ++k) {
                const uint32_t phys = jobrig::KthGood(bad[d], k);
                used[phys] = true;
                jobrig::ExpectBlock(c, run, d, k, phys);
            }
            for (uint32_t b = 0; b < 16; ++b)
                if (!used[b]) c.expect(jobrig::BlockErased(run.devices.dut(d), b) || jobrig::Untouched(run.devices.dut(d), b),
                                       Dut(d) + ": block " + std::to_string(b) + " programmed");
        }
    });
    EXPECT_EQ(failures, "");
}

// ---------------------------------------------------------------- block 0 only

// The selection keeps block 0 alone, the last device block included: a job
// that selected blocks 0-5 and 1023 programs and verifies block 0 only.
TEST(Block0Only, OnlyBlock0IsProgrammed) {
    const jobrig::BadSets bad = {{{2}, {1, 4}, {}, {3}}};
    jobrig::Job job;
    job.scheme = 209;
    job.factory_bad = bad;
    job.blocks = {{0, 5}, {1023, 1023}};
    job.erase_blocks = std::vector<host::BlockRange>{{0, 5}};
    const std::string failures = jobrig::RunJob(job, [&](const JobRun& run, Checks& c) {
        c.eq(jobrig::OpText(run.report, "program"), std::string("pass"), "program");
        c.eq(jobrig::OpText(run.report, "verify"), std::string("pass"), "verify");
        c.eq(jobrig::MiscompareText(run.report), std::string("none"), "failure reports");
        c.expect(run.host.selection().selected(1, 0), "block 0 deselected");
        for (uint32_t b = 1; b < jobrig::kDevBlocks; ++b)
            if (run.host.selection().selected(1, b)) c.expect(false, "block " + std::to_string(b) + " still selected");
        c.expect(run.report.selection_commits >= 1, "no commit");
        c.expect(run.debug.find("BBMgr_Block0OnlyType: construct\n") != std::string::npos, "construct line");
        for (int d = 0; d < 4; ++d) {
            c.eq(run.report.sockets[d].verdict, std::string("pass"), Dut(d));
            jobrig::ExpectBlock(c, run, d, 0, 0);
            for (uint32_t b = 1; b < 8; ++b)
                for (uint32_t p = 0; p < jobrig::kPages; ++p)
                    c.eq(run.devices.dut(d).program_count(b, p), 0u,
                         Dut(d) + " block " + std::to_string(b) + " page " + std::to_string(p) + " programs");
            for (uint32_t p = 0; p < jobrig::kPages; ++p)
                c.eq(run.devices.dut(d).program_count(1023, p), 0u, Dut(d) + " block 1023 programs");
        }
    });
    EXPECT_EQ(failures, "");
}

// ---------------------------------------------------------------- fixed block 0

// Block 0 of DUT 0 carries a mark that an erase removes: the scan lists it,
// yet logical 0 is erased and programmed into physical 0 on every socket
// without a failure, and logical 1 of DUT 0 moves to block 2. (No power-down:
// its second scan would rightly report block 0 as no longer bad.)
TEST(CheckImageEcc, Block0IsProgrammedEvenWhenBad) {
    const jobrig::BadSets bad = {{{}, {2}, {}, {1, 3}}};
    jobrig::Job job;
    job.scheme = 254;
    job.ops = {"initialize", "powerup", "idcheck", "erase", "blankcheck", "program", "verify"};
    job.factory_bad = bad;
    job.blocks = {{0, 5}};
    job.erase_blocks = std::vector<host::BlockRange>{{0, 5}};
    job.devices = [](nand::NandArray& devs) { jobrig::WriteMark(devs.dut(0), 0, {jobrig::kMainBytes}); };
    const std::string failures = jobrig::RunJob(job, [&](const JobRun& run, Checks& c) {
        c.expect(jobrig::LogHas(run.report, "Skt4 bad blocks= < 1> 0,"), "DUT 0 lists block 0");
        c.expect(!jobrig::LogHas(run.report, "Block 0 is bad"), "block-0 finding");
        c.eq(jobrig::MiscompareText(run.report), std::string("none"), "failure reports");
        c.eq(jobrig::OpText(run.report, "program"), std::string("pass"), "program");
        c.eq(jobrig::OpText(run.report, "verify"), std::string("pass"), "verify");
        const jobrig::BadSets listed = {{{0}, {2}, {}, {1, 3}}};
        for (int d = 0; d < 4; ++d) {
            c.eq(run.report.sockets[d].verdict, std::string("pass"), Dut(d));
            jobrig::ExpectBlock(c, run, d, 0, 0);
            for (uint32_t k = 1; k < 6; ++k) jobrig::ExpectBlock(c, run, d, k, jobrig::KthGood(listed[d], k));
        }
        c.expect(run.devices.dut(0).erase_count(0) >= 1, "DUT 0 block 0 not erased");
    });
    EXPECT_EQ(failures, "");
}

}  // namespace
