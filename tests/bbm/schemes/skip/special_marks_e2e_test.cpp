// Special bad-block marks steering the core's scan: the same devices, with
// marks at different spare bytes, give each scheme its own bad-block lists
// and so its own placements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/JobRig.h"

namespace {

using jobrig::Checks;
using jobrig::JobRun;

std::string Dut(int d) { return "DUT " + std::to_string(d); }

constexpr uint32_t kSpare = jobrig::kMainBytes;

// Marks (0x00 at the named spare bytes of pages 0 and 1) that an erase
// removes again, so a block a scheme misses is erased and programmed.
struct Mark {
    int dut;
    uint32_t block;
    std::vector<uint32_t> spare_bytes;
};
const std::vector<Mark> kMarks = {
    {0, 2, {5}},        // Magellan's byte only
    {1, 1, {0, 5, 10}}, // all three bytes of the marker-offset scheme
    {1, 6, {5}},
    {2, 4, {0}},        // the standard mark only
    {3, 3, {0, 5}},     // not the set offset
    {3, 5, {0, 5, 10}},
};

struct MarkCase {
    uint32_t id;
    std::vector<std::string> settings;
    jobrig::BadSets listed;  // what the scheme's scan finds
};

void PrintTo(const MarkCase& c, std::ostream* os) { *os << "id " << c.id; }

class SpecialMarks : public ::testing::TestWithParam<MarkCase> {};

TEST_P(SpecialMarks, ScanFindsTheSchemesMarksOnly) {
    const MarkCase& tc = GetParam();
    jobrig::Job job;
    job.scheme = tc.id;
    job.settings = tc.settings;
    job.blocks = {{0, 7}};
    job.erase_blocks = std::vector<host::BlockRange>{{0, 9}};
    job.devices = [](nand::NandArray& devs) {
        for (const Mark& m : kMarks) {
            std::vector<uint32_t> at;
            for (uint32_t b : m.spare_bytes) at.push_back(kSpare + b);
            jobrig::WriteMark(devs.dut(m.dut), m.block, at);
        }
    };
    const std::string failures = jobrig::RunJob(job, [&](const JobRun& run, Checks& c) {
        c.eq(jobrig::OpText(run.report, "program"), std::string("pass"), "program");
        c.eq(jobrig::OpText(run.report, "verify"), std::string("pass"), "verify");
        c.eq(jobrig::MiscompareText(run.report), std::string("none"), "failure reports");
        for (int d = 0; d < 4; ++d) {
            c.eq(run.report.sockets[d].verdict, std::string("pass"), Dut(d));
            std::string line = "Skt" + std::to_string(4 - d) + " bad blocks= <" +
                               (tc.listed[d].size() < 10 ? " " : "") + std::to_string(tc.listed[d].size()) + ">";
            for (uint32_t b : tc.listed[d]) line += " " + std::to_string(b) + ",";
            c.expect(jobrig::LogHas(run.report, line), Dut(d) + " bad-block line \"" + line + "\"");
            for (uint32_t k = 0; k < 8; ++k) jobrig::ExpectBlock(c, run, d, k, jobrig::KthGood(tc.listed[d], k));
            // Found marks keep their blocks untouched; missed ones were erased away.
            for (const Mark& m : kMarks) {
                if (m.dut != d) continue;
                bool found = false;
                for (uint32_t b : tc.listed[d]) found = found || b == m.block;
                if (found)
                    c.expect(jobrig::Untouched(run.devices.dut(d), m.block), Dut(d) + " marked block touched");
                else
                    c.expect(run.devices.dut(d).erase_count(m.block) >= 1, Dut(d) + " missed mark not erased");
            }
        }
    });
    EXPECT_EQ(failures, "");
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, SpecialMarks,
    ::testing::Values(
        // The standard scan: spare byte 0 only.
        MarkCase{1, {}, {{{}, {1}, {4}, {3, 5}}}},
        // Magellan: spare byte 5 only.
        MarkCase{150, {}, {{{2}, {1, 6}, {}, {3, 5}}}},
        // Special mark at bytes 0, 5 and the marker offset, all three needed.
        MarkCase{60, {"Bad Block Marker Offset=10"}, {{{}, {1}, {}, {5}}}}));

}  // namespace
