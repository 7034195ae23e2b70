// Checks the whole-job tests of the map-page replacement schemes share.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/JobRig.h"

namespace mapjobs {

using Replaced = std::vector<std::pair<uint32_t, uint32_t>>;  // bad block -> replacement

// Program and verify passed and no socket was reported failed.
inline void JobPassed(const jobrig::JobRun& run, jobrig::Checks& c) {
    c.eq(jobrig::OpText(run.report, "program"), std::string("pass"), "program");
    c.eq(jobrig::OpText(run.report, "verify"), std::string("pass"), "verify");
    c.expect(run.report.miscompares.empty(), jobrig::MiscompareText(run.report));
}

// Logical blocks 0 .. n - 1 of DUT d on their own blocks or their replacements.
inline void ExpectBlocks(jobrig::Checks& c, const jobrig::JobRun& run, int d, uint32_t n, const Replaced& replaced) {
    for (uint32_t b = 0; b < n; ++b) {
        uint32_t phys = b;
        for (const auto& r : replaced) {
            if (r.first == b) phys = r.second;
        }
        jobrig::ExpectBlock(c, run, d, b, phys);
    }
}

}  // namespace mapjobs
