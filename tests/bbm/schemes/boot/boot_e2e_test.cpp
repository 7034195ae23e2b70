// Program jobs on four simulated sockets with different factory bad blocks:
// what the boot-structure schemes leave on the devices, compared byte for
// byte with pages built here from their definitions; and the two schemes
// this device cannot run, refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bbm/tables/SectorLayout528.h"
#include "tests/bbm/schemes/boot/boot_util.h"
#include "tests/support/JobRig.h"

namespace {

using namespace boottest;
using bbm::SectorLayout528;
using jobrig::kBlockBytes;
using jobrig::kPageBytes;

constexpr uint32_t kDev = jobrig::kDevBlocks;

// Different bad blocks on each DUT; none on block 0 (that would fail the socket).
const jobrig::BadSets kBad = {{{3, 17, 1021}, {5, 1000, 1023}, {}, {300, 301, 1019}}};

uint32_t Down(const std::vector<uint32_t>& bad, uint32_t k) {
    for (uint32_t b = kDev; b-- > 0;) {
        if (std::find(bad.begin(), bad.end(), b) != bad.end()) continue;
        if (k-- == 0) return b;
    }
    return NO_BLOCK;
}

// A program job over the whole device, without the erase (the devices are
// new), through nandhost's defaults: no image unless one is set.
jobrig::Job BootJob(uint32_t scheme, const jobrig::BadSets& bad) {
    jobrig::Job job;
    job.scheme = scheme;
    job.factory_bad = bad;
    job.ops = {"initialize", "powerup", "idcheck", "program", "verify", "powerdown"};
    job.pattern_blocks = 0;
    job.configure = [](host::HostConfig& cfg) {
        cfg.image_bytes.reset();
        cfg.blocks.reset();
        cfg.erase_blocks.reset();
    };
    return job;
}

void AllPass(const jobrig::JobRun& run, jobrig::Checks& c) {
    c.eq(run.report.exit_status, 0, "exit status");
    c.eq(run.report.sockets.size(), size_t{4}, "socket reports");
    for (size_t d = 0; d < run.report.sockets.size(); ++d)
        c.eq(run.report.sockets[d].verdict, std::string("pass"), "DUT " + std::to_string(d));
}

// Socket d's raw page against the one worked out here, as hex for a readable difference.
void ExpectPage(jobrig::Checks& c, const jobrig::JobRun& run, int d, uint32_t block, uint32_t page,
                const Bytes& want, const std::string& what) {
    c.eq(ToHexOf(jobrig::ReadPage(run.devices.dut(d), block, page)), ToHexOf(want), what);
}

void PutLe32(Bytes& b, uint64_t off, uint32_t v) { store_le32(b.data() + off, v); }
uint64_t EntryA(uint32_t j) { return SectorLayout528::MainOffset(96 + 48 * j + 4); }
uint64_t EntryB(uint32_t j) { return SectorLayout528::MainOffset(96 + 48 * j + 8); }

TEST(BootJob, Mx31BootCopiesInTheFourHighestGoodBlocks) {
    std::vector<std::pair<uint64_t, Bytes>> pages;
    const uint32_t b[4] = {1, 17, 600, 1023};
    for (uint32_t p = 0; p < 8; ++p) {
        Bytes page = ref::Random(kPageBytes, 400 + p);
        page[2048] = 0xFF;  // the mark position the core checks in the image
        if (p == 0) {
            page[0] = 0xB1;
            page[1] = 0xB1;
            page[2] = 0x0D;
            page[3] = 0x40;
            for (uint32_t j = 0; j < 16; ++j) {
                PutLe32(page, EntryA(j), j < 4 ? j : 255);
                PutLe32(page, EntryB(j), j < 4 ? b[j] : 7777);
            }
        }
        pages.push_back({uint64_t{1020} * kBlockBytes + uint64_t{p} * kPageBytes, page});
    }
    jobrig::Job job = BootJob(134, kBad);
    // An erased image of the whole device with the boot pages, built in the job's child.
    job.configure = [&pages](host::HostConfig& cfg) {
        cfg.image_bytes = Bytes(size_t{kDev} * kBlockBytes, 0xFF);
        for (const auto& p : pages) std::copy(p.second.begin(), p.second.end(), cfg.image_bytes->begin() + p.first);
        cfg.blocks.reset();
        cfg.erase_blocks.reset();
    };
    const auto verify = [&](const jobrig::JobRun& run, jobrig::Checks& c) {
        AllPass(run, c);
        for (int d = 0; d < 4; ++d) {
            Bytes copy;
            for (const auto& p : pages) copy.insert(copy.end(), p.second.begin(), p.second.end());
            PutLe32(copy, 52, jobrig::KthGood(kBad[d], 1000));
            PutLe32(copy, 68, static_cast<uint32_t>(kBad[d].size()));
            for (uint32_t j = 0; j < 4; ++j)
                PutLe32(copy, EntryB(j), j < 3 ? jobrig::KthGood(kBad[d], b[j]) : Down(kBad[d], 0));
            for (uint32_t u = 0; u < 12; ++u) {
                const Bytes e24 = Nfc24Bytes(copy.data() + 528 * u);
                std::copy(e24.begin(), e24.end(), copy.begin() + 528 * u + 518);
                const Bytes e3 = Nfc3Bytes(copy.data() + 528 * u + 512);
                std::copy(e3.begin(), e3.end(), copy.begin() + 528 * u + 521);
            }
            for (uint32_t i = 0; i < 4; ++i) {
                for (uint32_t p = 0; p < 8; ++p) {
                    const std::string what = "DUT " + std::to_string(d) + " copy " + std::to_string(i);
                    ExpectPage(c, run, d, Down(kBad[d], i), p, Slice(copy, uint64_t{p} * kPageBytes, kPageBytes),
                               what + " page " + std::to_string(p));
                }
            }
            // Nothing in the gap's first block.
            const uint32_t gap_first = jobrig::KthGood(kBad[d], 1000);
            if (gap_first < Down(kBad[d], 3)) {
                c.expect(jobrig::PageErased(run.devices.dut(d), gap_first, 0), "DUT " + std::to_string(d) + " gap");
            }
        }
    };
    EXPECT_EQ(jobrig::RunJob(job, verify), "");
}

TEST(BootJob, IMx51TablesOnTheTwoHighestGoodBlocks) {
    jobrig::Job job = BootJob(197, kBad);
    job.settings = {"SMP Partition Number=1", "SMP Partition 1 Start=0", "SMP Partition 1 End=262143",
                    "SMP Partition 1 Length=131072"};
    const auto verify = [&](const jobrig::JobRun& run, jobrig::Checks& c) {
        AllPass(run, c);
        for (int d = 0; d < 4; ++d) {
            for (uint32_t copy = 0; copy < 2; ++copy) {
                Bytes want(kPageBytes, 0xFF);
                for (uint32_t b : kBad[d]) want[b / 4] = static_cast<uint8_t>(want[b / 4] & ~(3u << (2 * (b % 4))));
                std::memcpy(want.data() + 512, copy == 0 ? "1tbB" : "Bbt0", 4);
                want[516] = 0x01;
                const Bytes code = ImxWordsRef(want.data(), 520, 4, 8);
                std::copy(code.begin(), code.end(), want.begin() + 520);
                ExpectPage(c, run, d, Down(kBad[d], 1 - copy), 0, want,
                           "DUT " + std::to_string(d) + " table " + std::to_string(copy));
            }
        }
    };
    EXPECT_EQ(jobrig::RunJob(job, verify), "");
}

TEST(BootJob, AvayaHeaderInPageZeroOfEachSocketsFirstGoodBlock) {
    const jobrig::BadSets bad = {{{4, 5}, {2}, {255, 256}, {1, 2, 3}}};
    jobrig::Job job = BootJob(267, bad);
    const uint32_t starts[10] = {0, 4, 8, 16, 24, 64, 128, 256, 512, 1000};
    for (uint32_t i = 0; i < 9; ++i) {
        const std::string p = "QMP Partition " + std::to_string(i + 1);
        job.settings.push_back(p + " Start=" + std::to_string(starts[i]));
        job.settings.push_back(p + " End=" + std::to_string(starts[i + 1] - 1));
        job.settings.push_back(p + " Length=1");
    }
    const uint32_t lengths[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    const auto verify = [&](const jobrig::JobRun& run, jobrig::Checks& c) {
        AllPass(run, c);
        for (int d = 0; d < 4; ++d) {
            const Bytes want =
                AvayaHeaderPage([&](uint32_t lb) { return jobrig::KthGood(bad[d], lb); }, starts, lengths);
            ExpectPage(c, run, d, jobrig::KthGood(bad[d], 0), 0, want, "DUT " + std::to_string(d) + " header");
        }
    };
    EXPECT_EQ(jobrig::RunJob(job, verify), "");
}

struct Refusal {
    uint32_t id;
    uint32_t code;
    const char* text;
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << "id " << r.id; }

class BootRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(BootRefusal, RefusedAtInitializeOnThisDevice) {
    jobrig::Job job = BootJob(GetParam().id, {});
    job.settings = {"Pantech_Skip: Boot and DMSS Size (in blocks)=10", "Pantech_Skip: Data 1 Size (in blocks)=20",
                    "Pantech_Skip: Data 2 Size (in blocks)=30"};
    const auto verify = [&](const jobrig::JobRun& run, jobrig::Checks& c) {
        c.eq(run.report.exit_status, 1, "exit status");
        c.eq(jobrig::OpText(run.report, "initialize"),
             "error " + std::to_string(GetParam().code) + " " + GetParam().text, "initialize");
    };
    EXPECT_EQ(jobrig::RunJob(job, verify), "");
}
INSTANTIATE_TEST_SUITE_P(
    Schemes, BootRefusal,
    ::testing::Values(Refusal{177, 40, "BBM Skip_MX51 only support device with 4096 + 224 bytes page size."},
                      Refusal{118, 553,
                              "Pantech_Skip: device needs at least 2048 blocks, 2048 + 64-byte pages and 8 pages "
                              "per block"}));

}  // namespace
