// The GBBM variants through whole jobs on four simulated sockets with
// different factory bad blocks; the checks read the devices' pages and the
// read-back in the job's child.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/bbm/schemes/replacement/gbbm_geometries.h"
#include "tests/support/JobRig.h"

namespace {

using namespace gbbmtest;
using jobrig::Checks;
using jobrig::JobRun;

// Joins main sectors first and spare groups after them, matching the order of a raw page: four
// 512-byte sectors and four 16-byte groups give the 2112 bytes that ReadPage results are compared
// with. The sizes are not checked here, so a caller passing fewer parts gets a shorter page that
// compares unequal.
Bytes Page(const std::vector<Bytes>& sectors, const std::vector<Bytes>& groups) {
    Bytes p;
    for (const Bytes& x : sectors) p.insert(p.end(), x.begin(), x.end());
    for (const Bytes& x : groups) p.insert(p.end(), x.begin(), x.end());
    return p;
}

// UBA from 0, RBA 1018..1023, the unlocked part from 8: user blocks 0..1017,
// the PCB blocks logical 1018..1020.
const AreaSet kAreas{0, 1018, 6, 8};
// Equal to the RBA start in kAreas, and also the logical number of the first PCB block; the two
// must change together.
constexpr uint32_t kUser = 1018;

// Expected outcome for one device. All block numbers are physical except the keys of `replaced`
// and the first members of the entries, which are the bad blocks themselves. `unlocked` and
// `locked` split the replacements by whether the bad block lies at or above the unlocked start.
struct Socket {
    std::vector<uint32_t> bad;
    std::map<uint32_t, uint32_t> replaced;  // user blocks only
    uint32_t upcb1, upcb2, lpcb;
    Entries unlocked, locked;
};

// Worked by hand from kAreas. The UPCBs take the lowest good blocks of 1018..1023 and unlocked
// replacements continue upwards; the LPCB takes the highest good block and locked replacements
// continue downwards. In the last socket 12 is at or above 8, so it goes to 1020 after UPCBs 1018
// and 1019, while 5 is locked and goes to 1022 below LPCB 1023. Bad blocks inside the area are
// skipped: with 1018 bad the UPCBs move to 1019 and 1020.
const std::array<Socket, 4> kSockets = {{
    {{3}, {{3, 1022}}, 1018, 1019, 1023, {}, {{3, 1022}}},
    {{10, 1018}, {{10, 1021}}, 1019, 1020, 1023, {{10, 1021}}, {}},
    {{1023}, {}, 1018, 1019, 1022, {}, {}},
    {{5, 12}, {{5, 1022}, {12, 1020}}, 1018, 1019, 1023, {{12, 1020}}, {{5, 1022}}},
}};

// Runs one job per LPCB location and compares each PCB page with a page rebuilt from the image and
// the tables above. The source of the LPCB's first page is what varies between the cases; the
// block layout stays the same.
TEST(GbbmVariantJobs, Gbbm2UpcbWritesItsPcbBlocksOverTheImageAndReadsThemBack) {
    struct Case {
        const char* location;
        const char* line;
        bool last_block;      // the LPCB's image page from the image's last block
        uint32_t window;      // blocks per window (0: the runs of the selection)
        bool read;
    };
    // Location 2 logs the last block but its expected LPCB source is still logical block 1020, as
    // for location 0. Location 5 logs an error line, yet its operations are expected to pass with
    // that same source. The one-block window repeats location 1 without the read.
    const Case cases[] = {
        {"0", "m_LPCB_Location=0, Next block after UPCB#2", false, 0, true},
        {"1", "m_LPCB_Location=1, Last block of device image", true, 0, true},
        {"1", "m_LPCB_Location=1, Last block of device image", true, 1, false},
        {"2", "m_LPCB_Location=2, Last block of device image (DLL handle)", false, 0, true},
        {"5", "Error: m_LPCB_Location = 5 is larger than 2", false, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.location) + " window " + std::to_string(k.window));
        jobrig::Job job;
        job.scheme = 28;
        job.settings = Lines(AreaText(kAreas) + "OS: Start block=0\nOS: Number of blocks=10\n" +
                             "LPCB location in image file=" + k.location + "\n");
        // The PCB range is selected together with the user blocks and takes in 1023, the source
        // for location 1. The erase selection below covers the user blocks only.
        job.blocks = {{0, 15}, {1018, 1023}};
        job.erase_blocks = std::vector<host::BlockRange>{{0, 15}};
        for (int d = 0; d < 4; ++d) job.factory_bad[d] = kSockets[d].bad;
        // The image reaches the last device block; the PCB blocks' source pages
        // carry data of their own.
        job.shape_image = [](Bytes& img) {
            // Growing the image to the full device gives blocks 1018..1023 an image page to read;
            // bytes added by the resize are FF.
            img.resize(size_t{jobrig::kBlockBytes} * jobrig::kDevBlocks, 0xFF);
            for (uint32_t b : {1018u, 1019u, 1020u, 1023u}) {
                uint8_t* page = img.data() + size_t{b} * jobrig::kBlockBytes;
                // The start value differs per block, so a page taken from the wrong source shows:
                // modulo 256, block 1020 starts at 244 and block 1023 at 253.
                for (uint32_t i = 0; i < 2048; ++i) page[i] = static_cast<uint8_t>(b * 3 + i);
                // Only the last two spare groups, bytes 2080..2111, get data, because the first
                // two are expected to be overwritten along with their sectors.
                for (uint32_t i = 2048 + 32; i < jobrig::kPageBytes; ++i) page[i] = static_cast<uint8_t>(b + i);
            }
        };
        // With window 0 no configure hook is set, so the rig's own window setting stays in force.
        if (k.window != 0) job.configure = [&](host::HostConfig& c) { c.window_blocks = k.window; };
        job.ops = {"initialize", "powerup", "erase", "program", "verify"};
        if (k.read) job.ops.push_back("read");
        job.ops.push_back("powerdown");
        // The checks report through `c` inside the callback, and an empty string from RunJob is
        // the passing result.
        EXPECT_EQ(
            jobrig::RunJob(
                job,
                [&](const JobRun& run, Checks& c) {
                    for (const host::OperationRecord& o : run.report.operations)
                        c.eq(jobrig::OpText(run.report, o.name), std::string("pass"), o.name);
                    c.expect(jobrig::LogHas(run.report, k.line), "the location line");
                    c.eq(jobrig::MiscompareText(run.report), std::string("none"), "failure reports");
                    const Bytes ff(512, 0xFF);
                    // The marker group has FE at byte 5 and FF elsewhere, including bytes 8..10,
                    // where V22Page puts a sector code. The GBBM2 pages are thus expected without
                    // a code.
                    const Bytes g2k = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
                    // Page 0 of a PCB block: the header fills sectors 0 and 1 with marker groups,
                    // while sectors 2 and 3 and their spare groups at 2080 and 2096 must survive
                    // from image block `src`.
                    const auto over = [&](uint32_t src, const Bytes& head) {
                        const Bytes img = jobrig::ImagePage(run.image, src, 0);
                        return Page({head, head, Slice(img.data(), 1024, 512), Slice(img.data(), 1536, 512)},
                                    {g2k, g2k, Slice(img.data(), 2080, 16), Slice(img.data(), 2096, 16)});
                    };
                    // Page 1 of a PCB block: two full copies of the map, then two sectors holding
                    // just its four leading bytes. Replacements are stored relative to 1018, so 3
                    // replaced by 1022 becomes 03 00 04 00.
                    const auto map = [&](const Entries& e) {
                        const Bytes m = MapSectors(e, 1018, 1);
                        Bytes start = ff;
                        std::memcpy(start.data(), m.data(), 4);
                        return Page({m, m, start, start}, {g2k, g2k, g2k, g2k});
                    };
                    for (int d = 0; d < 4; ++d) {
                        const Socket& s = kSockets[d];
                        for (uint32_t b = 0; b < 16; ++b) {
                            const auto it = s.replaced.find(b);
                            // A user block's data is looked for at its replacement if it has one,
                            // otherwise at its own number.
                            jobrig::ExpectBlock(c, run, d, b, it == s.replaced.end() ? b : it->second);
                        }
                        // Keyed by physical block and page. Pages without an entry are expected
                        // blank.
                        std::map<std::pair<uint32_t, uint32_t>, Bytes> want;
                        // Each UPCB header names the other UPCB, not itself: on socket 0 block
                        // 1018 carries 1019, stored as FB 03. The LPCB header names its own block.
                        want[{s.upcb1, 0}] = over(kUser, Header(false, s.upcb2));
                        want[{s.upcb2, 0}] = over(kUser + 1, Header(false, s.upcb1));
                        want[{s.lpcb, 0}] = over(k.last_block ? 1023 : kUser + 2, Header(true, s.lpcb));
                        want[{s.upcb1, 1}] = want[{s.upcb2, 1}] = map(s.unlocked);
                        want[{s.lpcb, 1}] = map(s.locked);
                        // All 64 pages are read, so stray writes beyond the header and map pages
                        // fail too.
                        for (uint32_t blk : {s.upcb1, s.upcb2, s.lpcb})
                            for (uint32_t p = 0; p < 64; ++p) {
                                const auto it = want.find({blk, p});
                                c.expect(jobrig::ReadPage(run.devices.dut(d), blk, p) ==
                                             (it == want.end() ? Bytes(2112, 0xFF) : it->second),
                                         "DUT " + std::to_string(d) + " block " + std::to_string(blk) + " page " +
                                             std::to_string(p));
                            }
                    }
                    if (!k.read) return;
                    // DUT 0's PCB blocks come back after its user blocks; the
                    // LPCB at the image's last block with location 1.
                    const uint8_t* out = run.host.image().read_out_bytes();
                    const Socket& s = kSockets[0];
                    // Positions in the read-back are logical while `phys` holds device blocks. For
                    // location 0 the LPCB sits in block 1023 but is returned at 1020; for location
                    // 1 both numbers are 1023.
                    const uint32_t at[3] = {kUser, kUser + 1, k.last_block ? 1023u : kUser + 2};
                    const uint32_t phys[3] = {s.upcb1, s.upcb2, s.lpcb};
                    for (int i = 0; i < 3; ++i)
                        for (uint32_t p = 0; p < 64; ++p) {
                            const uint8_t* got = out + (uint64_t{at[i]} * 64 + p) * 2112;
                            const Bytes dev = jobrig::ReadPage(run.devices.dut(0), phys[i], p);
                            c.expect(std::equal(dev.begin(), dev.end(), got),
                                     "read back of PCB block " + std::to_string(i) + " page " + std::to_string(p));
                        }
                    // One page per user block is sampled. Block 3 is bad on this socket, so its
                    // match shows that the read followed the replacement to 1022.
                    for (uint32_t b = 0; b < 16; ++b) {
                        const Bytes want = jobrig::ImagePage(run.image, b, 7);
                        c.expect(std::equal(want.begin(), want.end(), out + (uint64_t{b} * 64 + 7) * 2112),
                                 "read back of user block " + std::to_string(b));
                    }
                }),
            "");
    }
}

