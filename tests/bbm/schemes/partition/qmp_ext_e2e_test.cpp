// Whole jobs of the QMP extensions on four sockets with different factory
// bad blocks: every socket holds each partition's image blocks on the
// partition's good blocks, worked out here from the bad blocks (v2.1 behind
// its data offset, the XOR scheme through the target's address window).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/JobRig.h"

namespace {

using jobrig::Checks;
using jobrig::JobRun;

struct Part {
    uint32_t start, end, length;
};

constexpr uint32_t kImageBlocks = 20;
const std::vector<Part> kTwo = {{0, 9, 6}, {10, 19, 6}};

struct SchemeJob {
    uint32_t id;
    std::vector<std::string> settings;
    jobrig::BadSets bad;
    uint32_t off;                                 // image blocks before the data
    std::function<uint32_t(uint32_t)> physical;  // of a walk position
    // The bad blocks marked in main byte 0 (page 1 on DUT 3, page 0 on the
    // others) instead of the factory marks, for the page-check scan.
    bool main_marks = false;
};

std::vector<std::string> V21Settings(uint32_t off) {
    std::vector<std::string> s = {"QMP Max Partitions=2",
                                  "QMP Data Offset=" + std::to_string(off * jobrig::kBlockBytes)};
    for (uint32_t j = 0; j < kTwo.size(); ++j) {
        const std::string b = "QMP Partition " + std::to_string(j) + " ";
        s.push_back(b + "Start=" + std::to_string(kTwo[j].start));
        s.push_back(b + "End=" + std::to_string(kTwo[j].end));
        s.push_back(b + "Length=" + std::to_string(kTwo[j].length));
    }
    return s;
}

std::vector<std::string> QmpSettings() {
    std::vector<std::string> s;
    for (uint32_t n = 1; n <= 16; ++n) {
        const Part p = n <= kTwo.size() ? kTwo[n - 1] : Part{0xFFFFFFFFu, 0xFFFFFFFFu, 0};
        const std::string b = "QMP Partition " + std::to_string(n) + " ";
        s.push_back(b + "Start=" + std::to_string(p.start));
        s.push_back(b + "End=" + std::to_string(p.end));
        s.push_back(b + "Length=" + std::to_string(p.length));
    }
    return s;
}

// The target's window on a 128 MiB device: 4 MiB groups of 32 blocks in
// reverse order.
uint32_t WindowBlock(uint32_t target) { return (31 - target / 32) * 32 + target % 32; }

uint32_t Same(uint32_t b) { return b; }

struct Case {
    SchemeJob scheme;
    const char* fpga;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.scheme.id << " " << c.fpga; }

class QmpExtJob : public ::testing::TestWithParam<Case> {};

TEST_P(QmpExtJob, DevicesHoldTheImageOnEachPartitionsGoodBlocks) {
    const SchemeJob& sj = GetParam().scheme;
    jobrig::Job job;
    job.scheme = sj.id;
    job.fpga_kind = GetParam().fpga;
    job.settings = sj.settings;
    if (sj.main_marks) {
        job.settings.push_back("bad block detection=1");
        // The format keeps the mark bytes of the checked pages erased, so the
        // power-down scan finds the same bad blocks.
        job.shape_image = [](std::vector<uint8_t>& img) {
            for (uint32_t b = 0; b < kImageBlocks; ++b) {
                img[b * jobrig::kBlockBytes] = 0xFF;
                img[b * jobrig::kBlockBytes + jobrig::kPageBytes] = 0xFF;
            }
        };
        job.devices = [&sj](nand::NandArray& devs) {
            std::vector<uint8_t> page(jobrig::kPageBytes, 0xFF);
            page[0] = 0x00;
            for (int d = 0; d < 4; ++d)
                for (uint32_t b : sj.bad[d]) devs.dut(d).write_page_raw(b, d == 3 ? 1 : 0, page.data());
        };
    } else {
        job.factory_bad = sj.bad;
    }
    job.blocks = {{0, kImageBlocks - 1}};
    job.pattern_blocks = kImageBlocks;
    EXPECT_EQ(jobrig::RunJob(job, [&sj](const JobRun& run, Checks& c) {
        for (int d = 0; d < 4; ++d) {
            const std::string at = "DUT " + std::to_string(d);
            c.eq(run.report.sockets[d].verdict, std::string("pass"), at);
            c.expect(jobrig::ReportsFor(run.report, d).empty(), at + " no report");
            for (uint32_t b : sj.bad[d]) c.expect(jobrig::Untouched(run.devices.dut(d), b), at + " bad block " + std::to_string(b));
            const auto bad = [&](uint32_t pos) {
                const auto& list = sj.bad[d];
                return std::find(list.begin(), list.end(), sj.physical(pos)) != list.end();
            };
            for (const Part& p : kTwo) {
                std::vector<uint32_t> good;
                for (uint32_t pos = p.start; pos <= p.end; ++pos)
                    if (!bad(pos)) good.push_back(pos);
                for (uint32_t i = 0; i < p.length; ++i) {
                    const uint32_t image_block = p.start + sj.off + i;
                    jobrig::ExpectBlock(c, run, d, image_block, sj.physical(good[i]));
                }
                // The reserve's good blocks hold nothing.
                for (uint32_t i = p.length; i < good.size(); ++i) {
                    c.expect(jobrig::BlockErased(run.devices.dut(d), sj.physical(good[i])),
                             at + " reserve block " + std::to_string(sj.physical(good[i])));
                }
            }
        }
        if (sj.main_marks) c.expect(jobrig::LogHas(run.report, "Skt1 bad blocks= < 1> 5,"), "DUT 3 lists block 5");
        c.eq(run.report.exit_status, 0, "exit status");
    }), "");
}

const SchemeJob kV21{115, V21Settings(2), {{{2}, {11, 300}, {1, 14}, {3, 4, 12}}}, 2, Same};
const SchemeJob kXor{86, QmpSettings(), {{{993}, {1002, 5}, {992, 1005}, {994, 995, 1000}}}, 0, WindowBlock};

const SchemeJob kMainMarks{219, QmpSettings(), {{{12}, {}, {1, 14}, {5}}}, 0, Same, true};

INSTANTIATE_TEST_SUITE_P(Schemes, QmpExtJob,
                         ::testing::Values(Case{kV21, "standard"}, Case{kV21, "accelerated"}, Case{kXor, "standard"},
                                           Case{kXor, "accelerated"}, Case{kMainMarks, "standard"},
                                           Case{kMainMarks, "accelerated"}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             return std::to_string(i.param.scheme.id) + "_" + i.param.fpga;
                         });

}  // namespace

