// The rows of the i.MX table family and the on-chip ECC partition schemes:
// the table members with partition 2 as the table partition at the device's
// top, the others with two data partitions.
#include "tests/bbm/conformance/RowBuilder.h"

namespace {

using namespace rows;

std::string Two(uint32_t start2, uint32_t end2, uint32_t length2) {
    std::vector<std::array<uint32_t, 3>> parts = {{0, 9, 8}, {start2, end2, length2}};
    for (uint32_t n = 3; n <= 16; ++n) parts.push_back({0xFFFFFFFFu, 0xFFFFFFFFu, 0});
    return Partitions("QMP Partition", parts);
}

std::vector<Row> MakeRows() {
    const std::string table = Two(1016, 1023, 2);
    const std::vector<host::BlockRange> top = {{0, 9}, {1016, 1023}};
    std::vector<Row> out;
    out.push_back(R(220).Settings(table).Blocks(top));
    out.push_back(R(234).Settings(table + "BBT Enabled=1\n").Blocks(top));
    out.push_back(R(252).Settings(table).Blocks(top));
    out.push_back(R(257).Settings(Two(10, 19, 6) + "Internal ECC Starting Block #=10\n"));
    out.push_back(R(259).Settings(Two(10, 19, 6)));
    return out;
}

const conform::RowSet kRows(MakeRows);

}  // namespace
