// The row of "MTK File Trans format": two code partitions (the second with a
// map) and one FS region, whose placement table the image carries after the
// pattern block.
#include <string>

#include "tests/bbm/conformance/RowBuilder.h"

namespace {

using namespace rows;

std::string MtkPartitions() {
    // Start, Size, CodeFlag, MFlag; the rest undefined.
    const uint32_t parts[3][4] = {{0, 4, 1, 0}, {4, 8, 1, 1}, {16, 256, 0, 4}};
    std::string s;
    for (uint32_t j = 0; j < 16; ++j) {
        const uint32_t none[4] = {0xFFFFFFFFu, 0, 1, 0};
        const uint32_t* v = j < 3 ? parts[j] : none;
        const char* what[4] = {"Start", "Size", "CodeFlag", "MFlag"};
        for (int i = 0; i < 4; ++i) {
            s += "MTK Partition " + std::to_string(j + 1) + " " + what[i] + "=" + std::to_string(v[i]) + "\n";
        }
    }
    return s;
}

// Blocks 16 .. 19 hold the FS blocks, 20 the pattern block, 21 the table.
void PlacementTable(const Geometry&, const PageAt& at) {
    uint8_t* page = at(21, 0);
    for (uint32_t i = 0; i < 4; ++i) store_le32(page + 4 * i, i);
}

std::vector<Row> MakeRows() { return {R(99).Settings(MtkPartitions()).Blocks({{0, 3}, {4, 5}, {16, 20}}).Image(PlacementTable)}; }

const conform::RowSet kRows(MakeRows);

}  // namespace
