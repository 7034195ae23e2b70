// HIFFS sector table through a whole job on four simulated sockets: both
// copies of the table in page 0 of the two map blocks and the replaced user
// blocks, among them the worked example and B bad user blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/include/ByteOrder.h"
#include "tests/bbm/schemes/replacement/MapJobChecks.h"

namespace {

using Bytes = std::vector<uint8_t>;
using jobrig::Checks;
using jobrig::JobRun;

constexpr uint32_t kReserve = 1002;  // D - B - 2 with B = 20

std::vector<uint32_t> Run(uint32_t first, uint32_t last) {
    std::vector<uint32_t> v;
    for (uint32_t b = first; b <= last; ++b) v.push_back(b);
    return v;
}

struct Socket {
    std::vector<std::pair<uint32_t, uint32_t>> replaced;
    std::vector<uint32_t> bad_reserve;
};

// DUT 0 the worked example, DUT 1 none, DUT 2 with D - 1 bad, DUT 3 twenty
// bad user blocks, the last replaced by R + 2.
const jobrig::BadSets kBad = {{{5, 9, 1021}, {}, {5, 9, 1023}, Run(1, 20)}};

Socket SocketOf(int d) {
    switch (d) {
        case 0: return {{{5, 1023}, {9, 1022}}, {1021}};
        case 2: return {{{5, 1022}, {9, 1021}}, {1023}};
        case 3: {
            Socket s;
            for (uint32_t b = 1; b <= 20; ++b) s.replaced.push_back({b, 1024 - b});
            return s;
        }
        default: return {};
    }
}

// Copy k (1 in map block 1003, 2 in 1002) as written.
Bytes Copy(const Socket& s, int k) {
    Bytes t(jobrig::kPageBytes, 0xFF);
    const uint8_t sig[4] = {0x0E, 0xC7, 0xB3, 0x5D};
    for (int i = 0; i < 4; ++i) t[i] = sig[i];
    for (int i = 4; i < 12; ++i) t[i] = 0;
    t[4] = k == 2 ? 1 : 0;
    for (uint32_t u = 0; u <= 21; ++u) t[12 + 4 * u + 3] = 0;
    t[12] = 0xFC;
    t[16] = 0xFC;
    for (const auto& r : s.replaced) store_le24(t.data() + 12 + 4 * (r.second - kReserve), r.first);
    for (uint32_t b : s.bad_reserve) t[12 + 4 * (b - kReserve)] = 0xF9;
    for (int i = 492; i < 508; ++i) t[i] = 0;
    uint32_t sum = 0;
    for (int i = 0; i < 508; i += 4) sum += load_le32(t.data() + i);
    store_le32(t.data() + 508, sum);
    return t;
}

TEST(HiffsJob, MapBlocksAndReplacementsPerSocket) {
    jobrig::Job job;
    job.scheme = 214;
    job.factory_bad = kBad;
    job.pattern_blocks = 24;
    job.blocks = {{0, 23}};
    job.erase_blocks = std::vector<host::BlockRange>{{0, 23}, {1000, 1023}};
    EXPECT_EQ(jobrig::RunJob(job,
                             [](const JobRun& run, Checks& c) {
                                 mapjobs::JobPassed(run, c);
                                 const nand::Device& d0 = run.devices.dut(0);
                                 c.eq(jobrig::Hex(load_le32(jobrig::ReadPage(d0, 1002, 0).data() + 508)),
                                      jobrig::Hex(0x71B3C69Bu), "DUT 0 copy 2 sum");
                                 c.eq(jobrig::Hex(load_le32(jobrig::ReadPage(d0, 1003, 0).data() + 508)),
                                      jobrig::Hex(0x71B3C69Au), "DUT 0 copy 1 sum");
                                 for (int d = 0; d < 4; ++d) {
                                     const Socket s = SocketOf(d);
                                     const std::string dut = "DUT " + std::to_string(d);
                                     c.expect(jobrig::ReadPage(run.devices.dut(d), 1003, 0) == Copy(s, 1), dut + " copy 1");
                                     c.expect(jobrig::ReadPage(run.devices.dut(d), 1002, 0) == Copy(s, 2), dut + " copy 2");
                                     mapjobs::ExpectBlocks(c, run, d, 24, s.replaced);
                                 }
                             }),
              "");
}

}  // namespace
