// WSP NAND training through a whole job on four simulated sockets: pages 0,
// 3 and 4 of both table blocks (next free RBA block, BitMaskTable,
// BadBlkTable, each with its chunk parities) and the replaced user blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/schemes/replacement/BBMgr_MTK_WSP.h"
#include "core/include/ByteOrder.h"
#include "tests/bbm/schemes/replacement/MapJobChecks.h"

namespace {

using Bytes = std::vector<uint8_t>;
using jobrig::Checks;
using jobrig::JobRun;

struct Socket {
    uint32_t tables[2];
    uint32_t next;
    std::vector<std::pair<uint32_t, uint32_t>> replaced;  // bad user block -> RBA block
};

// DUT 0 none; DUT 1 a bad RBA block passed over; DUT 2 D - 1; DUT 3 D - 3 and D - 1.
const jobrig::BadSets kBad = {{{}, {7, 1002}, {1023}, {3, 1021, 1023}}};
const Socket kSockets[4] = {{{1023, 1022}, 1002, {}},
                            {{1023, 1022}, 1004, {{7, 1003}}},
                            {{1022, 1021}, 1002, {}},
                            {{1022, 1020}, 1003, {{3, 1002}}}};

// The table page over an all-0xFF image page, with its chunk parities.
Bytes TablePage(const Socket& s, uint32_t page) {
    Bytes p(jobrig::kPageBytes, 0xFF);
    if (page == 0) store_le16(p.data() + 12, static_cast<uint16_t>(s.next));
    if (page == 3) {
        for (const auto& r : s.replaced) p[r.first >> 3] = static_cast<uint8_t>(p[r.first >> 3] & ~(1u << (r.first & 7)));
    }
    if (page == 4) {
        size_t at = 0;
        for (const auto& r : s.replaced) {
            store_le16(p.data() + at, static_cast<uint16_t>(r.first));
            at += 2;
        }
    }
    const uint32_t spare[8] = {8, 12, 24, 28, 40, 44, 56, 60};
    for (uint32_t j = 0; j < 8; ++j) {
        store_le16(p.data() + 2048 + spare[j], BBMgr_MTK_WSP::calculate_ecc1(p.data() + 256 * j));
        store_le16(p.data() + 2048 + spare[j] + 2, BBMgr_MTK_WSP::calculate_ecc2(p.data() + 256 * j));
    }
    return p;
}

TEST(WspJob, TableBlocksAndReplacementsPerSocket) {
    jobrig::Job job;
    job.scheme = 148;
    job.settings = {"Bad Block Table Size=20", "Bit Mask Table Size=128"};
    job.factory_bad = kBad;
    job.blocks = {{0, 7}};
    job.erase_blocks = std::vector<host::BlockRange>{{0, 7}, {1000, 1023}};
    EXPECT_EQ(jobrig::RunJob(job,
                             [](const JobRun& run, Checks& c) {
                                 mapjobs::JobPassed(run, c);
                                 for (int d = 0; d < 4; ++d) {
                                     const Socket& s = kSockets[d];
                                     const std::string dut = "DUT " + std::to_string(d);
                                     for (uint32_t t : s.tables) {
                                         for (uint32_t page : {0u, 3u, 4u}) {
                                             c.expect(jobrig::ReadPage(run.devices.dut(d), t, page) == TablePage(s, page),
                                                      dut + " table block " + std::to_string(t) + " page " +
                                                          std::to_string(page));
                                         }
                                         // Page 5 on: the image page unchanged (0xFF here).
                                         c.expect(jobrig::ReadPage(run.devices.dut(d), t, 5) ==
                                                      Bytes(jobrig::kPageBytes, 0xFF),
                                                  dut + " page 5");
                                     }
                                     mapjobs::ExpectBlocks(c, run, d, 8, s.replaced);
                                 }
                             }),
              "");
}

}  // namespace
