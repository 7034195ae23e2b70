// The MLC page rules on the device: fixed pages of logical block 0 neither
// programmed nor verified; blank pages left out of programming only.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/JobRig.h"

namespace {

using jobrig::Checks;
using jobrig::JobRun;

// Different factory bad blocks on every socket, none in block 0 (the base
// checks fail a socket whose block 0 is bad).
const jobrig::BadSets kBad = {{{2}, {1, 4}, {}, {3, 5, 6}}};

struct FixedCase {
    uint32_t id;
    std::vector<uint32_t> left_out;  // pages of logical block 0 that exist on a 64-page block
    const char* fpga;
};

void PrintTo(const FixedCase& c, std::ostream* os) { *os << "id " << c.id << " " << c.fpga; }

class MlcFixedPages : public ::testing::TestWithParam<FixedCase> {};

// Logical blocks 0-5 programmed and verified through the skip layout. After
// the program a left-out page of DUT 2 gets data the image does not hold:
// the verify passes all the same, so the page is not compared.
TEST_P(MlcFixedPages, LeftOutPagesStayErasedAndAreNotVerified) {
    const FixedCase& tc = GetParam();
    jobrig::Job job;
    job.scheme = tc.id;
    job.fpga_kind = tc.fpga;
    job.factory_bad = kBad;
    job.blocks = {{0, 5}};
    job.erase_blocks = std::vector<host::BlockRange>{{0, 9}};
    const uint32_t junk_page = tc.left_out.front();
    std::string erased_after_program;
    job.after_op = [&](const host::OperationRecord& rec, host::ReplacementHost&, nand::NandArray& devs) {
        if (rec.name != "program") return;
        for (int d = 0; d < 4; ++d) {
            const uint32_t phys0 = jobrig::KthGood(kBad[d], 0);
            for (uint32_t p : tc.left_out)
                if (!jobrig::PageErased(devs.dut(d), phys0, p))
                    erased_after_program += "DUT " + std::to_string(d) + " page " + std::to_string(p) + "; ";
        }
        std::vector<uint8_t> junk(jobrig::kPageBytes, 0x5A);
        devs.dut(2).write_page_raw(0, junk_page, junk.data());
    };
    const std::string failures = jobrig::RunJob(job, [&](const JobRun& run, Checks& c) {
        c.eq(jobrig::OpText(run.report, "program"), std::string("pass"), "program");
        c.eq(jobrig::OpText(run.report, "verify"), std::string("pass"), "verify");
        c.eq(jobrig::MiscompareText(run.report), std::string("none"), "failure reports");
        c.eq(erased_after_program, std::string(), "left-out pages programmed");
        for (int d = 0; d < 4; ++d) {
            c.eq(run.report.sockets[d].verdict, std::string("pass"), "DUT " + std::to_string(d));
            for (uint32_t k = 0; k < 6; ++k) {
                const uint32_t phys = jobrig::KthGood(kBad[d], k);
                if (k == 0 && d == 2) continue;  // holds the junk page
                // The rule goes by the logical block: logical 1 on DUT 1 sits on
                // physical 2 and is programmed whole.
                jobrig::ExpectBlock(c, run, d, k, phys, [&](uint32_t p) {
                    return k == 0 && std::find(tc.left_out.begin(), tc.left_out.end(), p) != tc.left_out.end();
                });
            }
            for (uint32_t b : kBad[d])
                c.expect(jobrig::Untouched(run.devices.dut(d), b),
                         "bad block " + std::to_string(b) + " erased or programmed on DUT " + std::to_string(d));
        }
    });
    EXPECT_EQ(failures, "");
}

INSTANTIATE_TEST_SUITE_P(Schemes, MlcFixedPages,
                         ::testing::Values(FixedCase{98, {2, 3, 4, 5}, "standard"},
                                           FixedCase{98, {2, 3, 4, 5}, "accelerated"},
                                           FixedCase{138, {4, 5, 6, 7, 8, 9}, "standard"},
                                           FixedCase{138, {4, 5, 6, 7, 8, 9}, "accelerated"},
                                           FixedCase{176, {4, 5, 6, 7, 8, 9}, "accelerated"},
                                           FixedCase{186, {4, 5, 6, 7, 8, 9}, "standard"}));

// MLC3: blank image pages (every byte of main and spare 0xFF) are left out
// of the program; a page with one other byte anywhere is programmed whole.
class Mlc3BlankPages : public ::testing::TestWithParam<const char*> {
protected:
    static constexpr uint32_t kPatternBlocks = 3;  // logical 3 and 4 are the host's 0xFF padding
    static void Shape(std::vector<uint8_t>& img) {
        auto page = [&](uint32_t b, uint32_t p) { return img.begin() + (b * 64 + p) * jobrig::kPageBytes; };
        for (uint32_t p : {10u, 11u, 12u, 13u, 63u}) std::fill(page(1, p), page(1, p) + jobrig::kPageBytes, 0xFF);
        std::fill(page(0, 0), page(0, 0) + jobrig::kPageBytes, 0xFF);
        *(page(1, 12) + jobrig::kMainBytes + 40) = 0x7F;  // one spare byte
        *(page(1, 13) + jobrig::kMainBytes - 1) = 0xFE;   // the last main byte
    }
    static bool Blank(const std::vector<uint8_t>& img, uint32_t b, uint32_t p) {
        const auto pg = jobrig::ImagePage(img, b, p);
        return std::all_of(pg.begin(), pg.end(), [](uint8_t v) { return v == 0xFF; });
    }
};

TEST_P(Mlc3BlankPages, BlankPagesAreNotProgrammedButAreVerified) {
    jobrig::Job job;
    job.scheme = 139;
    job.fpga_kind = GetParam();
    job.factory_bad = kBad;
    job.pattern_blocks = kPatternBlocks;
    job.shape_image = Shape;
    job.blocks = {{0, 4}};
    job.erase_blocks = std::vector<host::BlockRange>{{0, 9}};
    std::string programmed_blank;
    // After the program, a blank page of DUT 1 (logical 1, page 11) gets data:
    // the verify compares it with the image's 0xFF and fails that socket only.
    const uint32_t dut1_block1 = jobrig::KthGood(kBad[1], 1);
    job.after_op = [&](const host::OperationRecord& rec, host::ReplacementHost&, nand::NandArray& devs) {
        if (rec.name != "program") return;
        std::vector<uint8_t> shaped = jobrig::PatternImage(kPatternBlocks);
        Shape(shaped);
        for (int d = 0; d < 4; ++d)
            for (uint32_t k = 0; k < 5; ++k)
                for (uint32_t p = 0; p < jobrig::kPages; ++p)
                    if (Blank(shaped, k, p) && devs.dut(d).program_count(jobrig::KthGood(kBad[d], k), p) != 0)
                        programmed_blank += "DUT " + std::to_string(d) + " logical " + std::to_string(k) +
                                            " page " + std::to_string(p) + "; ";
        std::vector<uint8_t> junk(jobrig::kPageBytes, 0xFF);
        junk[100] = 0x00;
        devs.dut(1).write_page_raw(dut1_block1, 11, junk.data());
    };
    const std::string failures = jobrig::RunJob(job, [&](const JobRun& run, Checks& c) {
        c.eq(jobrig::OpText(run.report, "program"), std::string("pass"), "program");
        c.eq(programmed_blank, std::string(), "blank pages programmed");
        // Only DUT 1 failed, by the verify, at logical 1 page 11.
        const auto reports = jobrig::ReportsFor(run.report, 1);
        c.expect(!reports.empty() && reports.front().op == 5, "DUT 1 verify report: " + jobrig::MiscompareText(run.report));
        for (const auto& m : run.report.miscompares) c.eq(m.mask, uint8_t{0x2}, "report mask");
        // At logical block 1, page 11.
        if (!reports.empty()) c.eq(reports.front().address, (1u << 12) | 11u, "verify report address");
        c.eq(run.report.sockets[1].verdict, std::string("fail"), "DUT 1");
        for (int d : {0, 2, 3}) {
            c.eq(run.report.sockets[d].verdict, std::string("pass"), "DUT " + std::to_string(d));
            for (uint32_t k = 0; k < 5; ++k)
                jobrig::ExpectBlock(c, run, d, k, jobrig::KthGood(kBad[d], k),
                                 [&](uint32_t p) { return Blank(run.image, k, p); });
        }
        // One debug line per page left out, none for the pages with one byte set.
        c.expect(run.debug.find("Page Skip on Blk = 1, Page = 10\n") != std::string::npos, "debug line 1/10");
        c.expect(run.debug.find("Page Skip on Blk = 0, Page = 0\n") != std::string::npos, "debug line 0/0");
        c.expect(run.debug.find("Page Skip on Blk = 1, Page = 12\n") == std::string::npos, "debug line 1/12");
        c.expect(run.debug.find("Page Skip on Blk = 1, Page = 13\n") == std::string::npos, "debug line 1/13");
    });
    EXPECT_EQ(failures, "");
}

INSTANTIATE_TEST_SUITE_P(Paths, Mlc3BlankPages, ::testing::Values("standard", "accelerated"));

// Reading is never affected by the page rules: a read job stores every page
// of the first read socket's blocks, the fixed and the blank pages included.
class MlcRead : public ::testing::TestWithParam<uint32_t> {};

TEST_P(MlcRead, ReadJobStoresEveryPage) {
    jobrig::Job job;
    job.scheme = GetParam();
    job.factory_bad = kBad;
    job.ops = {"initialize", "powerup", "read", "powerdown"};
    job.blocks = {{0, 2}};
    // Device data written before the job: DUT 0's first three good blocks
    // hold the pattern, with a blank page 3 in logical 0.
    const std::vector<uint8_t> dev_img = [] {
        std::vector<uint8_t> v = jobrig::PatternImage(3);
        std::fill(v.begin() + 3 * jobrig::kPageBytes, v.begin() + 4 * jobrig::kPageBytes, 0xFF);
        return v;
    }();
    job.devices = [&](nand::NandArray& devs) {
        for (uint32_t k = 0; k < 3; ++k)
            for (uint32_t p = 0; p < jobrig::kPages; ++p)
                devs.dut(0).write_page_raw(jobrig::KthGood(kBad[0], k), p, jobrig::ImagePage(dev_img, k, p).data());
    };
    const std::string failures = jobrig::RunJob(job, [&](const JobRun& run, Checks& c) {
        c.eq(jobrig::OpText(run.report, "read"), std::string("pass"), "read");
        const uint8_t* out = run.host.image().read_out_bytes();
        uint32_t wrong = 0;
        for (uint32_t k = 0; k < 3; ++k)
            for (uint32_t p = 0; p < jobrig::kPages; ++p) {
                const auto want = jobrig::ImagePage(dev_img, k, p);
                if (!std::equal(want.begin(), want.end(), out + (k * 64 + p) * jobrig::kPageBytes)) ++wrong;
            }
        c.eq(wrong, 0u, "pages of the read-out that differ from the device");
    });
    EXPECT_EQ(failures, "");
}

INSTANTIATE_TEST_SUITE_P(Schemes, MlcRead, ::testing::Values(98u, 138u, 139u));

}  // namespace
