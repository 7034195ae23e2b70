// The rows of the partition schemes: each with a table of two partitions
// whose data covers blocks 0-3 and 10-13 (where the power-up bad blocks
// lie), the other fourteen not in use.
#include "tests/bbm/conformance/RowBuilder.h"

namespace {

using namespace rows;

// All 16 partitions under `prefix`: 1 = {0, 7, 4}, 2 = {8, 19, 6}, the rest unused.
std::string TwoPartitions(const char* prefix) {
    std::vector<std::array<uint32_t, 3>> parts = {{0, 7, 4}, {8, 19, 6}};
    for (uint32_t n = 3; n <= 16; ++n) parts.push_back({0xFFFFFFFFu, 0xFFFFFFFFu, 0});
    return Partitions(prefix, parts);
}

std::vector<Row> MakeRows() {
    const std::string qmp = TwoPartitions("QMP Partition");
    std::vector<Row> out;
    for (uint32_t id : {26u, 116u, 114u, 105u, 129u, 153u, 190u, 217u, 221u, 231u}) out.push_back(R(id).Settings(qmp));
    out.push_back(R(136).Settings(TwoPartitions("IMP Partition")));
    return out;
}

const conform::RowSet kRows(MakeRows);

}  // namespace
