// The conformance table's rows: one per registered scheme. Each family's rows
// file registers its rows with a RowSet, so families add rows without
// touching one another's files.
#pragma once

#include <vector>

#include "tests/support/Conformance.h"

namespace conform {

class RowSet {
public:
    using Maker = std::vector<Row> (*)();
    explicit RowSet(Maker make);
};

}  // namespace conform

// Every family's rows, gathered on first use.
const std::vector<conform::Row>& SchemeRows();
