// The rows of the schemes built first (no bad-block handling, skip, zones,
// boot structures, table pages): one per scheme, the least it needs to run
// a whole job (its settings, a few selected blocks, the image pages it
// reads), and where this device is not one it runs on, its refusal and the
// geometry it is driven on instead.
#include "tests/bbm/conformance/RowBuilder.h"

namespace {

using namespace rows;

// Registry order; blocks default to 0-3 and 10-13 (where the power-up bad
// blocks lie), geometry to this device.
std::vector<Row> MakeRows() {
    const std::vector<host::BlockRange> kWithLast = {{0, 3}, {10, 13}, {1004, 1004}};  // the scheme's own last block
    const std::vector<host::BlockRange> kWithTopTwo = {{0, 3}, {10, 13}, {1022, 1023}};
    std::vector<std::array<uint32_t, 3>> qmp;
    const uint32_t qmp_starts[10] = {0, 4, 8, 16, 24, 64, 128, 256, 512, 1000};
    for (uint32_t i = 0; i < 9; ++i) qmp.push_back({qmp_starts[i], qmp_starts[i + 1] - 1, 1});

    return {
        R(0).Known(conform::kPowerUp, "no bad-block handling: logical blocks sit on bad blocks")
            .Known(conform::kJob, "no bad-block handling: bad blocks are erased and programmed, their sockets fail"),
        R(1),
        R(53).Blocks(kWithLast),
        R(72).Blocks(kWithLast),
        R(39),
        R(51)
            .Refuses(553, "Voicemate2: device too small, needs at least 2037 blocks", Geo(4096, 2, 2048, 64, 20))
            .Host(WorkSpace(2u << 20)),
        R(60).Settings("Bad Block Marker Offset=0\n"),
        R(21),
        R(54),
        R(65)
            .Settings("Voicemate2 - language cnt=4\n")
            .Refuses(553, "Voicemate2: device too small, needs at least 2041 blocks", Geo(4096, 2, 2048, 64, 20))
            .Host(WorkSpace(2u << 20)),
        R(6),
        R(88),
        R(84).Blocks({{0, 3}, {10, 13}, {1000, 1003}}).Image(DpsStructures),
        R(94).Settings("Required good block area: Start block=40\nRequired good block area: Number of blocks=4\n"),
        R(98),
        R(107).Settings("Blocks of Private Area=16\n"),
        R(127),
        // It selects its whole skip area (device - max - 4 blocks): a large
        // allowance keeps that area, and the job, small.
        R(134).Settings("BB: max allowed=1000\n").Blocks({{0, 3}, {10, 13}, {1020, 1023}}).Image(BootStructure(16)),
        R(23),
        R(138),
        R(176),
        R(186),
        R(140),
        R(150),
        R(139),
        R(166),
        R(174).Blocks({{0, 3}, {10, 13}, {999, 1003}}),  // with the five table blocks
        R(146),
        R(181),
        R(177)
            .Refuses(40, "BBM Skip_MX51 only support device with 4096 + 224 bytes page size.", Geo(64, 4, 4096, 224, 8))
            .Blocks({{0, 3}, {10, 13}, {60, 63}})
            .Image(BootStructure(26)),
        R(197)
            .Settings("SMP Partition Number=1\n" + Partitions("SMP Partition", {{0, 262143, 131072}}))
            .Blocks(kWithTopTwo),
        R(192),
        // The file-system partition short, so a job selects a few blocks, not the device.
        R(203).Settings("Phoenix FileSystem Partition Length=12\n"),
        R(209),
        R(169),
        R(227).Blocks(kWithTopTwo),
        R(238).Blocks(kWithLast).Known(conform::kJob,
                                       "the table's factory-bad block 1023 on DUT 0 is the re-mark block, so that "
                                       "socket alone fails as the scheme describes (\"Re-mark block 1023 is bad on "
                                       "Skt4\"); the other three pass"),
        R(242).Blocks(kWithLast),
        R(118)
            .Settings("Pantech_Skip: Boot and DMSS Size (in blocks)=20\nPantech_Skip: Data 1 Size (in blocks)=20\n"
                      "Pantech_Skip: Data 2 Size (in blocks)=30\n")
            .Refuses(553, "Pantech_Skip: device needs at least 2048 blocks, 2048 + 64-byte pages and 8 pages per block",
                     Geo(2048, 8, 2048, 64, 40))
            .Blocks({{0, 3}, {10, 13}, {384, 387}, {1024, 1027}}),  // in the sized part of each partition
        R(247),
        R(251),
        R(254),
        R(267).Settings(Partitions("QMP Partition", qmp)),
    };
}

const conform::RowSet kRows(MakeRows);

}  // namespace
