// Lexmark RBA through whole jobs on four sockets with different bad blocks:
// the block-0 header and pair table read back from every device in each swap
// mode, re-programming with the table read back, the image mark check, and
// verify inside and outside the area without error bits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/schemes/replacement/BBMgr_Lexmark_RBA.h"
#include "core/include/ByteOrder.h"
#include "tests/bbm/codes/code_reference.h"
#include "tests/support/JobRig.h"

namespace {

using jobrig::Checks;
using jobrig::JobRun;
using Bytes = std::vector<uint8_t>;

// DUT 0: the worked example (7, 300, 1020 -> 1023, 1022, 1021).
const jobrig::BadSets kBad = {{{7, 300, 1020}, {5}, {}, {9, 600}}};
// Row d follows the order of kBad[d]. The zeros only fill the row: ExpectTables stops at the size
// of the bad list.
const uint32_t kReps[4][3] = {{1023, 1022, 1021}, {1023, 0, 0}, {0, 0, 0}, {1023, 1022, 0}};

// The two IDs, 173 (0xAD) and 218 (0xDA), come back in the header as 0xDAAD. The mark check is
// switched off by an explicit 0; for true the setting is left out and the default applies.
std::vector<std::string> Settings(uint32_t mode, bool mark_check) {
    std::vector<std::string> s = {"Lex: Manufactory ID=173", "Lex: Device ID=218", "Lex: Number of Reserved blocks=32",
                                  "Lex: Data Swap Mode=" + std::to_string(mode)};
    if (!mark_check) s.push_back("Check BB Marker In DataFile=0");
    return s;
}

// The block ranges include both ends and take in the bad blocks 5, 7 and 9. Blocks 300, 600 and
// 1020 are not programmed, but they must still appear in the pair table.
jobrig::Job LexJob(uint32_t mode, bool mark_check) {
    jobrig::Job job;
    job.scheme = 222;
    job.settings = Settings(mode, mark_check);
    job.factory_bad = kBad;
    job.blocks = {{0, 3}, {5, 9}};
    return job;
}

// Writes a 32-bit field in the byte order of the swap mode. 0x000703FF, block 7 on 1023, becomes
// FF 03 07 00 in mode 2, 07 00 FF 03 in mode 1 (high half first, each half low byte first) and 00
// 07 03 FF in mode 3.
void Put(Bytes& b, size_t at, uint32_t mode, uint32_t v) {
    if (mode == 2) {
        store_le32(b.data() + at, v);
    } else if (mode == 1) {
        store_le16(b.data() + at, static_cast<uint16_t>(v >> 16));
        store_le16(b.data() + at + 2, static_cast<uint16_t>(v));
    } else {
        store_be32(b.data() + at, v);
    }
}

// sector and spare are byte offsets into the page. The 16 spare bytes are 0x00, the CRC three
// times and the ECC three times, low byte first whatever the swap mode. Call it after the sector's
// fields are in place, because both codes cover them.
void SectorSpare(Bytes& page, size_t sector, size_t spare) {
    uint32_t ecc = 0;
    uint8_t crc = 0;
    GenerateECCandCRC_512(page.data() + sector, &ecc, &crc);
    page[spare] = 0x00;
    page[spare + 1] = page[spare + 2] = page[spare + 3] = crc;
    for (int i = 0; i < 3; ++i) store_le32(page.data() + spare + 4 + 4 * i, ecc);
}

// Block 0 pages 0 and 63 as DUT d must hold them.
void ExpectTables(Checks& c, const JobRun& run, int d, uint32_t mode) {
    Bytes p0 = jobrig::ImagePage(run.image, 0, 0);
    // Some of these follow from the geometry: 131072 is 64 pages of 2048 bytes, 0x8000000 is 1024
    // such blocks, and 0x1FC00 is 63 * 2048 + 1024, the place of the pair table within block 0.
    const std::pair<size_t, uint32_t> fields[] = {{0x44, 0xDAAD}, {0x48, 131072}, {0x4C, 0x8000000},
                                                  {0x68, 20},     {0x6C, 0x1FC00}, {0x84, 2048}};
    for (const auto& f : fields) Put(p0, f.first, mode, f.second);
    SectorSpare(p0, 0, 2048);
    Bytes p63 = jobrig::ImagePage(run.image, 0, 63);
    // A pair holds the replacement in its low half and the bad block in its high half. For block 7
    // on 1023 that is 0x000703FF.
    for (size_t i = 0; i < kBad[d].size(); ++i) Put(p63, 1024 + 4 * i, mode, kReps[d][i] + 65536u * kBad[d][i]);
    // The pairs sit in the third 512-byte sector, so its codes go to the third 16-byte group of
    // the spare area.
    SectorSpare(p63, 1024, 2048 + 32);
    const std::string who = "DUT " + std::to_string(d);
    c.eq(ref::ToHex(jobrig::ReadPage(run.devices.dut(d), 0, 0)), ref::ToHex(p0), who + " page 0");
    c.eq(ref::ToHex(jobrig::ReadPage(run.devices.dut(d), 0, 63)), ref::ToHex(p63), who + " page 63");
}

void Passed(Checks& c, const JobRun& run) {
    for (const host::OperationRecord& o : run.report.operations) {
        c.expect(!o.has_error && o.passed, o.name + ": " + jobrig::OpText(run.report, o.name));
    }
    c.eq(jobrig::MiscompareText(run.report), std::string("none"), "failure reports");
}

class LexmarkJob : public ::testing::TestWithParam<uint32_t> {};

// Runs the same job in swap modes 1, 2 and 3. The image and bad blocks stay the same, so only the
// byte order of the fields and the codes over them change.
TEST_P(LexmarkJob, HeaderAndPairsOnEverySocket) {
    const uint32_t mode = GetParam();
    EXPECT_EQ(jobrig::RunJob(LexJob(mode, false),
                             [&](const JobRun& run, Checks& c) {
                                 Passed(c, run);
                                 for (int d = 0; d < 4; ++d) ExpectTables(c, run, d, mode);
                                 // Counting starts at 1023 on each socket, so the first bad block
                                 // of DUTs 0, 1 and 3 lands there. DUT 2 has none and keeps block
                                 // 7 in place.
                                 jobrig::ExpectBlock(c, run, 0, 7, 1023);
                                 jobrig::ExpectBlock(c, run, 1, 5, 1023);
                                 jobrig::ExpectBlock(c, run, 3, 9, 1023);
                                 jobrig::ExpectBlock(c, run, 2, 7, 7);
                             }),
              "");
}

INSTANTIATE_TEST_SUITE_P(SwapModes, LexmarkJob, ::testing::Values(1u, 2u, 3u),
                         [](const ::testing::TestParamInfo<uint32_t>& i) { return "Mode" + std::to_string(i.param); });

// The next power-up of programmed devices: with "bad block detection" 1 each
// socket's bad blocks come from its table; with 0 the factory-mark scan takes
// the table sector's 0x00 at block 0's mark position for a bad block 0.
TEST(LexmarkJobs, ReprogrammingReadsTheTableBack) {
    // The folder has to outlive all three jobs, since the second and third start from the devices
    // the first one programmed.
    jobrig::TempDir dir;
    const auto folder = [&dir](host::HostConfig& cfg) { cfg.devices_dir = dir.path() + "/d"; };
    jobrig::Job first = LexJob(2, false);
    first.configure = folder;
    EXPECT_EQ(jobrig::RunJob(first, [&](const JobRun& run, Checks& c) { Passed(c, run); }), "");

    jobrig::Job again = LexJob(2, false);
    // No bad blocks are given, so the lists that ExpectTables compares with kBad can come only
    // from the tables already on the devices.
    again.factory_bad = {};
    again.settings.push_back("bad block detection=1");
    again.configure = folder;
    EXPECT_EQ(jobrig::RunJob(again,
                             [&](const JobRun& run, Checks& c) {
                                 Passed(c, run);
                                 c.expect(jobrig::LogHas(run.report, "BBM Use BBMARK_TABLE BB mark style"), "table style");
                                 c.expect(!jobrig::LogHas(run.report, "Block 0 is bad"), "block 0 taken for bad");
                                 // Mode 2 again: the table is read and rewritten in the byte order
                                 // the first job used.
                                 for (int d = 0; d < 4; ++d) ExpectTables(c, run, d, 2);
                                 jobrig::ExpectBlock(c, run, 0, 7, 1023);
                                 jobrig::ExpectBlock(c, run, 3, 9, 1023);
                             }),
              "");

    jobrig::Job plain = LexJob(2, false);
    plain.factory_bad = {};
    plain.configure = folder;
    // There is no erase or program step, so the tables are still in place when the scan looks at
    // block 0.
    plain.ops = {"initialize", "powerup", "powerdown"};
    plain.expect_clean = false;
    EXPECT_EQ(jobrig::RunJob(plain,
                             [&](const JobRun& run, Checks& c) {
                                 // All four sockets are affected, even DUT 2 without bad blocks,
                                 // because its page 0 has the composed sector too.
                                 for (int skt = 1; skt <= 4; ++skt) {
                                     c.expect(jobrig::LogHas(run.report, "Block 0 is bad on Skt" + std::to_string(skt)),
                                              "socket " + std::to_string(skt));
                                 }
                             }),
              "");
}

// The table sector's 0x00 lies in a page the scheme composes itself, which
// the image mark check does not examine.
TEST(LexmarkJobs, MarkCheckOnProgramPasses) {
    // True leaves out the setting that turns the mark check off, unlike the other jobs here.
    jobrig::Job job = LexJob(2, true);
    job.ops = {"initialize", "powerup", "erase", "program", "verify"};
    EXPECT_EQ(jobrig::RunJob(job,
                             [&](const JobRun& run, Checks& c) {
                                 Passed(c, run);
                                 c.expect(!jobrig::LogHas(run.report, "Datafile has invalid bad block mark"), "mark check");
                                 for (int d = 0; d < 4; ++d) ExpectTables(c, run, d, 2);
                             }),
              "");
}

TEST(LexmarkJobs, NoErrorBitsInsideTheArea) {
    jobrig::Job job = LexJob(2, false);
    // Blocks 10 and 11 form the area without error bits; 12 is the first block after it and serves
    // as the comparison.
    job.blocks = {{0, 3}, {5, 12}};
    job.settings.push_back("No Error Bits Area: Start Block=10");
    job.settings.push_back("No Error Bits Area: Num Blocks=2");
    job.settings.push_back("Error bits allowed in one page=2");
    job.ops = {"initialize", "powerup", "erase", "program", "verify", "powerdown"};
    // The job is meant to end with a failure report.
    job.expect_clean = false;
    job.after_op = [](const host::OperationRecord& rec, host::ReplacementHost&, nand::NandArray& devs) {
        // The faults go in between program and verify, so the data was written correctly and only
        // verify can see them.
        if (rec.name != "program") return;
        // DUT 1 gets a fault in block 10 and DUT 2 one in block 12. DUT 1 has only block 5 bad and
        // DUT 2 none, so both blocks lie at their own physical numbers.
        for (const auto& f : {std::array<uint32_t, 3>{1, 10, 3}, std::array<uint32_t, 3>{2, 12, 3}}) {
            nand::FaultSpec spec;
            spec.kind = nand::FaultSpec::Kind::Flip;
            spec.a = f[1];
            spec.b = 3;
            spec.c = 100;
            spec.d = 0;
            devs.dut(static_cast<int>(f[0])).add_fault(spec);
        }
    };
    EXPECT_EQ(jobrig::RunJob(job,
                             [&](const JobRun& run, Checks& c) {
                                 // Only DUT 1 (mask 0x2) is reported; 0xA003 carries block 10 in
                                 // its upper digit. The same fault in block 12 stays within the
                                 // two error bits allowed for a page.
                                 c.eq(jobrig::MiscompareText(run.report), std::string("(5, 0x2, 0xA003, 0x40) "),
                                      "failure reports");
                             }),
              "");
}

}  // namespace
