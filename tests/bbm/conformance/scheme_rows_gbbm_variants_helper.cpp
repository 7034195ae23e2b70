// The rows of the GBBM variants: the GBBM area settings with the RBA at the
// device end and the logical PCB blocks among the selected ones.
#include "tests/bbm/conformance/RowBuilder.h"

namespace {

using namespace rows;

// UBA from block 0, RBA 1000..1023: user blocks 0..999, PCB blocks from 1000.
const char* const kAreas =
    "UBA area: Start block=0\nRBA area: Start block=1000\nRBA area: Number of blocks=24\n"
    "Unlocked area: Start block=500\n";

std::vector<Row> MakeRows() {
    return {
        R(28).Settings(std::string(kAreas) +
                       "OS: Start block=0\nOS: Number of blocks=10\nLPCB location in image file=0\n")
            .Blocks({{0, 3}, {10, 13}, {1000, 1002}}),
        R(112)
            .Settings(std::string(kAreas) +
                      "NumOfPartEntry=1\nPartition 1 ID=256\nPartition 1 Attribute=512\nPartition 1 Start=0\n"
                      "Partition 1 Length=5\nEPIAID=305419896\nEPIASize=4096\nEPIAInf1=SMD image\n")
            .Blocks({{0, 3}, {10, 13}, {1000, 1005}}),
        R(77)
            .Settings(std::string(kAreas) +
                      "Partition 1 ID=256\nPartition 1 Attribute=512\nPartition 1 Start=0\nPartition 1 Length=5\n"
                      "Partition Table Format start size=0\n")
            .Blocks({{0, 3}, {10, 13}, {1000, 1005}}),
    };
}

const conform::RowSet kRows(MakeRows);

}  // namespace
