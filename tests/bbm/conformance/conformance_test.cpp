// Every registered scheme through the harness checks of its row.
#include <set>

#include "tests/bbm/conformance/ConformanceTable.h"

namespace {

using conformtable::Table;

class Conformance : public Table {};

TEST_P(Conformance, Refusal) { Check(conform::kRefusal, conform::CheckRefusal); }
TEST_P(Conformance, Lives) { Check(conform::kLives, conform::CheckLives); }
TEST_P(Conformance, PowerUp) { Check(conform::kPowerUp, conform::CheckPowerUp); }
TEST_P(Conformance, Release) { Check(conform::kRelease, conform::CheckRelease); }
TEST_P(Conformance, AllocationSweep) { Check(conform::kSweep, conform::CheckSweep); }

INSTANTIATE_TEST_SUITE_P(Registry, Conformance, ::testing::ValuesIn(conformtable::Ids()), conformtable::ParamName);

// A row whose scheme is gone would hide a typo in an id.
TEST(ConformanceRows, EachNamesOneRegisteredScheme) {
    const std::vector<uint32_t> ids = conformtable::Ids();
    std::set<uint32_t> seen;
    for (const conform::Row& r : SchemeRows()) {
        EXPECT_TRUE(seen.insert(r.id).second) << "two rows for scheme " << r.id;
        EXPECT_NE(std::find(ids.begin(), ids.end(), r.id), ids.end()) << "row for unregistered scheme " << r.id;
    }
}

}  // namespace
