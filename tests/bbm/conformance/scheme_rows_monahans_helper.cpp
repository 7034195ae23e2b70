// The rows of the Monahans relocation-table schemes and "Boot Rom": the
// reserve they must be told, the table page's codes on.
#include "tests/bbm/conformance/RowBuilder.h"

namespace {

using namespace rows;

std::vector<Row> MakeRows() {
    const std::string kReserve = "MON: Number of Reserved blocks=16\nSpare area=1\n";
    return {
        R(108).Settings(kReserve),
        R(201).Settings(kReserve),
        R(225).Settings("RBA area: Number of blocks=10\n"),
        R(230).Settings(kReserve),
        R(233).Settings(kReserve),
        R(248).Settings(kReserve),
    };
}

const conform::RowSet kRows(MakeRows);

}  // namespace
