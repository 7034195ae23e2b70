// The rows of the QMP extensions: two partitions, {0, 7, 4} and {8, 19, 6},
// whose data covers blocks 0-3 and 8-13 (where the power-up bad blocks lie).
#include "tests/bbm/conformance/RowBuilder.h"

namespace {

using namespace rows;

// `count` partitions numbered from `first`: the two above, the rest unused.
std::string Table(uint32_t first, uint32_t count) {
    const uint32_t used[2][3] = {{0, 7, 4}, {8, 19, 6}};
    std::string s;
    for (uint32_t j = 0; j < count; ++j) {
        const uint32_t none[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0};
        const uint32_t* v = j < 2 ? used[j] : none;
        const std::string p = "QMP Partition " + std::to_string(first + j);
        s += p + " Start=" + std::to_string(v[0]) + "\n" + p + " End=" + std::to_string(v[1]) + "\n" + p +
             " Length=" + std::to_string(v[2]) + "\n";
    }
    return s;
}

// The v2.1 table with its data `offset` bytes into the image.
std::string V21Table(uint32_t offset) {
    return "QMP Max Partitions=2\nQMP Data Offset=" + std::to_string(offset) + "\n" + Table(0, 2);
}

std::vector<Row> MakeRows() {
    constexpr uint32_t kBlockBytes = 64 * 2112;
    std::vector<Row> out;
    out.push_back(R(115).Settings(V21Table(0)));
    out.push_back(R(266).Settings(V21Table(kBlockBytes)));
    out.push_back(R(182).Settings(V21Table(kBlockBytes)));
    out.push_back(R(86).Settings(Table(1, 16)));
    out.push_back(R(219).Settings(Table(1, 16)));
    // The power-down scan would read block 0's code bytes as a mark.
    out.push_back(R(261).Settings(Table(1, 16) + "Check BB Marker In DataFile=0\n"));
    return out;
}

const conform::RowSet kRows(MakeRows);

}  // namespace
