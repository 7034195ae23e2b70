// Whole jobs of the QMP partition schemes on four sockets with different
// factory bad blocks, on the processor and the state-machine paths: each
// socket holds every partition's data on the partition's own good blocks, as
// worked out here from the bad blocks, gaps and reserves stay erased, and a
// socket short of reserve in a partition fails alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/JobRig.h"

namespace {

using jobrig::Checks;
using jobrig::JobRun;

struct Part {
    uint32_t start, end, length;
};

struct SchemeJob {
    uint32_t id;
    std::vector<Part> parts;
    std::vector<std::string> extra;  // settings besides the table
    // Pages of a logical block the scheme leaves unprogrammed.
    bool (*left_out)(uint32_t logical, uint32_t page);
    const char* reserve_text;  // with the partition index and the socket number
};

constexpr uint32_t kImageBlocks = 20;

// DUT 3 has four bad blocks in 14..17, more than a reserve of three (or of
// one) can take.
const jobrig::BadSets kBad = {{{2}, {9}, {15, 300}, {14, 15, 16, 17}}};

std::vector<std::string> TableSettings(const std::vector<Part>& parts) {
    std::vector<std::string> s;
    for (uint32_t n = 1; n <= 16; ++n) {
        const Part p = n <= parts.size() ? parts[n - 1] : Part{0xFFFFFFFFu, 0xFFFFFFFFu, 0};
        const std::string base = "QMP Partition " + std::to_string(n) + " ";
        s.push_back(base + "Start=" + std::to_string(p.start));
        s.push_back(base + "End=" + std::to_string(p.end));
        s.push_back(base + "Length=" + std::to_string(p.length));
    }
    return s;
}

bool Bad(int dut, uint32_t b) {
    return std::find(kBad[dut].begin(), kBad[dut].end(), b) != kBad[dut].end();
}

// The partition's good blocks on the DUT, in order.
std::vector<uint32_t> GoodBlocks(int dut, const Part& p) {
    std::vector<uint32_t> g;
    for (uint32_t b = p.start; b <= p.end; ++b)
        if (!Bad(dut, b)) g.push_back(b);
    return g;
}

bool ShortOfReserve(int dut, const std::vector<Part>& parts, uint32_t* which) {
    for (uint32_t j = 0; j < parts.size(); ++j) {
        if (GoodBlocks(dut, parts[j]).size() < parts[j].length) {
            *which = j;
            return true;
        }
    }
    return false;
}

bool NothingLeftOut(uint32_t, uint32_t) { return false; }
// Logical block 1 page 3 is all 0xFF in the image.
bool BlankPage(uint32_t logical, uint32_t page) { return logical == 1 && page == 3; }
// Partition 5 = {16, 19, 2} with 70 valid pages: block 17 keeps pages 0..6.
bool ValidPages(uint32_t logical, uint32_t page) { return logical == 17 && page >= 7; }

const std::vector<Part> kThree = {{0, 5, 4}, {6, 13, 5}, {14, 19, 3}};
const std::vector<Part> kFive = {{0, 3, 3}, {4, 7, 3}, {8, 11, 3}, {12, 15, 3}, {16, 19, 2}};

struct Case {
    SchemeJob scheme;
    const char* fpga;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.scheme.id << " " << c.fpga; }

class QmpJob : public ::testing::TestWithParam<Case> {};

TEST_P(QmpJob, DevicesHoldTheImageThroughEachPartitionsGoodBlocks) {
    const SchemeJob& sj = GetParam().scheme;
    jobrig::Job job;
    job.scheme = sj.id;
    job.fpga_kind = GetParam().fpga;
    job.settings = TableSettings(sj.parts);
    job.settings.insert(job.settings.end(), sj.extra.begin(), sj.extra.end());
    job.factory_bad = kBad;
    job.blocks = {{0, kImageBlocks - 1}};
    job.pattern_blocks = kImageBlocks;
    job.shape_image = [](std::vector<uint8_t>& img) {
        std::fill_n(img.begin() + jobrig::kBlockBytes + 3 * jobrig::kPageBytes, jobrig::kPageBytes, 0xFF);
    };
    EXPECT_EQ(jobrig::RunJob(job, [&sj](const JobRun& run, Checks& c) {
        bool all = true;
        for (int d = 0; d < 4; ++d) {
            const std::string at = "DUT " + std::to_string(d);
            uint32_t short_part = 0;
            if (ShortOfReserve(d, sj.parts, &short_part)) {
                all = false;
                c.eq(run.report.sockets[d].verdict, std::string("fail"), at);
                char line[96];
                std::snprintf(line, sizeof line, sj.reserve_text, static_cast<int>(short_part), 4 - d);
                c.expect(jobrig::LogHas(run.report, line), at + " reserve line");
                const auto reports = jobrig::ReportsFor(run.report, d);
                c.expect(!reports.empty() && reports[0].op == 6 && reports[0].mask == (1u << d), at + " report");
                continue;
            }
            c.eq(run.report.sockets[d].verdict, std::string("pass"), at);
            c.expect(jobrig::ReportsFor(run.report, d).empty(), at + " no report");
            std::vector<bool> holds(kImageBlocks, false);
            for (const Part& p : sj.parts) {
                const std::vector<uint32_t> good = GoodBlocks(d, p);
                for (uint32_t i = 0; i < p.length; ++i) {
                    const uint32_t logical = p.start + i;
                    jobrig::ExpectBlock(c, run, d, logical, good[i],
                                        [&sj, logical](uint32_t page) { return sj.left_out(logical, page); });
                    holds[good[i]] = true;
                }
            }
            // Gaps and reserves (bad blocks aside) were never programmed.
            for (uint32_t b = 0; b < kImageBlocks; ++b) {
                if (!holds[b] && !Bad(d, b)) c.expect(jobrig::BlockErased(run.devices.dut(d), b), at + " block " + std::to_string(b));
            }
        }
        c.eq(run.report.exit_status, all ? 0 : 1, "exit status");
    }), "");
}

const SchemeJob kMaster{26, kThree, {}, NothingLeftOut, "Not enough blocks in partition %d on SKT %d \n"};
const SchemeJob kGeneric{116, kThree, {}, NothingLeftOut, "Not enough blocks in partition %d on DUT%d \n"};
const SchemeJob kMlc{153, kThree, {}, BlankPage, "Not enough blocks in partition %d on DUT%d \n"};
const SchemeJob kHarmanV2{221, kFive, {"QMP Partition 5 validpagecnt=70"}, ValidPages,
                          "Not enough blocks in partition %d on DUT%d \n"};

INSTANTIATE_TEST_SUITE_P(Schemes, QmpJob,
                         ::testing::Values(Case{kMaster, "standard"}, Case{kMaster, "accelerated"},
                                           Case{kGeneric, "standard"}, Case{kGeneric, "accelerated"},
                                           Case{kMlc, "standard"}, Case{kMlc, "accelerated"},
                                           Case{kHarmanV2, "standard"}, Case{kHarmanV2, "accelerated"}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             return std::to_string(i.param.scheme.id) + "_" + i.param.fpga;
                         });

}  // namespace
