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
        R(16).Blocks({{0, 3}, {10, 13}, {1003, 1003}}),  // the table block, logical D - max - 1
        R(148).Settings("Bad Block Table Size=20\nBit Mask Table Size=128\n"),
        R(214),
    };
}

const conform::RowSet kRows(MakeRows);

}  // namespace
