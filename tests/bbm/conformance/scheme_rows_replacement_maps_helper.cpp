// The rows of the replacement schemes that write a map page of their own:
// File System style, Samsung Windows CE style, WSP NAND training and the
// HIFFS sector table. Each selects the blocks that hold its map besides the
// default blocks (the schemes that force their map blocks on need nothing).
#include "tests/bbm/conformance/RowBuilder.h"

namespace {

using namespace rows;

std::vector<Row> MakeRows() {
    return {
        R(11),
        // The table block is logical D - max - 1.
        R(16).Blocks({{0, 3}, {10, 13}, {1003, 1003}})
            .Known(conform::kJob,
                   "block 1023 bad on DUT 0: its table entry (1021, FD 03) lies on spare byte 0 of the table "
                   "block's page 1, so the power-down scan finds the table block 1022 bad (\"Inconsistent Bad "
                   "Block Info\"); the program and verify pass"),
        R(148).Settings("Bad Block Table Size=20\nBit Mask Table Size=128\n"),
        R(214),
    };
}

const conform::RowSet kRows(MakeRows);

}  // namespace
