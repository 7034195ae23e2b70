// The read-back scheme on a read job: which device blocks land where in the
// host's read-out, and which bad blocks are left out or read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/JobRig.h"

namespace {

using jobrig::Checks;
using jobrig::JobRun;

// Different factory bad blocks per socket; the read socket is DUT 0.
const jobrig::BadSets kBad = {{{3}, {5}, {}, {6, 1021}}};
constexpr uint32_t kNone = 0xFFFFFFFFu;

struct ReadCase {
    const char* name;
    std::vector<std::string> settings;
    uint32_t window_blocks;           // image blocks 0 .. n-1 selected
    std::vector<uint32_t> source;     // per image block: the device block read, kNone = left 0xFF
    std::vector<std::string> log;     // event-log lines expected
    const char* fpga;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name << " " << c.fpga; }

class ReadBack : public ::testing::TestWithParam<ReadCase> {};

// The devices hold data of their own before the job in every block the case
// reads (the bad blocks keep only their factory marks); the read-out must
// hold the read socket's blocks where the case says.
TEST_P(ReadBack, ReadOutHoldsTheBlocksTheSettingsName) {
    const ReadCase& tc = GetParam();
    jobrig::Job job;
    job.scheme = 140;
    job.settings = tc.settings;
    job.fpga_kind = tc.fpga;
    job.factory_bad = kBad;
    job.ops = {"initialize", "powerup", "read", "powerdown"};
    job.blocks = {{0, tc.window_blocks - 1}};
    job.erase_blocks = std::vector<host::BlockRange>{};
    std::vector<uint32_t> written;
    for (uint32_t b : tc.source)
        if (b != kNone) written.push_back(b);
    job.devices = [&](nand::NandArray& devs) {
        std::vector<uint8_t> page(jobrig::kPageBytes);
        for (uint32_t b : written) {
            for (int d = 0; d < 4; ++d) {
                if (std::find(kBad[d].begin(), kBad[d].end(), b) != kBad[d].end()) continue;
                for (uint32_t p = 0; p < jobrig::kPages; ++p) {
                    for (uint32_t i = 0; i < jobrig::kPageBytes; ++i)
                        page[i] = static_cast<uint8_t>((b * 131u + p * 17u + i * 7u + static_cast<uint32_t>(d)) ^ (i >> 8));
                    // No bad-block mark for the scan to find.
                    std::fill(page.begin() + jobrig::kMainBytes, page.begin() + jobrig::kMainBytes + 16, 0xFF);
                    devs.dut(d).write_page_raw(b, p, page.data());
                }
            }
        }
    };
    const std::string failures = jobrig::RunJob(job, [&](const JobRun& run, Checks& c) {
        c.eq(jobrig::OpText(run.report, "read"), std::string("pass"), "read");
        c.eq(jobrig::MiscompareText(run.report), std::string("none"), "failure reports");
        const uint8_t* out = run.host.image().read_out_bytes();
        std::vector<uint8_t> want(jobrig::kPageBytes), got(jobrig::kPageBytes);
        for (uint32_t k = 0; k < tc.window_blocks; ++k) {
            uint32_t wrong = 0;
            for (uint32_t p = 0; p < jobrig::kPages; ++p) {
                if (tc.source[k] == kNone)
                    std::fill(want.begin(), want.end(), 0xFF);
                else
                    run.devices.dut(0).read_page(tc.source[k], p, want.data());
                if (!std::equal(want.begin(), want.end(), out + (size_t{k} * jobrig::kPages + p) * jobrig::kPageBytes))
                    ++wrong;
            }
            c.eq(wrong, 0u, "image block " + std::to_string(k) + " (from device block " +
                                (tc.source[k] == kNone ? std::string("none") : std::to_string(tc.source[k])) +
                                "): pages wrong");
        }
        for (const std::string& l : tc.log) c.expect(jobrig::LogHas(run.report, l), "log line \"" + l + "\"");
    });
    EXPECT_EQ(failures, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadBack,
    ::testing::Values(
        // Block k into image block k; a block bad on any socket is left out.
        ReadCase{"same-location",
                 {},
                 8,
                 {0, 1, 2, kNone, 4, kNone, kNone, 7},
                 {"Only blocks #0th ~ #1023th of the chip will be read and other location of the image file is "
                  "meaningless\n"},
                 "standard"},
        ReadCase{"same-location",
                 {},
                 8,
                 {0, 1, 2, kNone, 4, kNone, kNone, 7},
                 {},
                 "accelerated"},
        // Bad blocks read like good ones (DUT 0's block 3 with its marks).
        ReadCase{"read-bad",
                 {"BBM RB: Read Bad Blocks=1"},
                 8,
                 {0, 1, 2, 3, 4, 5, 6, 7},
                 {"As enabled to read the bad block, Please pay attention to the below settings:\n"},
                 "accelerated"},
        // Same location, a window from block 2 for 4 blocks.
        ReadCase{"same-location-range",
                 {"BBM RB: Read Chip Blocks From=2", "BBM RB: Total Read Blocks=4"},
                 8,
                 {kNone, kNone, 2, kNone, 4, kNone, kNone, kNone},
                 {"#2th ~ #5th blocks of the chip will located at the same location of the image file.\n"},
                 "accelerated"},
        // Moved mode: device blocks 4-7 into image blocks 0-3; the bad-block
        // lookup uses the device block (5 and 6 are left out).
        ReadCase{"moved",
                 {"BBM RB: Move Read Blocks=1", "BBM RB: Read Chip Blocks From=4", "BBM RB: Total Read Blocks=4"},
                 8,
                 {4, kNone, kNone, 7, kNone, kNone, kNone, kNone},
                 {"#4th ~ #7th blocks of the chip will located from 0th ~ #3th blocks of the image file.\n"},
                 "standard"},
        // Moved mode with a start and no total: the count is cut at the
        // device end (1020-1023; 1021 is bad on DUT 3).
        ReadCase{"moved-to-end",
                 {"BBM RB: Move Read Blocks=1", "BBM RB: Read Chip Blocks From=1020"},
                 6,
                 {1020, kNone, 1022, 1023, kNone, kNone},
                 {"#1020th ~ #1023th blocks of the chip will located from 0th ~ #3th blocks of the image file.\n"},
                 "accelerated"}));

}  // namespace
