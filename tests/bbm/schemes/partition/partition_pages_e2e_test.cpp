// Whole jobs of the page-addressed and fixed partition schemes on four
// sockets with different factory bad blocks: each socket holds the image's
// blocks where a placement worked out here from the bad blocks puts them,
// every other good block stays erased, and a socket the placement cannot
// serve fails alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/JobRig.h"

namespace {

using jobrig::Checks;
using jobrig::JobRun;

constexpr uint32_t kImageBlocks = 24;

// What one socket should end up with: image block -> physical block, and
// the failure line when the socket fails.
struct Placement {
    std::map<uint32_t, uint32_t> blocks;
    std::string fail_line;
};

struct SchemeJob {
    const char* name;
    uint32_t id;
    std::vector<std::string> settings;
    jobrig::BadSets bad;
    std::function<Placement(const std::vector<uint32_t>& bad)> place;
};

bool IsBad(const std::vector<uint32_t>& bad, uint32_t b) { return std::find(bad.begin(), bad.end(), b) != bad.end(); }

// ---- SMP: partitions in blocks, written as page settings ----

struct Part {
    uint32_t start, end, length;
};

std::vector<std::string> SmpSettings(const std::vector<Part>& parts) {
    std::vector<std::string> s = {"SMP Partition Number=" + std::to_string(parts.size())};
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string p = "SMP Partition " + std::to_string(i + 1) + " ";
        s.push_back(p + "Start=" + std::to_string(parts[i].start * jobrig::kPages));
        s.push_back(p + "End=" + std::to_string(parts[i].end * jobrig::kPages + 5));
        s.push_back(p + "Length=" + std::to_string((parts[i].length - 1) * jobrig::kPages + 1));
    }
    return s;
}

// Each partition's data on its good blocks from its start; inside
// [pair_first, pair_last] logical pairs take pairs of good blocks.
Placement SmpPlace(const std::vector<Part>& parts, const std::vector<uint32_t>& bad, uint32_t pair_first,
                   uint32_t pair_last) {
    Placement out;
    for (uint32_t j = 0; j < parts.size(); ++j) {
        const Part& p = parts[j];
        const bool paired = p.start <= pair_first && pair_last <= p.end;
        uint32_t phys = p.start;
        uint32_t listed = 0;
        for (uint32_t b = p.start; b <= p.end; ++b) listed += IsBad(bad, b) ? 1 : 0;
        bool short_of_blocks = listed > p.end - p.start + 1 - p.length;
        for (uint32_t l = p.start; l < p.start + p.length;) {
            if (paired && l >= pair_first && l <= pair_last) {
                while (IsBad(bad, phys) || IsBad(bad, phys + 1)) phys += 2;
                for (uint32_t k = 0; k < 2; ++k, ++l, ++phys) {
                    if (l >= p.start + p.length) break;
                    if (phys > p.end) short_of_blocks = true; else out.blocks[l] = phys;
                }
                continue;
            }
            while (IsBad(bad, phys)) ++phys;
            if (phys > p.end) short_of_blocks = true; else out.blocks[l] = phys;
            ++l;
            ++phys;
        }
        if (short_of_blocks && out.fail_line.empty()) {
            out.fail_line = "Not enough blocks in partition " + std::to_string(j) + " on DUT";
        }
    }
    return out;
}

const std::vector<Part> kSmp = {{0, 5, 4}, {6, 15, 7}, {16, 23, 6}};

// DUT 2's two bad blocks in 6..15 cost two pairs inside the paired range:
// one partition fits for 66 and not for 215.
const jobrig::BadSets kSmpBad = {{{2}, {9}, {8, 12, 300}, {17, 18, 19}}};

// ---- Palm: boot code [0, 8), tokens [8, 16), OS from 16; reserve zones
// 6-7 and 13-15 ----

constexpr uint32_t kT = 8, kB = 2, kO = 16, kK = 3;

Placement PalmPlace(const std::vector<uint32_t>& bad) {
    Placement out;
    uint32_t in_boot = 0, in_tokens = 0;
    for (uint32_t b : bad) {
        if (b < kT) ++in_boot;
        else if (b < kO) ++in_tokens;
    }
    if (in_boot > kB) out.fail_line = "in bootcode partition on DUT";
    else if (in_tokens > kK) out.fail_line = "in tokens partition on DUT";
    const uint32_t zones[3][2] = {{0, kT - kB}, {kT, kO - kK}, {kO, kImageBlocks}};
    for (const auto& z : zones) {
        uint32_t phys = z[0];
        for (uint32_t l = z[0]; l < z[1]; ++l, ++phys) {
            while (IsBad(bad, phys)) ++phys;
            out.blocks[l] = phys;
        }
    }
    return out;
}

// DUT 1's boot code has three bad blocks for a reserve of two.
const jobrig::BadSets kPalmBad = {{{5}, {1, 3, 4}, {9, 12, 17}, {6, 7, 20}}};

// ---- EFS: code 0..9, padding 10..13 (out of the selection), file system
// from device block 16 ----

constexpr uint32_t kCode = 10, kImgFs = 14, kDevFs = 16;

