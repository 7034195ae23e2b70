// The table-page schemes through a whole job on four simulated sockets with
// different factory bad blocks: erase, program, verify, power down, then a
// second power-up of the same devices and a verify. The checks read the
// devices' pages in the job's child.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bbm/schemes/table_page/BBMgr_Skip_HCC_EFFS.h"
#include "bbm/schemes/table_page/BBMgr_Skip_PalmOne.h"
#include "bbm/tables/SgBbtTables.h"
#include "core/include/ByteOrder.h"
#include "tests/support/JobRig.h"

namespace {

using Bytes = std::vector<uint8_t>;
using jobrig::Checks;
using jobrig::JobRun;
using jobrig::kPageBytes;
using jobrig::kPages;

// DUT 0: 5, 300; DUT 1: 1; DUT 2: none; DUT 3: 2, 3, 1000.
const jobrig::BadSets kFourSockets = {{{5, 300}, {1}, {}, {2, 3, 1000}}};

// Programs blocks 0..15 (and `table_block` when given) over an image of
// `pattern_blocks` rig pattern blocks (0: no image at all, all erased),
// erases 0..15 and 1000..1023 and runs the second power-up and verify.
jobrig::Job TableJob(uint32_t scheme, const jobrig::BadSets& bad, uint32_t pattern_blocks = 12,
                     uint32_t table_block = 0) {
    jobrig::Job job;
    job.scheme = scheme;
    job.factory_bad = bad;
    job.pattern_blocks = pattern_blocks;
    job.blocks = {{0, 15}};
    if (table_block != 0) job.blocks.push_back({table_block, table_block});
    job.erase_blocks = std::vector<host::BlockRange>{{0, 15}, {1000, 1023}};
    job.ops = {"initialize", "powerup", "erase", "program", "verify", "powerdown", "powerup", "verify", "powerdown"};
    if (pattern_blocks == 0) job.configure = [](host::HostConfig& cfg) { cfg.image_bytes.reset(); };
    return job;
}

// Every operation passed and no socket was reported failed.
void JobPassed(const JobRun& run, Checks& c) {
    for (const host::OperationRecord& o : run.report.operations) {
        c.expect(!o.has_error && o.passed, "operation " + o.name + ": " + jobrig::OpText(run.report, o.name));
    }
    c.expect(run.report.miscompares.empty(), "a socket was reported failed: " + jobrig::MiscompareText(run.report));
}

Bytes Read(const JobRun& run, int d, uint32_t block, uint32_t page) {
    return jobrig::ReadPage(run.devices.dut(d), block, page);
}

void Same(Checks& c, const Bytes& got, const Bytes& want, const std::string& what) {
    if (got == want) return;
    size_t i = 0;
    while (i < got.size() && got[i] == want[i]) ++i;
    char bytes[40];
    std::snprintf(bytes, sizeof bytes, " (%02X %02X %02X %02X there)", got[i], got[i + 1], got[i + 2], got[i + 3]);
    c.expect(false, what + ": first difference at byte " + std::to_string(i) + bytes);
}

std::string Dut(int d) { return "DUT " + std::to_string(d); }

Bytes TechsonicPage(const char* sig, uint32_t count_bytes, const std::vector<uint32_t>& bad) {
    Bytes p(kPageBytes, 0xFF);
    std::memcpy(p.data(), sig, 13);
    p[13] = 0;
    size_t at = 16;
    const uint32_t n = static_cast<uint32_t>(bad.size()) + 1;
    p[at++] = static_cast<uint8_t>(n);
    if (count_bytes == 2) p[at++] = static_cast<uint8_t>(n >> 8);
    p[at++] = 0;
    p[at++] = 0;
    for (uint32_t b : bad) {
        store_le16(p.data() + at, static_cast<uint16_t>(b));
        at += 2;
    }
    return p;
}

struct TechsonicRow {
    uint32_t id;
    const char* sig;
    uint32_t count_bytes;
};

class TechsonicJob : public ::testing::TestWithParam<TechsonicRow> {};

TEST_P(TechsonicJob, TablePagesAndShiftedImageOnEverySocket) {
    const TechsonicRow row = GetParam();
    // The table block is logical N - 1, after the last image block that fits.
    const jobrig::Job job = TableJob(row.id, kFourSockets, 12, 1004);
    EXPECT_EQ(jobrig::RunJob(job,
                             [&](const JobRun& run, Checks& c) {
                                 JobPassed(run, c);
                                 for (int d = 0; d < 4; ++d) {
                                     const Bytes want = TechsonicPage(row.sig, row.count_bytes, kFourSockets[d]);
                                     for (uint32_t pg = 0; pg < kPages; pg += 21) {
                                         Same(c, Read(run, d, 0, pg), want, Dut(d) + " table page");
                                     }
                                     // Image block a on the walk of a + 1, every page.
                                     for (uint32_t a = 0; a < job.pattern_blocks; ++a) {
                                         jobrig::ExpectBlock(c, run, d, a, jobrig::KthGood(kFourSockets[d], a + 1));
                                     }
                                 }
                             }),
              "");
}

INSTANTIATE_TEST_SUITE_P(Schemes, TechsonicJob,
                         ::testing::Values(TechsonicRow{53, "NAND128MMODE4", 1}, TechsonicRow{72, "NAND002GMODE5", 2}),
                         [](const ::testing::TestParamInfo<TechsonicRow>& i) {
                             return i.param.id == 53 ? "Mode4" : "Mode5";
                         });

TEST(TableJobs, PalmOnePage15OfTheFirstGoodBlock) {
    EXPECT_EQ(jobrig::RunJob(TableJob(39, kFourSockets),
                             [&](const JobRun& run, Checks& c) {
                                 JobPassed(run, c);
                                 for (int d = 0; d < 4; ++d) {
                                     const std::vector<uint32_t>& list = kFourSockets[d];
                                     Bytes want(kPageBytes, 0xFF);
                                     store_le32(want.data(), 0xBAADFACEu);
                                     const uint32_t n = static_cast<uint32_t>(list.size());
                                     store_le32(want.data() + 4, n);
                                     for (uint32_t k = 0; k < n; ++k) store_le32(want.data() + 8 + 4 * k, list[k]);
                                     store_le32(want.data() + 8 + 4 * n, 0xCAFEDEAFu);
                                     store_le32(want.data() + 2049, BBMgr_Skip_PalmOne::calc_crc(want.data(), 2048));
                                     Same(c, Read(run, d, 0, 15), want, Dut(d) + " page 15");
                                     Same(c, Read(run, d, 0, 14), jobrig::ImagePage(run.image, 0, 14),
                                          Dut(d) + " page 14");
                                 }
                             }),
              "");
}

TEST(TableJobs, HccListPageInTheLastPageOfTheFirstGoodBlock) {
    EXPECT_EQ(jobrig::RunJob(TableJob(166, kFourSockets),
                             [&](const JobRun& run, Checks& c) {
                                 JobPassed(run, c);
                                 for (int d = 0; d < 4; ++d) {
                                     const std::vector<uint32_t>& list = kFourSockets[d];
                                     Bytes want(kPageBytes, 0xFF);
                                     const uint8_t head[4] = {0x42, 0x23, 0x1A, 0xBB};
                                     std::memcpy(want.data(), head, 4);
                                     store_le16(want.data() + 8, static_cast<uint16_t>(list.size()));
                                     for (size_t k = 0; k < list.size(); ++k) {
                                         store_le16(want.data() + 10 + 2 * k, static_cast<uint16_t>(list[k]));
                                     }
                                     store_le32(want.data() + 4,
                                                BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(want.data() + 8, 2040));
                                     store_le32(want.data() + 2052,
                                                BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(want.data()));
                                     const uint8_t tail[4] = {0x53, 0x74, 0x98, 0x78};
                                     std::memcpy(want.data() + 2056, tail, 4);
                                     Same(c, Read(run, d, 0, 63), want, Dut(d) + " list page");
                                 }
                             }),
              "");
}

TEST(TableJobs, SgTablesInTheTwoHighestGoodBlocks) {
    const jobrig::BadSets bad = {{{5, 7}, {1023}, {}, {10, 1022}}};
    jobrig::Job job = TableJob(227, bad, 0);
    // The devices carry their factory marks where the scheme reads them.
    job.devices = [](nand::NandArray& devices) {
        for (int i = 0; i < nand::kDuts; ++i) {
            nand::Profile p = devices.dut(i).profile();
            p.mark_column = 2048 + 48;
            devices.configure(i, p);
        }
    };
    const uint32_t bbt0[4] = {1023, 1022, 1023, 1023};
    const uint32_t bbt1[4] = {1022, 1021, 1022, 1021};
    EXPECT_EQ(jobrig::RunJob(job,
                             [&](const JobRun& run, Checks& c) {
                                 JobPassed(run, c);
                                 for (int d = 0; d < 4; ++d) {
                                     for (uint32_t copy = 0; copy < 2; ++copy) {
                                         Bytes header(kPageBytes, 0xFF);
                                         std::memset(header.data(), 0, 31);
                                         std::memcpy(header.data(), "BBT", 4);
                                         store_le32(header.data() + 8, copy);
                                         store_le32(header.data() + 12, 0x200);
                                         store_le32(header.data() + 16, static_cast<uint32_t>(bad[d].size()));
                                         Bytes map(kPageBytes, 0xFF);
                                         for (uint32_t b : bad[d]) {
                                             map[b / 4] &= static_cast<uint8_t>(~(3u << (2 * (b % 4))));
                                         }
                                         for (Bytes* p : {&header, &map}) {
                                             for (int i = 0; i < 8; ++i) {
                                                 uint16_t v = 0;
                                                 NAND_m_Ecc1Calculate(p->data() + 256 * i, &v, 256);
                                                 store_le16(p->data() + 2048 + 2 * i, v);
                                             }
                                         }
                                         const uint32_t blk = copy == 0 ? bbt0[d] : bbt1[d];
                                         const std::string what = Dut(d) + " copy " + std::to_string(copy);
                                         Same(c, Read(run, d, blk, 0), header, what + " header");
                                         Same(c, Read(run, d, blk, 1), map, what + " map");
                                     }
                                 }
                             }),
              "");
}

TEST(TableJobs, MotorolaTableBlocks) {
    const jobrig::BadSets bad = {{{5, 7}, {}, {1023}, {}}};
    EXPECT_EQ(jobrig::RunJob(TableJob(174, bad, 0),
                             [&](const JobRun& run, Checks& c) {
                                 JobPassed(run, c);
                                 // DUT 0: NFI 1023, BBT0 1022, BBT1 1021, BBM0 1020, BBM1 1019.
                                 const char* markers[5] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};
                                 for (uint32_t t = 0; t < 5; ++t) {
                                     const Bytes p = Read(run, 0, 1023 - t, 0);
                                     c.expect(std::string(p.begin() + 2108, p.end()) == markers[t],
                                              "DUT 0 marker of table " + std::to_string(t));
                                     c.expect(p[2049] == 0x00, "spare byte 1");
                                     if (t < 3) c.expect(p[1] == 0x33, "BBT byte 1");
                                     if (t >= 3) {
                                         c.expect(p[10] == 0 && p[11] == 0 && p[14] == 1 && p[15] == 0, "BBM entries");
                                     }
                                 }
                                 // DUT 2's top block is bad: its NFI is block 1022.
                                 const Bytes nfi = Read(run, 2, 1022, 0);
                                 c.expect(std::string(nfi.begin() + 2108, nfi.end()) == "fN0i", "DUT 2 NFI");
                             }),
              "");
}

// Voicemate2 needs more blocks than this device has: the job's Initialize
// ends with the refusal, its code and its text.
TEST(TableJobs, Voicemate2IsRefusedOnThisDevice) {
    struct Row {
        uint32_t scheme;
        std::vector<std::string> settings;
        std::string want;
    };
    const Row rows[] = {
        {51, {}, "error 553 Voicemate2: device too small, needs at least 2037 blocks"},
        {65, {"Voicemate2 - language cnt=4"}, "error 553 Voicemate2: device too small, needs at least 2041 blocks"},
    };
    for (const Row& row : rows) {
        jobrig::Job job;
        job.scheme = row.scheme;
        job.settings = row.settings;
        job.ops = {"initialize"};
        EXPECT_EQ(jobrig::RunJob(job,
                                 [&](const JobRun& run, Checks& c) {
                                     c.eq(jobrig::OpText(run.report, "initialize"), row.want, "initialize");
                                 }),
                  "")
            << row.scheme;
    }
}

}  // namespace