namespace {

// The SmartMedia code of 256 bytes, bit by bit: out0..out2 in order.
std::array<uint8_t, 3> SmartMedia(const uint8_t* d) {
    int x[8] = {}, y[8] = {}, cp[6] = {};
    const int cols[6][4] = {{0, 2, 4, 6}, {1, 3, 5, 7}, {0, 1, 4, 5}, {2, 3, 6, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}};
    for (int i = 0; i < 256; ++i) {
        int parity = 0;
        for (int b = 0; b < 8; ++b) parity ^= (d[i] >> b) & 1;
        for (int k = 0; k < 8; ++k) ((i >> k) & 1 ? x[k] : y[k]) ^= parity;
        for (int c = 0; c < 6; ++c)
            for (int b : cols[c]) cp[c] ^= (d[i] >> b) & 1;
    }
    uint8_t o0 = 0, o1 = 0, o2 = 3;
    for (int k = 7; k >= 4; --k) o0 = static_cast<uint8_t>((o0 << 2) | (!x[k] << 1) | !y[k]);
    for (int k = 3; k >= 0; --k) o1 = static_cast<uint8_t>((o1 << 2) | (!x[k] << 1) | !y[k]);
    for (int c = 0; c < 6; ++c) o2 = static_cast<uint8_t>(o2 | (!cp[c] << (2 + c)));
    return {o0, o1, o2};
}

TEST(QmpExtCodes, SmartMediaOracleWorkedValues) {
    std::vector<uint8_t> d(256, 0x00);
    EXPECT_EQ(SmartMedia(d.data()), (std::array<uint8_t, 3>{0xFF, 0xFF, 0xFF}));
    d[0] = 0x01;
    EXPECT_EQ(SmartMedia(d.data()), (std::array<uint8_t, 3>{0xAA, 0xAA, 0xAB}));
    d[0] = 0x00;
    d[255] = 0x80;
    EXPECT_EQ(SmartMedia(d.data()), (std::array<uint8_t, 3>{0x55, 0x55, 0x57}));
}

struct TableJob {
    const char* fpga;
    bool check_marks;  // "Check BB Marker In DataFile": the power-down scan runs
};

class BlockTableJob : public ::testing::TestWithParam<TableJob> {};

// Logical block 0's page 0 on every socket: the image's main area with the
// socket's table at bytes 8..39 and the codes in the spare. Program and
// verify pass; the default scan at power-down (with "Check BB Marker In
// DataFile" on) reads a code byte other than 0xFF at spare byte 0 as a mark
// and fails that socket, as the target's layout has it.
TEST_P(BlockTableJob, EachSocketHoldsItsOwnBlockZeroPage) {
    const jobrig::BadSets bad = {{{2}, {11, 300}, {1, 14}, {3, 4, 12}}};
    jobrig::Job job;
    job.scheme = 261;
    job.fpga_kind = GetParam().fpga;
    job.settings = QmpSettings();
    job.settings.push_back(std::string("Check BB Marker In DataFile=") + (GetParam().check_marks ? "1" : "0"));
    job.factory_bad = bad;
    job.blocks = {{0, kImageBlocks - 1}};
    job.pattern_blocks = kImageBlocks;
    job.expect_clean = !GetParam().check_marks;
    const bool check = GetParam().check_marks;
    EXPECT_EQ(jobrig::RunJob(job, [&bad, check](const JobRun& run, Checks& c) {
        c.eq(jobrig::OpText(run.report, "program"), std::string("pass"), "program");
        c.eq(jobrig::OpText(run.report, "verify"), std::string("pass"), "verify");
        bool all = true;
        for (int d = 0; d < 4; ++d) {
            const std::string at = "DUT " + std::to_string(d);
            const auto is_bad = [&](uint32_t b) { return std::find(bad[d].begin(), bad[d].end(), b) != bad[d].end(); };
            // The walk's block of every position of a partition, reserve
            // positions included; none outside the partitions.
            std::vector<uint32_t> phys(64, 0xFFFFFFFFu);
            for (const Part& p : kTwo) {
                uint32_t b = p.start;
                for (uint32_t l = p.start; l <= p.end; ++l, ++b) {
                    while (is_bad(b)) ++b;
                    phys[l] = b;
                }
                std::vector<uint32_t> good;
                for (uint32_t l = p.start; l < p.start + p.length; ++l) good.push_back(phys[l]);
                for (uint32_t i = 0; i < p.length; ++i) {
                    if (p.start + i == 0) continue;
                    jobrig::ExpectBlock(c, run, d, p.start + i, good[i]);
                }
            }
            std::vector<uint8_t> want(run.image.begin(), run.image.begin() + jobrig::kPageBytes);
            for (uint32_t i = 0; i < 32; ++i) want[8 + i] = static_cast<uint8_t>(phys[i + 1] & 0xFF);
            std::fill(want.begin() + 2048, want.end(), 0xFF);
            for (uint32_t ch = 0; ch < 8; ++ch) {
                const auto code = SmartMedia(want.data() + 256 * ch);
                want[2048 + 4 * ch] = code[1];
                want[2048 + 4 * ch + 1] = code[0];
                want[2048 + 4 * ch + 2] = code[2];
            }
            const auto page0 = jobrig::ReadPage(run.devices.dut(d), phys[0], 0);
            c.expect(page0 == want, at + " block-0 page");
            const bool marked = check && page0[2048] != 0xFF;
            all = all && !marked;
            c.eq(run.report.sockets[d].verdict, std::string(marked ? "fail" : "pass"), at);
            for (uint32_t pg = 1; pg < jobrig::kPages; ++pg) {
                const auto got = jobrig::ReadPage(run.devices.dut(d), phys[0], pg);
                c.expect(std::equal(got.begin(), got.end(), run.image.begin() + pg * jobrig::kPageBytes),
                         at + " block 0 page " + std::to_string(pg));
            }
        }
        if (!all) c.expect(jobrig::LogHas(run.report, "Inconsistent Bad Block Info: Block 0 was 0x0"), "block 0 line");
        c.eq(run.report.exit_status, all ? 0 : 1, "exit status");
    }), "");
}

INSTANTIATE_TEST_SUITE_P(Jobs, BlockTableJob,
                         ::testing::Values(TableJob{"standard", false}, TableJob{"accelerated", false},
                                           TableJob{"standard", true}),
                         [](const ::testing::TestParamInfo<TableJob>& i) {
                             return std::string(i.param.fpga) + (i.param.check_marks ? "_check_marks" : "");
                         });

}  // namespace
