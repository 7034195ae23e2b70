// Whole jobs on four simulated sockets with different factory bad blocks:
// what each scheme of the family leaves on the devices.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/include/ByteOrder.h"
#include "tests/support/JobRig.h"

namespace {

using jobrig::Checks;
using jobrig::JobRun;
using jobrig::kPageBytes;

// The default order of a job. Erase comes before program because NAND pages must be erased before
// they are written, and verify reads the data back before power-down. Some tests replace the list.
const std::vector<std::string> kOps = {"initialize", "powerup", "idcheck", "erase", "program", "verify", "powerdown"};

// An image of `blocks` blocks whose page 0 starts with its block number (the
// other pages stay erased, so the jobs stay short).
std::vector<uint8_t> NumberedImage(uint32_t blocks) {
    // The size is computed in size_t, so blocks times block bytes does not overflow 32 bits.
    std::vector<uint8_t> img(size_t{blocks} * jobrig::kBlockBytes, 0xFF);
    for (uint32_t b = 0; b < blocks; ++b) store_be32(img.data() + size_t{b} * jobrig::kBlockBytes, b);
    return img;
}

// Fills in the parts the tests have in common. The image has 12 blocks, enough for the largest
// program range starting at 0, {0, 11}. Tests that do not look at block numbers reset the image
// afterwards, and the erase ranges cover at least the programmed blocks.
jobrig::Job Job(uint32_t scheme, const jobrig::BadSets& bad, std::vector<host::BlockRange> blocks,
                std::vector<host::BlockRange> erase) {
    jobrig::Job job;
    job.scheme = scheme;
    job.ops = kOps;
    job.factory_bad = bad;
    job.blocks = std::move(blocks);
    job.erase_blocks = std::move(erase);
    job.image = NumberedImage(12);
    return job;
}

// Labels count from 0, like the device index. The log lines number sockets differently, so a label
// here and a number in a log line can differ for the same socket.
std::string Dut(int d) { return "DUT " + std::to_string(d); }

// Reads back the number that NumberedImage stored, which tells the logical block that landed on
// this physical block. An erased block reads as 0xFFFFFFFF and so never equals a block number of
// the image.
uint32_t ImageBlockAt(const JobRun& run, int dut, uint32_t block) {
    return load_be32(jobrig::ReadPage(run.devices.dut(dut), block, 0).data());
}

// A failed socket makes the job end with 1.
void ExpectSockets(Checks& c, const JobRun& run, const std::array<bool, 4>& pass) {
    const bool all = pass[0] && pass[1] && pass[2] && pass[3];
    c.eq(run.report.exit_status, all ? 0 : 1, "exit status");
    for (int d = 0; d < 4; ++d) c.eq(run.report.sockets[d].verdict, std::string(pass[d] ? "pass" : "fail"), Dut(d));
}

// An event-log entry that reads `line` (trailing line ends aside).
bool HasLine(const host::JobReport& r, const std::string& line) {
    // Copies each entry, so trimming its line ends leaves the report unchanged. After that the
    // whole line must be equal, not just a part of it.
    for (std::string e : r.event_log) {
        while (!e.empty() && (e.back() == '\n' || e.back() == '\r')) e.pop_back();
        if (e == line) return true;
    }
    return false;
}

// Checks what the scheme writes into block 1023: marker text on the sampled pages 0, 1, 60 and 62,
// a blank page 61, and the bad block list on page 63. DUT 3 has that very block bad, so it fails
// and must not receive the marker.
TEST(ZonesJob, MtkReMarkBlockInTheLastDeviceBlock) {
    jobrig::Job job = Job(238, {{{3, 17, 305}, {}, {1000}, {1023}}}, {{0, 3}}, {{0, 3}, {1004, 1004}});
    // With this value the zero byte lands at 2096, the same place as with no setting at all in the
    // next test.
    job.settings = {"BB: mark position=0x0FFFFFFF"};
    job.image.reset();  // the pattern: the image blocks are not looked at here
    EXPECT_EQ(jobrig::RunJob(job, [](const JobRun& run, Checks& c) {
        ExpectSockets(c, run, {true, true, true, false});
        // Skt1 is DUT 3 here: these log lines count the sockets from the other end, so Skt4 is DUT
        // 0.
        c.expect(HasLine(run.report, "Re-mark block 1023 is bad on Skt1"), "re-mark line");
        const std::string mark = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";
        for (int d = 0; d < 3; ++d) {
            const nand::Device& dev = run.devices.dut(d);
            for (uint32_t page : {0u, 1u, 60u, 62u}) {
                const std::vector<uint8_t> p = jobrig::ReadPage(dev, 1023, page);
                const std::string at = Dut(d) + " page " + std::to_string(page);
                // The string is built up to the first zero byte, so a match also requires a zero
                // right behind the text.
                c.eq(std::string(reinterpret_cast<const char*>(p.data())), mark, at);
                // Of the 64 spare bytes, just the one at 2096 is zero.
                for (uint32_t i = 2048; i < kPageBytes; ++i) {
                    c.expect(p[i] == (i == 2096 ? 0x00 : 0xFF), at + " spare byte " + std::to_string(i));
                }
            }
            const std::vector<uint8_t> list = jobrig::ReadPage(dev, 1023, 63);
            std::vector<uint32_t> entries;
            // The list holds 32-bit big-endian block numbers and ends at a zero word or at the
            // page end. DUT 1 has no bad blocks, so its page must start with a zero word; a page
            // left erased would yield entries of 0xFFFFFFFF and fail.
            for (uint32_t k = 0; k < kPageBytes / 4 && load_be32(list.data() + 4 * k) != 0; ++k) {
                entries.push_back(load_be32(list.data() + 4 * k));
            }
            const std::vector<uint32_t> want = d == 0 ? std::vector<uint32_t>{3, 17, 305}
                                                      : (d == 2 ? std::vector<uint32_t>{1000} : std::vector<uint32_t>{});
            c.expect(entries == want, Dut(d) + " list page");
            c.expect(jobrig::PageHolds(dev, 1023, 61, std::vector<uint8_t>(kPageBytes, 0xFF)), Dut(d) + " page 61");
        }
        // The first letter of the marker is enough to tell that the text was not written here.
        c.expect(jobrig::ReadPage(run.devices.dut(3), 1023, 0)[0] != 'R', "DUT 3 re-mark block written");
    }), "");
}

// The re-mark block a job writes must read good again: at its power-down and
// at the next job's power-up on the same devices. A last block that is bad
// without the marker still fails its socket in both jobs.
TEST(ZonesJob, MtkReMarkBlockReadsGoodInTheNextJob) {
    struct Case {
        const char* setting;  // nullptr: "BB: mark position" absent
        uint32_t zero_byte;
    };
    // Without the setting the zero byte lies outside the mark column 2048. With position 0 it
    // falls into it, so the block looks like a factory bad block and the marker text has to tell
    // them apart.
    for (const Case& k : {Case{nullptr, 2096}, Case{"BB: mark position=0", 2048}}) {
        // One folder per case, declared outside the loop over rounds, so the second job opens the
        // devices the first one wrote.
        jobrig::TempDir dir;
        for (int round = 0; round < 2; ++round) {
            // The second job finds the factory marks on the devices of the folder.
            const jobrig::BadSets bad = round == 0 ? jobrig::BadSets{{{3}, {}, {}, {1023}}} : jobrig::BadSets{};
            jobrig::Job job = Job(238, bad, {{0, 3}}, {{0, 3}, {1004, 1004}});
            job.ops = host::default_ops();
            job.image.reset();
            if (k.setting != nullptr) job.settings = {k.setting};
            // The lambda keeps a reference to dir, which is fine as dir outlives both RunJob
            // calls.
            job.configure = [&dir](host::HostConfig& cfg) { cfg.devices_dir = dir.path() + "/d"; };
            const std::string at = std::string(k.setting ? k.setting : "absent") + " job " + std::to_string(round);
            EXPECT_EQ(jobrig::RunJob(job, [&k](const JobRun& run, Checks& c) {
                ExpectSockets(c, run, {true, true, true, false});
                c.expect(!jobrig::LogHas(run.report, "Inconsistent Bad Block Info"), "inconsistency");
                // Exactly one line is allowed: the re-marked blocks on DUT 0 .. 2 must not be
                // reported as bad.
                c.eq(jobrig::LogCount(run.report, "Re-mark block 1023 is bad"), 1, "re-mark lines");
                c.expect(HasLine(run.report, "Re-mark block 1023 is bad on Skt1"), "re-mark line");
                for (int d = 0; d < 3; ++d) {
                    const std::vector<uint8_t> p = jobrig::ReadPage(run.devices.dut(d), 1023, 0);
                    c.eq(std::string(reinterpret_cast<const char*>(p.data())),
                         std::string("RE-MARK BAD BLOCK MECHANISM IS ENABLED!!"), Dut(d) + " marker");
                    c.expect(p[k.zero_byte] == 0x00, Dut(d) + " zero byte");
                    // For the case with 2096 the mark column must still read 0xFF; for the case
                    // with 2048 this is the same byte as the check before.
                    c.expect(p[2048] == (k.zero_byte == 2048 ? 0x00 : 0xFF), Dut(d) + " mark column");
                }
            }), "") << at;
        }
    }
}

// A socket the zone check fails is failed alone: its blocks that do not fit
// the zone have no block there, the other sockets are blank-checked,
// programmed and verified.
TEST(ZonesJob, AZoneCheckFailsItsSocketAlone) {
    struct Case {
        uint32_t scheme;
        uint32_t bad;   // listed blocks from 200 on DUT 2
        uint32_t last;  // the last logical block
    };
    // Scheme 54 needs 1000 good blocks out of 1024, and 25 bad ones leave 999. Scheme 21 needs
    // 1001 in zone 0, and 24 bad ones leave 1000. In both cases the last logical block has no
    // place on DUT 2.
    for (const Case& k : {Case{54, 25, 999}, Case{21, 24, 1000}}) {
        std::vector<uint32_t> dut2;
        for (uint32_t b = 200; b < 200 + k.bad; ++b) dut2.push_back(b);
        // Programs the first four and the last four logical blocks. The last four include the one
        // that does not fit on DUT 2.
        jobrig::Job job = Job(k.scheme, {{{5}, {}, dut2, {}}}, {{0, 3}, {k.last - 3, k.last}}, {{0, 7}, {990, 1023}});
        job.ops = {"initialize", "powerup", "idcheck", "erase", "blankcheck", "program", "verify", "powerdown"};
        // 30 is above both counts, so the overall limit is not exceeded and the zone check is what
        // fails the socket.
        job.settings = {"BB: max allowed=30"};
        EXPECT_EQ(jobrig::RunJob(job, [&k](const JobRun& run, Checks& c) {
            ExpectSockets(c, run, {true, true, false, true});
            // The zone message counts from 1, so DUT3 is the device with index 2.
            const std::string line = "Too many bad blocks in DUT3 (Zone 0: " + std::to_string(k.bad) + " blks)";
            c.expect(HasLine(run.report, line), "zone line");
            // The operations still report a pass, as the failed socket does not spoil them for the
            // other three.
            for (const char* op : {"blankcheck", "program", "verify"}) c.eq(jobrig::OpText(run.report, op), std::string("pass"), op);
            for (int d : {0, 1, 3}) {
                for (uint32_t b = 0; b < 4; ++b) c.eq(ImageBlockAt(run, d, b), b, Dut(d) + " block " + std::to_string(b));
                // DUT 0 skips its bad block 5, so its last logical block sits one higher: 1000 for
                // scheme 54 and 1001 for scheme 21. DUT 1 and DUT 3 have no bad blocks and keep
                // the logical number.
                const uint32_t phys = d == 0 ? k.last + 1 : k.last;
                c.expect(!jobrig::PageErased(run.devices.dut(d), phys, 0), Dut(d) + " last block programmed");
            }
            // These blocks would have fitted on DUT 2. They stay erased because a socket failed at
            // power-up is not programmed at all.
            for (uint32_t b = 0; b < 4; ++b) c.expect(jobrig::PageErased(run.devices.dut(2), b, 0), "DUT 2 block " + std::to_string(b));
        }), "") << k.scheme;
    }
}

// Good blocks keep their own number here; a bad one is replaced by a block taken from 511
// downwards, passing over bad blocks up there. The upper range is therefore erased along with the
// image blocks.
TEST(ZonesJob, PanReplacesFromTheTopOfTheBootArea) {
    jobrig::Job job = Job(127, {{{3, 10}, {511}, {3, 511}, {}}}, {{0, 11}}, {{0, 11}, {496, 511}});
    EXPECT_EQ(jobrig::RunJob(job, [](const JobRun& run, Checks& c) {
        ExpectSockets(c, run, {true, true, true, true});
        // The first bad block, 3, takes 511 and the next one, 10, takes 510.
        c.eq(ImageBlockAt(run, 0, 511), 3u, "DUT 0 block 511");
        c.eq(ImageBlockAt(run, 0, 510), 10u, "DUT 0 block 510");
        // The neighbours of a bad block are not shifted, unlike in a skip scheme.
        c.eq(ImageBlockAt(run, 0, 4), 4u, "DUT 0 block 4");
        c.eq(ImageBlockAt(run, 0, 11), 11u, "DUT 0 block 11");
        c.eq(ImageBlockAt(run, 1, 3), 3u, "DUT 1 block 3");
        c.eq(ImageBlockAt(run, 1, 10), 10u, "DUT 1 block 10");
        // Block 511 is itself bad on DUT 2, so the replacement for block 3 moves down to 510.
        c.eq(ImageBlockAt(run, 2, 510), 3u, "DUT 2 block 510");
        c.eq(ImageBlockAt(run, 3, 3), 3u, "DUT 3 block 3");
        // DUT 1 has no bad block inside the image range, so no replacement is written even though
        // 511 is bad.
        c.expect(jobrig::BlockErased(run.devices.dut(1), 510), "DUT 1 block 510 erased");
    }), "");
}

// Checks the map page as it was programmed into block 0, and that the image blocks are skipped as
// usual up to the end block. The end is exclusive: with 10, logical block 9 is the last one
// written.
TEST(ZonesJob, Block0MapAndTheSpecialPartitionEnd) {
    jobrig::Job job = Job(247, {{{5}, {}, {2, 7}, {}}}, {{0, 11}}, {{0, 15}});
    job.settings = {"Special partition end block=10"};
    EXPECT_EQ(jobrig::RunJob(job, [](const JobRun& run, Checks& c) {
        ExpectSockets(c, run, {true, true, true, true});
        // DUT 0: map 0, 1, 2, 3, 4, 6, ...; its last entry 0xFFFF.
        const std::vector<uint8_t> map0 = jobrig::ReadPage(run.devices.dut(0), 0, 0);
        c.eq(load_be16(map0.data() + 2 * 4), 4u, "DUT 0 entry 4");
        c.eq(load_be16(map0.data() + 2 * 5), 6u, "DUT 0 entry 5");
        // The map covers blocks 0 .. 1003. One bad block leaves 1003 entries, so index 1002 holds
        // the last block, 1003, and index 1003 is blank.
        c.eq(load_be16(map0.data() + 2 * 1002), 1003u, "DUT 0 entry 1002");
        c.eq(load_be16(map0.data() + 2 * 1003), 0xFFFFu, "DUT 0 entry 1003");
        const std::vector<uint8_t> map2 = jobrig::ReadPage(run.devices.dut(2), 0, 0);
        c.eq(load_be16(map2.data() + 2 * 2), 3u, "DUT 2 entry 2");
        // With 2 and 7 left out, the list runs 0, 1, 3, 4, 5, 6, 8, which puts 8 at index 6.
        c.eq(load_be16(map2.data() + 2 * 6), 8u, "DUT 2 entry 6");
        c.eq(load_be16(map2.data() + 2 * 1001), 1003u, "DUT 2 entry 1001");
        c.eq(load_be16(map2.data() + 2 * 1002), 0xFFFFu, "DUT 2 entry 1002");
        for (uint32_t i = 2 * 1004; i < kPageBytes; ++i) c.expect(map0[i] == 0xFF, "DUT 0 map byte " + std::to_string(i));
        c.expect(jobrig::PageHolds(run.devices.dut(1), 0, 1, std::vector<uint8_t>(kPageBytes, 0xFF)),
                 "DUT 1 block 0 page 1");
        // Image blocks 1 .. 9 skip as usual; 10 and 11 lie past the end block.
        c.eq(ImageBlockAt(run, 0, 6), 5u, "DUT 0 block 6");
        // Logical block 8 moves up by two on DUT 2, past its bad blocks 2 and 7.
        c.eq(ImageBlockAt(run, 2, 10), 8u, "DUT 2 block 10");
        c.eq(ImageBlockAt(run, 1, 9), 9u, "DUT 1 block 9");
        // DUT 1 has no bad blocks, so logical 10 and 11 would land exactly on these two blocks if
        // they were programmed.
        c.expect(jobrig::BlockErased(run.devices.dut(1), 10), "DUT 1 block 10 erased");
        c.expect(jobrig::BlockErased(run.devices.dut(1), 11), "DUT 1 block 11 erased");
    }), "");
}

// With a length of 4, logical 0 .. 3 start at block 0 and logical 4 .. 7 start at block 8. Bad
// blocks shift data inside their own partition, and the room behind the first partition absorbs
// the shift.
TEST(ZonesJob, PhoenixPartitions) {
    jobrig::Job job = Job(203, {{{2}, {9}, {}, {}}}, {{0, 11}}, {{0, 15}});
    job.settings = {"Phoenix FileSystem Partition Length=4"};
    EXPECT_EQ(jobrig::RunJob(job, [](const JobRun& run, Checks& c) {
        ExpectSockets(c, run, {true, true, true, true});
        c.eq(ImageBlockAt(run, 0, 3), 2u, "DUT 0 block 3");
        c.eq(ImageBlockAt(run, 0, 4), 3u, "DUT 0 block 4");
        // Logical 4 still starts at block 8, although bad block 2 pushed logical 3 up to block 4.
        c.eq(ImageBlockAt(run, 0, 8), 4u, "DUT 0 block 8");
        // Block 9 is bad, so logical 4 stays on 8 while 5 and 6 move to 10 and 11.
        c.eq(ImageBlockAt(run, 1, 10), 5u, "DUT 1 block 10");
        c.eq(ImageBlockAt(run, 1, 11), 6u, "DUT 1 block 11");
        c.eq(ImageBlockAt(run, 3, 11), 7u, "DUT 3 block 11");
        // Logical 8 and later are deselected; blocks 5 .. 7 stay blank.
        c.expect(jobrig::BlockErased(run.devices.dut(3), 12), "DUT 3 block 12 erased");
        c.expect(jobrig::BlockErased(run.devices.dut(3), 5), "DUT 3 block 5 erased");
    }), "");
}

// EMP's mark spans spare bytes 0, 1 and 5 (all must be marked): a factory
// mark in spare byte 0 alone, as the simulated devices write it, is no EMP
// bad block, while the plain skip scheme finds it.
TEST(ZonesJob, EmpMarkDescriptionSteersTheScan) {
    // Runs the same marks through both schemes, so a difference in the lists comes from the scheme
    // and not from the devices.
    for (uint32_t scheme : {146u, 1u}) {
        jobrig::Job job = Job(scheme, {{{5}, {}, {}, {1}}}, {{0, 7}}, {{0, 7}});
        // The scan at power-up is all that matters here, so nothing is erased or programmed.
        job.ops = {"initialize", "powerup", "powerdown"};
        job.image.reset();
        EXPECT_EQ(jobrig::RunJob(job, [scheme](const JobRun& run, Checks& c) {
            const bool emp = scheme == 146;
            // Skt4 is DUT 0 with block 5 marked, and Skt1 is DUT 3 with block 1 marked.
            c.expect(HasLine(run.report, emp ? "Skt4 bad blocks= < 0>" : "Skt4 bad blocks= < 1> 5,"), "Skt4 list");
            c.expect(HasLine(run.report, emp ? "Skt1 bad blocks= < 0>" : "Skt1 bad blocks= < 1> 1,"), "Skt1 list");
            if (emp) c.expect(!jobrig::LogHas(run.report, "IFBS"), "IFBS line");
        }), "") << scheme;
    }
}

TEST(ZonesJob, ZonesOnThisDevice) {
    // DUT 1 has block 0 bad and is expected to fail, although a single bad block is far below what
    // the zone can absorb. DUT 0 with block 5 bad passes.
    jobrig::Job job = Job(54, {{{5}, {0}, {}, {}}}, {{0, 11}}, {{0, 15}});
    EXPECT_EQ(jobrig::RunJob(job, [](const JobRun& run, Checks& c) {
        ExpectSockets(c, run, {true, false, true, true});
        // The skip on DUT 0 is visible as logical 5 on block 6, while DUT 2 keeps it on block 5.
        c.eq(ImageBlockAt(run, 0, 6), 5u, "DUT 0 block 6");
        c.eq(ImageBlockAt(run, 2, 5), 5u, "DUT 2 block 5");
    }), "");
}

}  // namespace
