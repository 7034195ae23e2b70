// The rows of the FlashFX Pro 3.0 copies and the dBBM header schemes.
#include "tests/bbm/conformance/RowBuilder.h"

namespace {

using namespace rows;

std::vector<Row> MakeRows() {
    return {
        R(142),
    };
}

const conform::RowSet kRows(MakeRows);

}  // namespace