// AMAX GBBM v2.2 writes what GBBM v2.2 for the SMD image format writes, with
// its rebuilds at block 0 page 0 of program and verify: each job's child
// stores its devices' PCB blocks and first user blocks for the comparison.
TEST(GbbmVariantJobs, AmaxWritesTheSameDevicesAsGbbm22) {
    const AreaSet areas{0, 1000, 24, 8};
    const std::array<std::vector<uint32_t>, 4> bad = {{{3}, {10, 1001}, {1023}, {5, 12, 1010}}};
    // Declared outside the loop so that the directory outlives both jobs; the child writes the
    // dump and the parent reads it back after RunJob returns.
    jobrig::TempDir dir;
    std::string dumps[2];
    for (int k = 0; k < 2; ++k) {
        const uint32_t id = k == 0 ? 95 : 112;
        SCOPED_TRACE(id);
        jobrig::Job job;
        job.scheme = id;
        job.settings = Lines(AreaText(areas) +
                             "NumOfPartEntry=1\nPartition 1 ID=256\nPartition 1 Attribute=512\nPartition 1 Start=0\n"
                             "Partition 1 Length=5\nEPIAID=305419896\nEPIASize=4096\nEPIAInf1=SMD\n");
        job.blocks = {{0, 15}};
        for (int d = 0; d < 4; ++d) job.factory_bad[d] = bad[d];
        job.ops = {"initialize", "powerup", "erase", "program", "verify", "powerdown"};
        const std::string path = dir.path() + "/" + std::to_string(id);
        EXPECT_EQ(jobrig::RunJob(job,
                                 [&](const JobRun& run, Checks& c) {
                                     for (const host::OperationRecord& o : run.report.operations)
                                         c.eq(jobrig::OpText(run.report, o.name), std::string("pass"), o.name);
                                     std::ofstream out(path, std::ios::binary);
                                     // The step jumps from block 15 to 1000, giving 16 user blocks
                                     // and the 24 blocks of the RBA area, 40 in all, with the
                                     // first three pages of each.
                                     for (int d = 0; d < 4; ++d)
                                         for (uint32_t b = 0; b < 1024; b = b == 15 ? 1000 : b + 1)
                                             for (uint32_t p = 0; p < 3; ++p) {
                                                 const Bytes page = jobrig::ReadPage(run.devices.dut(d), b, p);
                                                 out.write(reinterpret_cast<const char*>(page.data()),
                                                           static_cast<std::streamsize>(page.size()));
                                             }
                                     c.expect(out.good(), "the dump");
                                 }),
                  "");
        std::ifstream in(path, std::ios::binary);
        dumps[k].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Checked before the comparison, since two missing or empty dumps would compare equal. The
    // expected size is 1013760 bytes.
    EXPECT_EQ(dumps[0].size(), size_t{4} * 40 * 3 * 2112);
    // Compared as a boolean, so a difference does not print the megabyte of raw content.
    EXPECT_TRUE(dumps[0] == dumps[1]);
}

// GBBM2.2 for PIA files: user blocks on their replacements, PCB block 3 of
// every socket blank, the locked PCB's partition page, and a read job that
// returns the six PCB blocks after the user blocks.
TEST(GbbmVariantJobs, PiaFileWritesItsPcbBlocksAndReadsThemBack) {
    const AreaSet areas{0, 1000, 24, 8};
    struct Dut {
        std::vector<uint32_t> bad;
        std::map<uint32_t, uint32_t> replaced;
        uint32_t pcb[6];
    };
    // PCB blocks 0..3 take the lowest good blocks of 1000..1023, and 4 and 5 the highest, in
    // falling order. Replacements follow on from either side: on the second device 1001 is bad, so
    // block 3 ends at 1004 and unlocked block 10 goes to 1005.
    const std::array<Dut, 4> duts = {{{{3}, {{3, 1021}}, {1000, 1001, 1002, 1003, 1023, 1022}},
                                      {{10, 1001}, {{10, 1005}}, {1000, 1002, 1003, 1004, 1023, 1022}},
                                      {{1023}, {}, {1000, 1001, 1002, 1003, 1022, 1021}},
                                      {{5, 12}, {{5, 1021}, {12, 1004}}, {1000, 1001, 1002, 1003, 1023, 1022}}}};
    jobrig::Job job;
    job.scheme = 77;
    job.settings = Lines(AreaText(areas) +
                         "Partition 1 ID=256\nPartition 1 Attribute=512\nPartition 1 Start=0\nPartition 1 Length=5\n"
                         "Partition 2 ID=257\nPartition 2 Attribute=0\nPartition 2 Start=655360\n"
                         "Partition 2 Length=262143\nPartition Table Format start size=1\n");
    // Only user blocks are selected, yet the checks below also expect PCB content in the RBA area
    // and in the read-back.
    job.blocks = {{0, 15}};
    for (int d = 0; d < 4; ++d) job.factory_bad[d] = duts[d].bad;
    job.ops = {"initialize", "powerup", "erase", "program", "verify", "read", "powerdown"};
    EXPECT_EQ(jobrig::RunJob(
                  job,
                  [&](const JobRun& run, Checks& c) {
                      for (const host::OperationRecord& o : run.report.operations)
                          c.eq(jobrig::OpText(run.report, o.name), std::string("pass"), o.name);
                      c.expect(jobrig::LogHas(run.report, "Partition info number is 2 \n"), "the count line");
                      // Bytes: 5 bytes are no whole block, 655360 bytes are 5 blocks.
                      const Bytes part = XsrPage({{256, 512, 0, 0}, {257, 0, 5, 1}});
                      for (int d = 0; d < 4; ++d) {
                          const Dut& u = duts[d];
                          for (uint32_t b = 0; b < 16; ++b) {
                              const auto it = u.replaced.find(b);
                              jobrig::ExpectBlock(c, run, d, b, it == u.replaced.end() ? b : it->second);
                          }
                          for (uint32_t p = 0; p < 64; ++p)
                              c.expect(jobrig::ReadPage(run.devices.dut(d), u.pcb[3], p) == Bytes(2112, 0xFF),
                                       "PCB block 3 of DUT " + std::to_string(d));
                          // PCB block 4 is the locked one. Its header is compared over 12 bytes
                          // only: signature, 01 00 and its own block number.
                          const Bytes l0 = jobrig::ReadPage(run.devices.dut(d), u.pcb[4], 0);
                          c.expect(Slice(l0.data(), 0, 12) == Slice(Header(true, u.pcb[4]).data(), 0, 12),
                                   "locked header of DUT " + std::to_string(d));
                          // Sectors 2 and 3 of the header page each hold a full copy of the
                          // partition page.
                          c.expect(Slice(l0.data(), 1024, 512) == part && Slice(l0.data(), 1536, 512) == part,
                                   "partition page of DUT " + std::to_string(d));
                      }
                      const uint8_t* out = run.host.image().read_out_bytes();
                      for (uint32_t n = 0; n < 6; ++n)
                          for (uint32_t p = 0; p < 64; ++p) {
                              const Bytes dev = jobrig::ReadPage(run.devices.dut(0), duts[0].pcb[n], p);
                              // The read-back orders PCB blocks by index from logical 1000, not by
                              // device block: index 4 comes from 1023 and lands at 1004, index 5
                              // from 1022 and lands at 1005.
                              c.expect(std::equal(dev.begin(), dev.end(), out + (uint64_t{1000 + n} * 64 + p) * 2112),
                                       "read back of PCB block " + std::to_string(n));
                          }
                  }),
              "");
}

}  // namespace
