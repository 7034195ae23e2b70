// The table-page schemes through a whole job on four simulated sockets with
// different factory bad blocks: erase, program, verify, power down, then a
// second power-up of the same devices and a verify. Each job runs in a
// forked child (one job per module life); the child reads the devices'
// pages and reports every mismatch as text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bbm/BBMgr_Motorola_NAND.h"
#include "bbm/BBMgr_Skip_HCC_EFFS.h"
#include "bbm/BBMgr_Skip_PalmOne.h"
#include "bbm/tables/SgBbtTables.h"
#include "core/include/ByteOrder.h"
#include "platform/host/JobRunner.h"
#include "platform/host/SimPlatform.h"
#include "tests/support/ForkChild.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kPage = 2112;
constexpr uint32_t kPages = 64;

class Checks {
public:
    void expect(bool ok, const std::string& what) {
        if (!ok) out_ << what << "\n";
    }
    std::string text() const { return out_.str(); }

private:
    std::ostringstream out_;
};

struct Job {
    explicit Job(uint32_t id, uint32_t pattern_blocks = 12) : scheme(id), image_blocks(pattern_blocks) {}
    uint32_t scheme;
    uint32_t image_blocks;  // pattern blocks at the image's start; 0: all erased
    std::vector<host::HostConfig::FactoryBad> bad;
    uint32_t table_block = 0;     // a further logical block to program, beside 0..15
    uint32_t mark_column = 2048;  // where the devices carry their factory marks
};

// The simulated hardware, its devices marked at the scheme's mark position.
class MarkedFactory final : public host::PlatformFactory {
public:
    explicit MarkedFactory(uint32_t column) : column_(column) {}
    std::unique_ptr<host::PlatformModel> build(const host::HostConfig& cfg, const host::HostOutputs&) override {
        auto m = std::make_unique<host::SimPlatform>(cfg);
        if (column_ != 2048) {
            for (int i = 0; i < nand::kDuts; ++i) {
                nand::Profile p = m->devices().dut(i).profile();
                p.mark_column = column_;
                m->devices().configure(i, p);
            }
        }
        last_ = m.get();
        return m;
    }
    host::SimPlatform* last() const { return last_; }

private:
    uint32_t column_;
    host::SimPlatform* last_ = nullptr;
};

Bytes PatternImage(uint32_t blocks) {
    Bytes img(size_t{blocks} * kPages * kPage, 0xFF);
    for (uint32_t b = 0; b < blocks; ++b) {
        for (uint32_t p = 0; p < kPages; ++p) {
            uint8_t* pg = img.data() + (size_t{b} * kPages + p) * kPage;
            store_be32(pg, b);
            store_be32(pg + 4, p);
        }
    }
    return img;
}

Bytes PatternPage(uint32_t block, uint32_t page) {
    Bytes pg(kPage, 0xFF);
    store_be32(pg.data(), block);
    store_be32(pg.data() + 4, page);
    return pg;
}

using Verify = std::function<void(host::SimPlatform&, Checks&)>;

std::string RunJob(const Job& job, const Verify& verify) {
    const forkchild::Result res = forkchild::run([&]() -> std::string {
        host::HostConfig cfg;
        cfg.set_options.push_back("Bad block handling type=" + std::to_string(job.scheme));
        // The image covers the device: its first blocks a pattern, the rest erased.
        if (job.image_blocks != 0) cfg.image_bytes = PatternImage(job.image_blocks);
        cfg.blocks = std::vector<host::BlockRange>{{0, 15}};
        if (job.table_block != 0) cfg.blocks->push_back({job.table_block, job.table_block});
        cfg.erase_blocks = std::vector<host::BlockRange>{{0, 15}, {1000, 1023}};
        cfg.factory_bad = job.bad;
        cfg.ops = {"initialize", "powerup", "erase", "program", "verify", "powerdown", "powerup", "verify",
                   "powerdown"};
        MarkedFactory factory(job.mark_column);
        host::JobRunner runner(cfg, &factory);
        const host::JobReport r = runner.run();
        Checks c;
        for (const host::OperationRecord& o : r.operations) {
            c.expect(!o.has_error && o.passed,
                     "operation " + o.name + " result " + std::to_string(o.result) +
                         (o.has_error ? " error " + std::to_string(o.error.code) + " " + o.error.text : ""));
        }
        c.expect(r.miscompares.empty(), "a socket was reported failed");
        host::SimPlatform* sim = factory.last();
        if (sim == nullptr) return std::string("no platform built");
        verify(*sim, c);
        return c.text();
    });
    if (!forkchild::Succeeded(res)) return res.describe();
    return res.report;
}

Bytes Read(host::SimPlatform& sim, int d, uint32_t block, uint32_t page) {
    Bytes b(kPage);
    sim.devices().dut(d).read_page(block, page, b.data());
    return b;
}

