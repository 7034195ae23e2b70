// The rows of the FlashFX Pro 3.0 and 4.1 block-map schemes and the
// Monahans FX41 composite.
#include "tests/bbm/conformance/RowBuilder.h"

namespace {

using namespace rows;

std::vector<Row> MakeRows() {
    return {
        R(76),
        R(210),
        R(212),
        R(236).Settings("MON: Number of Reserved blocks=16\n"),
    };
}

const conform::RowSet kRows(MakeRows);

}  // namespace
