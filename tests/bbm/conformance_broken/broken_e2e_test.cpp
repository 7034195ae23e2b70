// The whole-job check reports a scheme that leaves host memory behind.
#include <gtest/gtest.h>

#include "tests/bbm/conformance_broken/BrokenSchemes.h"
#include "tests/support/Conformance.h"

namespace {

TEST(BrokenSchemeJob, HostMemoryLeftIsReported) {
    conform::Row row;
    row.id = broken::IdOf(broken::kLeaksHostMemory);
    const std::string out = conform::CheckJob(row);
    EXPECT_NE(out.find("host memory left"), std::string::npos) << out;
}

}  // namespace
