// The rows of the replacement schemes with their own tables and codes:
// PocketMory, Lexmark RBA, HYUNDAI and RBALGE25.
#include "tests/bbm/conformance/RowBuilder.h"

namespace {

using namespace rows;

// Two banks of 512 blocks; every factory-bad block of the checks lies in an
// area whose bad blocks are replaced (area 4 at 10..17, area 7 at 46..511).
std::string PocketMoryTwoBanks() {
    const uint32_t area[7][4] = {{0, 0, 1, 16777216}, {1, 3, 1, 0},   {4, 9, 4, 0},    {10, 17, 8, 0},
                                 {18, 25, 8, 0},      {26, 45, 20, 0}, {46, 511, 466, 0}};
    std::string s;
    const char* const fields[4] = {" Start=", " End=", " Length=", " Option="};
    for (int n = 0; n < 7; ++n) {
        for (int f = 0; f < 4; ++f) {
            s += "PocketMory " + std::to_string(n + 1) + fields[f] + std::to_string(area[n][f]) + "\n";
        }
    }
    return s;
}

std::vector<Row> MakeRows() {
    return {
        R(111).Settings(PocketMoryTwoBanks()).Blocks({{0, 3}, {10, 13}, {18, 18}, {530, 530}}),
        // Block 0's table sector carries 0x00 at the mark position, which a
        // power-down mark scan would take for a bad block 0.
        R(222)
            .Settings("Lex: Manufactory ID=173\nLex: Device ID=218\nLex: Number of Reserved blocks=32\n"
                      "Check BB Marker In DataFile=0\n")
            .Blocks({{0, 3}, {10, 13}}),
        R(218)
            .Blocks({{0, 3}, {10, 13}, {1022, 1023}})
            .Known(conform::kJob,
                   "the checks' factory-bad block 1023 on DUT 0 is a table block, so that socket alone fails as the "
                   "scheme describes (\"Not enough blocks for bad block table area 1023 on DUT4 \"); the other "
                   "three pass"),
        R(271)
            .Refuses(553, "RBALGE25 needs more than 1985 blocks and 2048+64 byte pages", Geo(2048, 8, 2048, 64, 40))
            .Blocks({{0, 3}, {10, 13}, {1976, 1976}}),
    };
}

const conform::RowSet kRows(MakeRows);

}  // namespace
