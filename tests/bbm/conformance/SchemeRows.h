// The conformance table's rows: one per registered scheme.
#pragma once

#include <vector>

#include "tests/support/Conformance.h"

const std::vector<conform::Row>& SchemeRows();
