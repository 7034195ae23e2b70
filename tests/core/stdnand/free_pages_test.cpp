// The single-page free-page services: CheckPageFree records an all-0xFF page,
// SkipPageAsFree answers from the maps as the settings ask.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/stdnand/dataops_helper.h"

namespace {

using stdnandtest::Checks;
using stdnandtest::Direct;
using stdnandtest::Job;
using stdnandtest::RunDirect;

struct FreeCase {
    const char* name;
    std::vector<std::string> settings;
    // SkipPageAsFree of (2, 5) after an erased page was recorded there; of
    // (2, 6) after a written page; of (2, 7) after a page whose first 100
    // bytes only are looked at and erased.
    int erased, written, prefix;
};

class FreePageServices : public ::testing::TestWithParam<FreeCase> {};

TEST_P(FreePageServices, RecordAndAnswer) {
    const FreeCase& t = GetParam();
    Job j;
    j.settings = t.settings;
    j.settings.push_back("Bad block handling type=1");
    const std::string out = RunDirect(j, [&](Direct& d, Checks& c) {
        c.expect(d.op("initialize", [&] { d.alg().Initialize(); }), "initialize " + d.error().text);
        StdNand& a = d.alg();
        std::vector<uint8_t> erased(dataops::kPageBytes, 0xFF), written(dataops::kPageBytes, 0xFF);
        written[2000] = 0x12;
        c.eq(a.CheckPageFree(erased.data(), 2, 5, dataops::kPageBytes), 1, "result");
        c.eq(a.CheckPageFree(written.data(), 2, 6, dataops::kPageBytes), 1, "result");
        c.eq(a.CheckPageFree(written.data(), 2, 7, 100), 1, "result");
        c.eq(a.SkipPageAsFree(2, 5), t.erased, "erased page");
        c.eq(a.SkipPageAsFree(2, 6), t.written, "written page");
        c.eq(a.SkipPageAsFree(2, 7), t.prefix, "page judged by its first words");
        c.eq(a.SkipPageAsFree(2, 8), 0, "page never recorded");
        // Outside the image or the block: nothing recorded, nothing left out.
        c.eq(a.CheckPageFree(erased.data(), 1024, 0, dataops::kPageBytes), 1, "beyond the image");
        c.eq(a.SkipPageAsFree(1024, 0), 0, "beyond the image");
        c.eq(a.CheckPageFree(erased.data(), 3, 0, dataops::kPageBytes), 1, "block 3 page 0");
        c.eq(a.SkipPageAsFree(2, 64), 0, "page number beyond the block");
        c.eq(a.CheckPageFree(nullptr, 2, 9, dataops::kPageBytes), 1, "no data");
    });
    EXPECT_EQ(out, "") << t.name;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, FreePageServices,
    ::testing::Values(FreeCase{"Neither", {}, 0, 0, 0}, FreeCase{"SkipFreePages", {"Skip Free Pages=1"}, 1, 0, 1},
                      // The last-free-space map is built by the program's block scan only.
                      FreeCase{"SkipLastFreeSpaceOnly", {"Skip Last Free Space=1"}, 0, 0, 0}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