void Same(Checks& c, const Bytes& got, const Bytes& want, const std::string& what) {
    if (got == want) return;
    size_t i = 0;
    while (i < got.size() && got[i] == want[i]) ++i;
    char bytes[40];
    std::snprintf(bytes, sizeof bytes, " (%02X %02X %02X %02X there)", got[i], got[i + 1], got[i + 2], got[i + 3]);
    c.expect(false, what + ": first difference at byte " + std::to_string(i) + bytes);
}

// DUT 0: 5, 300; DUT 1: 1; DUT 2: none; DUT 3: 2, 3, 1000.
std::vector<host::HostConfig::FactoryBad> FourSockets() { return {{0, {5, 300}}, {1, {1}}, {3, {2, 3, 1000}}}; }
const std::vector<uint32_t> kLists[4] = {{5, 300}, {1}, {}, {2, 3, 1000}};

Bytes TechsonicPage(const char* sig, uint32_t count_bytes, const std::vector<uint32_t>& bad) {
    Bytes p(kPage, 0xFF);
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
    uint32_t image_blocks_placed;  // pattern blocks of the image
};

class TechsonicJob : public ::testing::TestWithParam<TechsonicRow> {};

TEST_P(TechsonicJob, TablePagesAndShiftedImageOnEverySocket) {
    const TechsonicRow row = GetParam();
    Job job(row.id);
    job.bad = FourSockets();
    // The table block is logical N - 1, after the last image block that fits.
    job.table_block = 1004;
    EXPECT_EQ(RunJob(job,
                     [&](host::SimPlatform& sim, Checks& c) {
                         for (int d = 0; d < 4; ++d) {
                             const Bytes want = TechsonicPage(row.sig, row.count_bytes, kLists[d]);
                             for (uint32_t pg = 0; pg < kPages; pg += 21) {
                                 Same(c, Read(sim, d, 0, pg), want, "DUT " + std::to_string(d) + " table page");
                             }
                             // Image block a on the walk of a + 1.
                             uint32_t phys = 0;
                             for (uint32_t a = 0; a < row.image_blocks_placed; ++a) {
                                 do {
                                     ++phys;
                                 } while (std::find(kLists[d].begin(), kLists[d].end(), phys) != kLists[d].end());
                                 Same(c, Read(sim, d, phys, 7), PatternPage(a, 7),
                                      "DUT " + std::to_string(d) + " image block " + std::to_string(a));
                             }
                         }
                     }),
              "");
}

INSTANTIATE_TEST_SUITE_P(Schemes, TechsonicJob,
                         ::testing::Values(TechsonicRow{53, "NAND128MMODE4", 1, 12},
                                           TechsonicRow{72, "NAND002GMODE5", 2, 12}),
                         [](const ::testing::TestParamInfo<TechsonicRow>& i) {
                             return i.param.id == 53 ? "Mode4" : "Mode5";
                         });

TEST(TableJobs, PalmOnePage15OfTheFirstGoodBlock) {
    Job job(39);
    job.bad = FourSockets();
    EXPECT_EQ(RunJob(job,
                     [&](host::SimPlatform& sim, Checks& c) {
                         for (int d = 0; d < 4; ++d) {
                             Bytes want(kPage, 0xFF);
                             store_le32(want.data(), 0xBAADFACEu);
                             const uint32_t n = static_cast<uint32_t>(kLists[d].size());
                             store_le32(want.data() + 4, n);
                             for (uint32_t k = 0; k < n; ++k) store_le32(want.data() + 8 + 4 * k, kLists[d][k]);
                             store_le32(want.data() + 8 + 4 * n, 0xCAFEDEAFu);
                             store_le32(want.data() + 2049, BBMgr_Skip_PalmOne::calc_crc(want.data(), 2048));
                             Same(c, Read(sim, d, 0, 15), want, "DUT " + std::to_string(d) + " page 15");
                             Same(c, Read(sim, d, 0, 14), PatternPage(0, 14), "DUT " + std::to_string(d) + " page 14");
                         }
                     }),
              "");
}

TEST(TableJobs, HccListPageInTheLastPageOfTheFirstGoodBlock) {
    Job job(166);
    job.bad = FourSockets();
    EXPECT_EQ(RunJob(job,
                     [&](host::SimPlatform& sim, Checks& c) {
                         for (int d = 0; d < 4; ++d) {
                             Bytes want(kPage, 0xFF);
                             const uint8_t head[4] = {0x42, 0x23, 0x1A, 0xBB};
                             std::memcpy(want.data(), head, 4);
                             store_le16(want.data() + 8, static_cast<uint16_t>(kLists[d].size()));
                             for (size_t k = 0; k < kLists[d].size(); ++k) {
                                 store_le16(want.data() + 10 + 2 * k, static_cast<uint16_t>(kLists[d][k]));
                             }
                             store_le32(want.data() + 4,
                                        BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(want.data() + 8, 2040));
                             store_le32(want.data() + 2052, BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(want.data()));
                             const uint8_t tail[4] = {0x53, 0x74, 0x98, 0x78};
                             std::memcpy(want.data() + 2056, tail, 4);
                             Same(c, Read(sim, d, 0, 63), want, "DUT " + std::to_string(d) + " list page");
                         }
                     }),
              "");
}

