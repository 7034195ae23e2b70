// Samsung PocketMory through whole jobs on four sockets with different bad
// blocks in areas 2 to 7: each bank's VFL context page read back from every
// device, the replaced blocks holding their image data, blank pages erased.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/bbm/schemes/replacement/OwnTablesTestUtil.h"
#include "tests/support/JobRig.h"

namespace {

using jobrig::Checks;
using jobrig::JobRun;
using owntables::Cxt;
using Bytes = std::vector<uint8_t>;

struct Placed {
    int dut;
    uint32_t logical;
    uint32_t physical;
};

struct JobCase {
    const char* what;
    owntables::Layout layout;
    jobrig::BadSets bad;
    std::vector<host::BlockRange> blocks;
    std::vector<std::vector<Cxt>> contexts;  // per DUT, per bank
    std::vector<Placed> placed;              // image blocks on their replacements
    std::vector<Placed> erased;              // blank image blocks left erased there
};

std::vector<std::string> Lines(const owntables::Layout& l) {
    std::vector<std::string> out;
    const std::string text = owntables::Settings(l);
    size_t at = text.find('\n') + 1;  // the scheme line comes from the job
    while (at < text.size()) {
        const size_t nl = text.find('\n', at);
        out.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return out;
}

Cxt Listed(uint32_t bank, uint16_t nbad, std::vector<std::pair<uint32_t, uint16_t>> list,
           std::vector<std::pair<uint32_t, uint8_t>> bitmap) {
    Cxt c;
    c.bank = bank;
    c.nbad = c.half = nbad;
    c.list = std::move(list);
    c.bitmap = std::move(bitmap);
    return c;
}

Cxt Bank(uint32_t bank) {
    Cxt c;
    c.bank = bank;
    return c;
}

JobCase OneBank() {
    JobCase k{"one_bank", owntables::OneBank(), {{{12, 13, 27, 100}, {19, 21, 23, 25}, {1, 2}, {}}},
              {{0, 1}, {10, 17}, {18, 18}, {100, 100}}, {}, {}, {}};
    Cxt units;
    units.nbad = units.half = 4;
    units.units = {{1, 1, 1, 1}};
    k.contexts = {{Listed(0, 4, {{0, 12}, {1, 0xFFFF}, {2, 13}, {3, 100}}, {{0, 0xBF}, {1, 0xF7}})},
                  {units},
                  {Bank(0)},
                  {Bank(0)}};
    k.placed = {{0, 12, 26}, {0, 13, 28}, {0, 10, 10}, {2, 1, 3}, {1, 12, 12}};
    k.erased = {{0, 100, 29}};
    return k;
}

JobCase TwoBanks() {
    JobCase k{"two_banks", owntables::TwoBanks(), {{{11, 524, 812, 1023}, {12, 13}, {}, {14, 15, 27}}},
              {{0, 1}, {10, 17}, {18, 18}, {524, 524}, {530, 530}}, {}, {}, {}};
    k.contexts = {
        {Listed(0, 1, {{0, 11}}, {{0, 0xBF}}), Listed(1, 3, {{0, 12}, {1, 300}, {2, 511}}, {{0, 0xBF}, {4, 0xFB}, {7, 0xFE}})},
        {Listed(0, 2, {{0, 12}, {1, 13}}, {{0, 0xBF}}), Bank(1)},
        {Bank(0), Bank(1)},
        {Listed(0, 3, {{0, 14}, {1, 0xFFFF}, {2, 15}}, {{0, 0xBF}}), Bank(1)}};
    k.placed = {{0, 11, 26}, {1, 12, 26}, {1, 13, 27}, {3, 14, 26}, {3, 15, 28}, {2, 15, 15}};
    k.erased = {{0, 524, 538}};
    return k;
}

class PocketMoryJob : public ::testing::TestWithParam<JobCase> {};

TEST_P(PocketMoryJob, ContextPagesAndReplacementsOnEverySocket) {
    const JobCase& k = GetParam();
    jobrig::Job job;
    job.scheme = 111;
    job.settings = Lines(k.layout);
    job.factory_bad = k.bad;
    job.blocks = k.blocks;
    job.erase_blocks = std::vector<host::BlockRange>{{0, 47}, {512, 559}};
    EXPECT_EQ(jobrig::RunJob(job,
                             [&](const JobRun& run, Checks& c) {
                                 for (const host::OperationRecord& o : run.report.operations) {
                                     c.expect(!o.has_error && o.passed, o.name + ": " + jobrig::OpText(run.report, o.name));
                                 }
                                 c.eq(jobrig::MiscompareText(run.report), std::string("none"), "failure reports");
                                 for (int d = 0; d < 4; ++d) {
                                     for (size_t b = 0; b < k.contexts[d].size(); ++b) {
                                         const Bytes page = jobrig::ReadPage(run.devices.dut(d), 18 + 512 * uint32_t(b), 0);
                                         Bytes main(2048, 0x00);
                                         const Bytes cxt = k.contexts[d][b].Build();
                                         std::copy(cxt.begin(), cxt.end(), main.begin());
                                         const std::string at = "DUT " + std::to_string(d) + " bank " + std::to_string(b);
                                         c.eq(ref::ToHex(page.data(), 2048), ref::ToHex(main), at + " context");
                                         c.eq(ref::ToHex(page.data() + 2048, 64),
                                              ref::ToHex(owntables::PocketMorySpare(main.data(), true)), at + " spare");
                                     }
                                 }
                                 for (const Placed& p : k.placed) jobrig::ExpectBlock(c, run, p.dut, p.logical, p.physical);
                                 for (const Placed& p : k.erased) {
                                     for (uint32_t pg = 0; pg < jobrig::kPages; ++pg) {
                                         c.expect(jobrig::PageErased(run.devices.dut(p.dut), p.physical, pg),
                                                  "blank page " + std::to_string(pg) + " written");
                                     }
                                 }
                             }),
              "");
}

INSTANTIATE_TEST_SUITE_P(Layouts, PocketMoryJob, ::testing::Values(OneBank(), TwoBanks()),
                         [](const ::testing::TestParamInfo<JobCase>& i) { return std::string(i.param.what); });

}  // namespace
