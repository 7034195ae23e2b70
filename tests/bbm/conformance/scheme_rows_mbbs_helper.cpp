// The rows of the MBBS schemes: run 1 over blocks 0-7 and the next run over
// 8-19 (where the power-up bad blocks lie), the other partitions not in use.
#include "tests/bbm/conformance/RowBuilder.h"

namespace {

using namespace rows;

std::string MbbsPartitions(const std::vector<std::array<uint32_t, 3>>& parts) {
    std::string s;
    for (size_t j = 0; j < parts.size(); ++j) {
        const std::string p = "ALG_MBBS: Partition " + std::to_string(j);
        s += p + " Start=" + std::to_string(parts[j][0]) + "\n" + p + " Length=" + std::to_string(parts[j][1]) +
             "\n" + p + " Size=" + std::to_string(parts[j][2]) + "\n";
    }
    return s;
}

std::vector<Row> MakeRows() {
    std::vector<Row> out;
    out.push_back(R(243).Settings(MbbsPartitions({{0, 4, 8}, {8, 6, 12}})));
    // Boot-loader groups of three over 0-5; the table window 1020-1023.
    out.push_back(R(249).Settings(MbbsPartitions({{0, 6, 6}, {6, 6, 14}})));
    return out;
}

const conform::RowSet kRows(MakeRows);

}  // namespace