TEST(TableJobs, SgTablesInTheTwoHighestGoodBlocks) {
    Job job(227, 0);
    job.bad = {{0, {5, 7}}, {1, {1023}}, {3, {10, 1022}}};
    job.mark_column = 2048 + 48;
    const std::vector<uint32_t> lists[4] = {{5, 7}, {1023}, {}, {10, 1022}};
    const uint32_t bbt0[4] = {1023, 1022, 1023, 1023};
    const uint32_t bbt1[4] = {1022, 1021, 1022, 1021};
    EXPECT_EQ(RunJob(job,
                     [&](host::SimPlatform& sim, Checks& c) {
                         for (int d = 0; d < 4; ++d) {
                             for (uint32_t copy = 0; copy < 2; ++copy) {
                                 Bytes header(kPage, 0xFF);
                                 std::memset(header.data(), 0, 31);
                                 std::memcpy(header.data(), "BBT", 4);
                                 store_le32(header.data() + 8, copy);
                                 store_le32(header.data() + 12, 0x200);
                                 store_le32(header.data() + 16, static_cast<uint32_t>(lists[d].size()));
                                 Bytes map(kPage, 0xFF);
                                 for (uint32_t b : lists[d]) map[b / 4] &= static_cast<uint8_t>(~(3u << (2 * (b % 4))));
                                 for (Bytes* p : {&header, &map}) {
                                     for (int i = 0; i < 8; ++i) {
                                         uint16_t v = 0;
                                         NAND_m_Ecc1Calculate(p->data() + 256 * i, &v, 256);
                                         store_le16(p->data() + 2048 + 2 * i, v);
                                     }
                                 }
                                 const uint32_t blk = copy == 0 ? bbt0[d] : bbt1[d];
                                 const std::string what = "DUT " + std::to_string(d) + " copy " + std::to_string(copy);
                                 Same(c, Read(sim, d, blk, 0), header, what + " header");
                                 Same(c, Read(sim, d, blk, 1), map, what + " map");
                             }
                         }
                     }),
              "");
}

TEST(TableJobs, MotorolaTableBlocks) {
    Job job(174, 0);
    job.bad = {{0, {5, 7}}, {2, {1023}}};
    EXPECT_EQ(RunJob(job,
                     [&](host::SimPlatform& sim, Checks& c) {
                         // DUT 0: NFI 1023, BBT0 1022, BBT1 1021, BBM0 1020, BBM1 1019.
                         const char* markers[5] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};
                         for (uint32_t t = 0; t < 5; ++t) {
                             const Bytes p = Read(sim, 0, 1023 - t, 0);
                             c.expect(std::string(p.begin() + 2108, p.end()) == markers[t],
                                      "DUT 0 marker of table " + std::to_string(t));
                             c.expect(p[2049] == 0x00, "spare byte 1");
                             if (t < 3) c.expect(p[1] == 0x33, "BBT byte 1");
                             if (t >= 3) {
                                 c.expect(p[10] == 0 && p[11] == 0 && p[14] == 1 && p[15] == 0, "BBM entries");
                             }
                         }
                         // DUT 2's top block is bad: its NFI is block 1022.
                         const Bytes nfi = Read(sim, 2, 1022, 0);
                         c.expect(std::string(nfi.begin() + 2108, nfi.end()) == "fN0i", "DUT 2 NFI");
                     }),
              "");
}

}  // namespace

namespace {

// Voicemate2 needs more blocks than this device has: the job's Initialize
// ends with the refusal, its code and its text.
TEST(TableJobs, Voicemate2IsRefusedOnThisDevice) {
    struct Row {
        std::vector<std::string> settings;
        std::string want;
    };
    const Row rows[] = {
        {{"Bad block handling type=51"}, "553 Voicemate2: device too small, needs at least 2037 blocks"},
        {{"Bad block handling type=65", "Voicemate2 - language cnt=4"},
         "553 Voicemate2: device too small, needs at least 2041 blocks"},
    };
    for (const Row& row : rows) {
        const forkchild::Result res = forkchild::run([&]() -> std::string {
            host::HostConfig cfg;
            cfg.set_options = row.settings;
            cfg.ops = {"initialize"};
            host::SimPlatformFactory factory;
            host::JobRunner runner(cfg, &factory);
            const host::JobReport r = runner.run();
            if (r.operations.empty()) return std::string("no operation ran");
            const host::OperationRecord& o = r.operations[0];
            if (!o.has_error) return std::string("initialize passed");
            return std::to_string(o.error.code) + " " + o.error.text;
        });
        ASSERT_TRUE(forkchild::Succeeded(res)) << res.describe();
        EXPECT_EQ(res.report, row.want);
    }
}

}  // namespace
