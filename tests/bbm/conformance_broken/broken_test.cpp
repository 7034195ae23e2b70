// The conformance checks report each broken scheme's fault, and only in the
// check that looks for it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/bbm/conformance_broken/BrokenSchemes.h"
#include "tests/support/Conformance.h"

namespace {

using Check = std::function<std::string(const conform::Row&)>;

struct NamedCheck {
    const char* name;
    Check fn;
};
const std::vector<NamedCheck> kChecks = {{conform::kRefusal, conform::CheckRefusal},
                                         {conform::kLives, conform::CheckLives},
                                         {conform::kPowerUp, conform::CheckPowerUp},
                                         {conform::kRelease, conform::CheckRelease},
                                         {conform::kSweep, conform::CheckSweep}};

struct BrokenCase {
    const char* name;
    broken::Flaw flaw;
    std::vector<std::string> failing;  // the checks that must report it
    std::string phrase;                // in each of their texts
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << "scheme " << broken::IdOf(c.flaw); }
std::string CaseName(const ::testing::TestParamInfo<BrokenCase>& info) { return info.param.name; }

class ConformanceBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(ConformanceBroken, ReportedByItsChecksOnly) {
    const BrokenCase& tc = GetParam();
    conform::Row row;
    row.id = broken::IdOf(tc.flaw);
    for (const NamedCheck& c : kChecks) {
        const std::string out = c.fn(row);
        const bool must_fail = std::find(tc.failing.begin(), tc.failing.end(), c.name) != tc.failing.end();
        if (must_fail) {
            EXPECT_NE(out.find(tc.phrase), std::string::npos) << c.name << ":\n" << out;
        } else {
            EXPECT_EQ(out, "") << c.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ConformanceBroken,
    ::testing::Values(
        BrokenCase{"LeaksHostMemory",
                   broken::kLeaksHostMemory,
                   {conform::kRelease, conform::kSweep},
                   "host memory block #1 (64 bytes"},
        BrokenCase{
            "BeyondDevice", broken::kBeyondDevice, {conform::kPowerUp}, "logical 3 on DUT 2 -> block 1029, beyond"},
        BrokenCase{"PointerOutside",
                   broken::kPointerOutside,
                   {conform::kPowerUp},
                   "logical 1 page 2: 2112 bytes outside the window"},
        BrokenCase{"UninitialisedMember", broken::kUninitialisedMember, {conform::kLives}, "0xA5: counts 1003 1003"},
        BrokenCase{"UncheckedAllocation", broken::kUncheckedAllocation, {conform::kSweep}, "failed: no raise"}),
    CaseName);

// A job that ends at a page by the scheme's own rule passes with the row
// saying so, and is reported without.
TEST(ConformanceEarlyEnd, HoldsWhereTheRowSaysAndIsReportedElsewhere) {
    conform::Row row;
    row.id = broken::IdOf(broken::kEndsAtAPage);
    const std::string unexpected = conform::CheckLives(row);
    EXPECT_NE(unexpected.find("ended at program with 552 \"Under development.\""), std::string::npos) << unexpected;
    row.ends = conform::EarlyEnd{"program", {552, broken::kEndText}};
    for (const NamedCheck& c : kChecks) EXPECT_EQ(c.fn(row), "") << c.name;
    row.ends = conform::EarlyEnd{"verify", {552, broken::kEndText}};
    EXPECT_NE(conform::CheckPowerUp(row).find("the row says verify"), std::string::npos);
}

// A correct scheme passes every check in this executable too.
TEST(ConformanceControl, ThePlainSkipSchemePasses) {
    conform::Row row;
    row.id = 1;
    for (const NamedCheck& c : kChecks) EXPECT_EQ(c.fn(row), "") << c.name;
}

}  // namespace