Placement EfsPlace(const std::vector<uint32_t>& bad, bool place_padding) {
    Placement out;
    uint32_t phys = 0;
    for (uint32_t l = 0; l < kCode; ++l, ++phys) {
        while (IsBad(bad, phys)) ++phys;
        out.blocks[l] = phys;
    }
    // The padding is never programmed, placed or not.
    phys = kDevFs;
    for (uint32_t l = kImgFs; l < kImageBlocks; ++l, ++phys) {
        while (IsBad(bad, phys)) ++phys;
        out.blocks[l] = phys;
    }
    uint32_t up_to_fs = 0;
    for (uint32_t b : bad) up_to_fs += b <= kDevFs ? 1 : 0;
    if (!place_padding && IsBad(bad, kDevFs)) out.fail_line = "Device FS Start block is bad on DUT";
    else if (up_to_fs > kDevFs - kCode) out.fail_line = "There are too many bad blocks before the FS start";
    return out;
}

std::vector<std::string> EfsSettings() {
    return {"EFS: Boot/Code Partition Size=" + std::to_string(kCode), "EFS: Image Start block=" + std::to_string(kImgFs),
            "EFS: Device Start block=" + std::to_string(kDevFs)};
}

// DUT 2's FS start block is bad (the 6100 fails it, the skip member does
// not); DUT 3 has seven bad blocks below the FS start for six of padding.
const jobrig::BadSets kEfsBad = {{{3, 20}, {9, 10, 11}, {16}, {1, 2, 3, 4, 5, 6, 7}}};

class PagesJob : public ::testing::TestWithParam<std::pair<SchemeJob, const char*>> {};

TEST_P(PagesJob, DevicesHoldTheImageWhereThePlacementPutsIt) {
    const SchemeJob& sj = GetParam().first;
    jobrig::Job job;
    job.scheme = sj.id;
    job.fpga_kind = GetParam().second;
    job.settings = sj.settings;
    job.factory_bad = sj.bad;
    job.blocks = {{0, kImageBlocks - 1}};
    job.pattern_blocks = kImageBlocks;
    EXPECT_EQ(jobrig::RunJob(job, [&sj](const JobRun& run, Checks& c) {
        bool all = true;
        for (int d = 0; d < 4; ++d) {
            const std::string at = "DUT " + std::to_string(d);
            const Placement want = sj.place(sj.bad[d]);
            if (!want.fail_line.empty()) {
                all = false;
                c.eq(run.report.sockets[d].verdict, std::string("fail"), at);
                c.expect(jobrig::LogHas(run.report, want.fail_line), at + " line " + want.fail_line);
                const auto reports = jobrig::ReportsFor(run.report, d);
                c.expect(!reports.empty() && reports[0].op == 6 && reports[0].mask == (1u << d), at + " report");
                continue;
            }
            c.eq(run.report.sockets[d].verdict, std::string("pass"), at);
            c.expect(jobrig::ReportsFor(run.report, d).empty(), at + " no report");
            std::vector<bool> holds(kImageBlocks, false);
            for (const auto& lp : want.blocks) {
                jobrig::ExpectBlock(c, run, d, lp.first, lp.second);
                if (lp.second < kImageBlocks) holds[lp.second] = true;
            }
            for (uint32_t b = 0; b < kImageBlocks; ++b) {
                if (!holds[b] && !IsBad(sj.bad[d], b)) {
                    c.expect(jobrig::BlockErased(run.devices.dut(d), b), at + " block " + std::to_string(b) + " erased");
                }
            }
        }
        c.eq(run.report.exit_status, all ? 0 : 1, "exit status");
    }), "");
}

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const SchemeJob kSmpMaster{"smp", 66, SmpSettings(kSmp), kSmpBad,
                           [](const std::vector<uint32_t>& bad) { return SmpPlace(kSmp, bad, 1, 0); }};
const SchemeJob kSmpV21{"smp_v21", 215,
                        With(SmpSettings(kSmp), {"SWP: Special Range Start Block=8", "SWP: Special Range End Block=13"}),
                        kSmpBad, [](const std::vector<uint32_t>& bad) { return SmpPlace(kSmp, bad, 8, 13); }};

const SchemeJob kPalm{"palm", 93,
                      {"PMP: BootCode Parition MaxBB=" + std::to_string(kB),
                       "PMP: Tokens Parition MaxBB=" + std::to_string(kK),
                       "PMP: Tokens Parition Physical Block starts=" + std::to_string(kT),
                       "PMP: OS Image Parition Physical Block starts=" + std::to_string(kO)},
                      kPalmBad, PalmPlace};
const SchemeJob kEfs{"efs", 9, EfsSettings(), kEfsBad,
                     [](const std::vector<uint32_t>& bad) { return EfsPlace(bad, false); }};
const SchemeJob kEfsSkip{"efs_skip", 43, EfsSettings(), kEfsBad,
                         [](const std::vector<uint32_t>& bad) { return EfsPlace(bad, true); }};

void PrintTo(const std::pair<SchemeJob, const char*>& c, std::ostream* os) { *os << c.first.name << " " << c.second; }

std::vector<std::pair<SchemeJob, const char*>> Cases() {
    std::vector<std::pair<SchemeJob, const char*>> v;
    for (const SchemeJob* s : {&kSmpMaster, &kSmpV21, &kPalm, &kEfs, &kEfsSkip}) {
        for (const char* fpga : {"standard", "accelerated"}) v.push_back({*s, fpga});
    }
    return v;
}

INSTANTIATE_TEST_SUITE_P(Schemes, PagesJob, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<std::pair<SchemeJob, const char*>>& i) {
                             return std::string(i.param.first.name) + "_" + i.param.second;
                         });

}  // namespace
