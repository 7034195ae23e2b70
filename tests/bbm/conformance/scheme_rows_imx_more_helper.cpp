// The rows of the further i.MX table schemes: the U-Boot tables with two
// QMP data partitions, its table blocks the device's last two.
#include "tests/bbm/conformance/RowBuilder.h"

namespace {

using namespace rows;

std::vector<Row> MakeRows() {
    std::vector<std::array<uint32_t, 3>> parts = {{0, 7, 4}, {8, 19, 6}};
    for (uint32_t n = 3; n <= 16; ++n) parts.push_back({0xFFFFFFFFu, 0xFFFFFFFFu, 0});
    std::vector<Row> out;
    out.push_back(R(184)
                      .Settings(Partitions("QMP Partition", parts))
                      .Known(conform::kJob, "a bad block among the last four fails its socket: the factory set has "
                                            "one there on DUTs 0, 2 and 3")
                      .Known(conform::kSweep, "the memory refusal hands its text in the file name's place, with no "
                                              "message text"));
    return out;
}

const conform::RowSet kRows(MakeRows);

}  // namespace
