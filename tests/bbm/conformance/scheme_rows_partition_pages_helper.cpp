// The rows of the page-addressed and fixed partition schemes: SMP with two
// partitions, blocks 0-7 with four data blocks and 8-19 with six, on 64-page
// blocks; Palm with its reserve zones at 6-7 and 60-63; EFS with its file
// system from block 20; MTK MTD with two partitions.
#include "tests/bbm/conformance/RowBuilder.h"

namespace {

using namespace rows;

std::string SmpTable() {
    return "SMP Partition Number=2\n" + Partitions("SMP Partition", {{0, 7 * 64, 4 * 64}, {8 * 64, 19 * 64, 6 * 64}});
}

std::vector<Row> MakeRows() {
    std::vector<Row> out;
    for (uint32_t id : {66u, 149u}) out.push_back(R(id).Settings(SmpTable()));
    out.push_back(R(120).Settings(SmpTable()));
    out.push_back(R(215).Settings(SmpTable() + "SWP: Special Range Start Block=10\nSWP: Special Range End Block=13\n"));
    out.push_back(R(93).Settings("PMP: BootCode Parition MaxBB=2\nPMP: Tokens Parition MaxBB=4\n"
                                 "PMP: Tokens Parition Physical Block starts=8\n"
                                 "PMP: OS Image Parition Physical Block starts=64\n"));
    // Image blocks 0-19 from block 0, 20-23 from block 40 (131072 bytes a block).
    out.push_back(R(213).Settings("Partition 0 Physical Start=0\nPartition 0 Data Size=2621440\n"
                                  "Partition 1 Physical Start=5242880\nPartition 1 Data Size=524288\n"));
    for (uint32_t id : {9u, 56u, 43u}) {
        out.push_back(R(id).Settings(
            "EFS: Boot/Code Partition Size=8\nEFS: Image Start block=10\nEFS: Device Start block=20\n"));
    }
    return out;
}

const conform::RowSet kRows(MakeRows);

}  // namespace
