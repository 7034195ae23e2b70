// Samsung Windows CE style through whole jobs on four simulated sockets,
// with image windows of one block and of sixteen: the image one page late
// (its first page in the table block), the tables per socket, and block 1023
// bad with the image mark check on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/include/ByteOrder.h"
#include "tests/support/JobRig.h"

namespace {

using Bytes = std::vector<uint8_t>;
using jobrig::Checks;
using jobrig::JobRun;
using jobrig::kPages;

constexpr uint32_t kTableLogical = 1003;
constexpr uint32_t kBlocks = 16;

struct Socket {
    uint32_t table_block;
    uint16_t count;
    std::vector<std::pair<uint32_t, uint32_t>> replaced;
};

// DUT 0 none, DUT 1 5 and 9, DUT 2 the top block, DUT 3 the first candidate.
const jobrig::BadSets kBad = {{{}, {5, 9}, {1023}, {1022}}};
const Socket kSockets[4] = {{1023, 0, {}},
                            {1023, 2, {{5, 1022}, {9, 1021}}},
                            {1022, 2, {{1023, 1021}}},
                            {1023, 2, {{1022, 1021}}}};

// Table page 0 (device page 1 of the table block): the count, then one
// 16-bit unit per block, LE; block 1023's unit on spare bytes 0-1.
Bytes TablePage(const Socket& s) {
    Bytes t(jobrig::kPageBytes, 0xFF);
    store_le16(t.data(), s.count);
    for (const auto& r : s.replaced) store_le16(t.data() + 2 + 2 * r.first, static_cast<uint16_t>(r.second));
    return t;
}

uint32_t Phys(const Socket& s, uint32_t logical) {
    for (const auto& r : s.replaced) {
        if (r.first == logical) return r.second;
    }
    return logical;
}

class WinceJob : public ::testing::TestWithParam<uint32_t> {};

TEST_P(WinceJob, ImageOnePageLateAndTablesPerSocket) {
    jobrig::Job job;
    job.scheme = 16;
    job.factory_bad = kBad;
    job.settings = {"Check BB Marker In DataFile=1"};
    job.pattern_blocks = kBlocks;
    job.blocks = {{0, kBlocks - 1}, {kTableLogical, kTableLogical}};
    const uint32_t window = GetParam();
    job.configure = [window](host::HostConfig& cfg) { cfg.window_blocks = window; };
    EXPECT_EQ(jobrig::RunJob(job,
                             [](const JobRun& run, Checks& c) {
                                 c.eq(jobrig::OpText(run.report, "program"), std::string("pass"), "program");
                                 c.eq(jobrig::OpText(run.report, "verify"), std::string("pass"), "verify");
                                 for (int d = 0; d < 4; ++d) {
                                     const Socket& s = kSockets[d];
                                     const nand::Device& dev = run.devices.dut(d);
                                     const std::string dut = "DUT " + std::to_string(d);
                                     c.expect(jobrig::PageHolds(dev, s.table_block, 0, jobrig::ImagePage(run.image, 0, 0)),
                                              dut + ": table block page 0 holds image page 0");
                                     c.expect(jobrig::ReadPage(dev, s.table_block, 1) == TablePage(s), dut + ": table");
                                     c.expect(jobrig::ReadPage(dev, s.table_block, 2) == Bytes(jobrig::kPageBytes, 0xFF),
                                              dut + ": table page 1 blank");
                                     // Device page p of logical b holds image page p + 1, the last
                                     // page the next block's first (0xFF past the image bytes).
                                     for (uint32_t b = 0; b < kBlocks; ++b) {
                                         uint32_t wrong = 0;
                                         for (uint32_t p = 0; p < kPages; ++p) {
                                             const Bytes want = p + 1 < kPages ? jobrig::ImagePage(run.image, b, p + 1)
                                                                               : jobrig::ImagePage(run.image, b + 1, 0);
                                             if (jobrig::ReadPage(dev, Phys(s, b), p) != want) ++wrong;
                                         }
                                         c.eq(wrong, 0u, dut + ": pages of logical " + std::to_string(b));
                                     }
                                 }
                                 // No program or verify report; the top block's unit on DUT 2
                                 // (1021 = FD 03 at spare bytes 0-1 of page 1) is the scheme's
                                 // own page, passed by the image mark check, but the power-down
                                 // scan reads the table block as bad.
                                 for (const auto& m : run.report.miscompares) {
                                     c.expect(m.operation == "powerdown" && m.mask == 0x4,
                                              "report in " + m.operation + " for mask " + std::to_string(m.mask));
                                 }
                                 c.expect(jobrig::LogHas(run.report, "Inconsistent Bad Block Info: Block 1022"),
                                          "power-down scan");
                             }),
              "");
}

INSTANTIATE_TEST_SUITE_P(Wince, WinceJob, ::testing::Values(1u, 16u),
                         [](const auto& i) { return "Window" + std::to_string(i.param); });

}  // namespace
