// The whole-job check reports a scheme that leaves host memory behind, and
// holds a job to the early end its row names.
#include <gtest/gtest.h>

#include "tests/bbm/conformance_broken/BrokenSchemes.h"
#include "tests/support/Conformance.h"

namespace {

TEST(ConformanceBrokenJob, HostMemoryLeftIsReported) {
    conform::Row row;
    row.id = broken::IdOf(broken::kLeaksHostMemory);
    const std::string out = conform::CheckJob(row);
    EXPECT_NE(out.find("host memory left"), std::string::npos) << out;
}

TEST(ConformanceBrokenJob, AnEarlyEndAsTheRowSays) {
    conform::Row row;
    row.id = broken::IdOf(broken::kEndsAtAPage);
    row.ends = conform::EarlyEnd{"program", {552, broken::kEndText}};
    EXPECT_EQ(conform::CheckJob(row), "");
    row.ends = conform::EarlyEnd{"program", {552, "Another text"}};
    EXPECT_NE(conform::CheckJob(row), "");
}

}  // namespace
