// "MTK File Trans format" through whole jobs on four simulated sockets with
// different factory bad blocks: the generated pages of each socket on the
// blocks the format places them, FS blocks where the placement table puts
// them, and a socket the FS area cannot serve left untouched.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/bbm/schemes/mtk_icera/MtkTestUtil.h"
#include "tests/support/JobRig.h"

namespace {

using jobrig::Checks;
using jobrig::JobRun;
using mtktest::Bytes;
using mtktest::PutLe;

// Two code partitions (the second with a map), one region with 4 FS blocks.
const std::vector<mtktest::Part> kParts = {{0, 4, 1, 0}, {4, 8, 1, 1}, {16, 256, 0, 4}};
const mtktest::Fs kFs{16, 1, 4};

std::vector<std::string> SettingLines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t nl = text.find('\n', at);
        const std::string line = text.substr(at, nl - at);
        if (line.rfind("Bad block handling type", 0) != 0) out.push_back(line);
        at = nl + 1;
    }
    return out;
}

// The placement table 0, 1, 2 ... behind the pattern block.
jobrig::Job MtkJob(const jobrig::BadSets& bad, std::vector<mtktest::Part> parts = kParts, const mtktest::Fs& fs = kFs) {
    jobrig::Job job;
    job.scheme = 99;
    job.settings = SettingLines(mtktest::Settings(parts));
    job.factory_bad = bad;
    job.blocks = {{0, 5}, {16, 20}};
    const uint32_t table_block = fs.start + fs.logical + fs.regions;
    job.pattern_blocks = table_block + 1;
    job.shape_image = [table_block, fs](std::vector<uint8_t>& img) {
        for (uint32_t i = 0; i < fs.logical; ++i) PutLe(img, uint64_t{table_block} * jobrig::kBlockBytes + 4 * i, i, 4);
    };
    return job;
}

std::string Dut(int d) { return "DUT " + std::to_string(d); }

TEST(MtkFileTransJob, EachSocketGetsItsOwnPagesAndPlacement) {
    const jobrig::BadSets bad = {{{2}, {17}, {16}, {}}};
    const std::string failures = jobrig::RunJob(MtkJob(bad), [&](const JobRun& run, Checks& c) {
        c.eq(jobrig::MiscompareText(run.report), std::string("none"), "failure reports");
        for (const auto& o : run.report.operations) c.eq(jobrig::OpText(run.report, o.name), std::string("pass"), o.name);
        for (int d = 0; d < 4; ++d) {
            const std::set<uint32_t> listed(bad[d].begin(), bad[d].end());
            const auto m = mtktest::Expected(bbmtest::ThisDevice(), kFs, listed, {0, 1, 2, 3});
            const nand::Device& dev = run.devices.dut(d);
            // Block 0 page 0: the boot block table, logical 1 .. 3.
            Bytes boot = jobrig::ImagePage(run.image, 0, 0);
            for (int g = 0; g < 8; ++g)
                for (uint32_t k = 1; k <= 6; ++k) PutLe(boot, 64 * g + 50 + 2 * (k - 1), k < 4 ? m.at(k) : 0, 2);
            mtktest::LargeSpare(boot, false, 0);
            c.expect(jobrig::PageHolds(dev, 0, 0, boot), Dut(d) + " boot block table");
            for (uint32_t lb : {1u, 2u, 3u, 5u}) jobrig::ExpectBlock(c, run, d, lb, m.at(lb));
            // Partition 2's start block: map page 0, the ENFB page last.
            Bytes map = jobrig::ImagePage(run.image, 4, 0);
            for (uint32_t e = 0; e < 8; ++e) PutLe(map, 4 * e, m.at(5 + e), 4);
            mtktest::LargeSpare(map, false, 0);
            c.expect(jobrig::PageHolds(dev, m.at(4), 0, map), Dut(d) + " map page");
            Bytes enfb = jobrig::ImagePage(run.image, 4, 63);
            for (int q = 0; q < 10; ++q) PutLe(enfb, 16 * q + 8, q == 0 ? m.at(4) : 0, 4);
            std::copy_n("ENFB", 4, enfb.begin() + 12);
            PutLe(enfb, 160, 1, 2);
            mtktest::LargeSpare(enfb, false, 0);
            c.expect(jobrig::PageHolds(dev, m.at(4), 63, enfb), Dut(d) + " ENFB page");
            c.expect(jobrig::PageHolds(dev, m.at(4), 1, jobrig::ImagePage(run.image, 4, 1)), Dut(d) + " block 4 page 1");
            // The FS blocks and the pattern block of the region.
            for (uint32_t lb = 16; lb < 20; ++lb) jobrig::ExpectBlock(c, run, d, lb, m.at(lb));
            const uint32_t v = 12 + static_cast<uint32_t>(bad[d].size() == 1 && bad[d][0] >= 16 ? 1 : 0);
            Bytes pattern = jobrig::ImagePage(run.image, 20, 0);
            PutLe(pattern, 64, v, 4);
            PutLe(pattern, 320, v, 4);
            mtktest::LargeSpare(pattern, true, v);
            c.expect(jobrig::PageHolds(dev, m.at(20), 0, pattern), Dut(d) + " pattern page");
            for (uint32_t b : bad[d]) c.expect(jobrig::Untouched(dev, b), Dut(d) + " bad block touched");
            c.expect(jobrig::Untouched(dev, 300), Dut(d) + " a deselected block was written");
        }
    });
    EXPECT_EQ(failures, "");
}

TEST(MtkFileTransJob, ASocketWithTooManyFsBadBlocksIsLeftOut) {
    // 244 - 240 = 4 bad blocks allowed: DUT 2 has one more in the region.
    const jobrig::BadSets bad = {{{}, {3}, {30, 40, 50, 60, 271}, {}}};
    jobrig::Job job = MtkJob(bad, {{0, 4, 1, 0}, {4, 8, 1, 1}, {16, 256, 0, 240}}, {16, 1, 240});
    job.expect_clean = false;
    const std::string failures = jobrig::RunJob(job, [&](const JobRun& run, Checks& c) {
        c.expect(jobrig::LogHas(run.report, "Found too many bad blocks in FS area: 5, on DUT2, max allowed is 4 \n"),
                 "event-log line");
        const auto reports = jobrig::ReportsFor(run.report, 2);
        c.expect(!reports.empty() && reports[0].op == 6, "report of DUT 2");
        for (uint32_t b = 0; b < 300; ++b) c.expect(jobrig::Untouched(run.devices.dut(2), b), "DUT 2 block written");
        jobrig::ExpectBlock(c, run, 0, 16, 17);
        jobrig::ExpectBlock(c, run, 1, 3, 4);
    });
    EXPECT_EQ(failures, "");
}

}  // namespace
