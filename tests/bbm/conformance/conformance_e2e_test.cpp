// Every registered scheme through a whole job on this device.
#include "tests/bbm/conformance/ConformanceTable.h"

namespace {

class ConformanceJob : public conformtable::Table {};

TEST_P(ConformanceJob, WholeJob) { Check(conform::kJob, conform::CheckJob); }

INSTANTIATE_TEST_SUITE_P(Registry, ConformanceJob, ::testing::ValuesIn(conformtable::Ids()), conformtable::ParamName);

}  // namespace
