// The cursor walks on their own: a pair of logical blocks always on two
// neighbouring good blocks, a bad block costing its whole pair, singles and
// pairs mixed on one cursor, and the limit and device end giving no block.
#include <gtest/gtest.h>

#include "bbm/common/BBWalk.h"
#include "bbm/schemes/partition/SkipWalkPairs.h"
#include "tests/bbm/schemes/partition/PartitionTestUtil.h"

namespace {

using namespace parttest;
using bbmtest::SchemeHarness;

constexpr const char* kFile = "..\\walk_test";
constexpr uint32_t N = kNone;

struct PairCase {
    const char* what;
    BadList bad;
    uint32_t phys_start, pass_below;
    uint32_t singles_before, pairs, singles_after;  // from logical 10
    uint32_t data_end, limit;
    std::vector<uint32_t> map;  // logical 10 on
    bool clipped;
};

void PrintTo(const PairCase& c, std::ostream* os) { *os << c.what; }

class PairWalk : public ::testing::TestWithParam<PairCase> {};

TEST_P(PairWalk, Map) {
    const PairCase& c = GetParam();
    SchemeHarness h(Small(), Select(1));
    BadBlockMgr& m = h.Build();
    ASSERT_EQ(h.PowerUp(c.bad), 0);
    bbm::SocketSkipMaps maps;
    maps.Ensure(m, kFile);
    const bbm::WalkBounds b{c.pass_below, c.data_end, c.limit};
    bbm::WalkCursor cur;
    cur.phys = c.phys_start;
    uint32_t l = 10;
    bbm::SkipWalkSingles(m, 0, l, c.singles_before, b, cur, maps);
    l += c.singles_before;
    bbm::SkipWalkPairs(m, 0, l, c.pairs, b, cur, maps);
    l += 2 * c.pairs;
    bbm::SkipWalkSingles(m, 0, l, c.singles_after, b, cur, maps);
    std::vector<uint32_t> got;
    for (uint32_t k = 10; k < 10 + c.map.size(); ++k) got.push_back(maps.Get(0, k));
    EXPECT_EQ(got, c.map);
    EXPECT_EQ(cur.clipped, c.clipped);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PairWalk,
    ::testing::Values(
        PairCase{"no bad blocks", {}, 10, 10, 0, 3, 0, 16, 127, {10, 11, 12, 13, 14, 15}, false},
        PairCase{"second block of a pair bad", {{11, 1}}, 10, 10, 0, 2, 0, 14, 127, {12, 13, 14, 15}, false},
        PairCase{"a bad pair, then a bad first block", {{10, 1}, {11, 1}, {14, 1}}, 10, 10, 0, 2, 0, 14, 127,
                 {12, 13, 16, 17}, false},
        PairCase{"neighbouring bad blocks across two pairs", {{13, 1}, {14, 1}}, 10, 10, 0, 3, 0, 16, 127,
                 {10, 11, 16, 17, 18, 19}, false},
        // Listed blocks below the pass bound are not this walk's.
        PairCase{"entries below the pass bound", {{8, 1}, {9, 1}, {11, 1}}, 10, 10, 0, 1, 0, 12, 127, {12, 13}, false},
        // A pair starts wherever the singles before it left the cursor.
        PairCase{"singles then pairs then singles", {{11, 1}, {14, 1}}, 10, 10, 2, 1, 2, 16, 127,
                 {10, 12, 15, 16, 17, 18}, false},
        PairCase{"a data pair past the limit", {{12, 1}}, 10, 10, 0, 2, 0, 14, 14, {10, 11, 14, N}, true},
        PairCase{"reserve pair past the limit keeps the walk", {{12, 1}}, 10, 10, 0, 2, 0, 12, 14, {10, 11, 14, 15},
                 false},
        PairCase{"off the device", {}, 124, 124, 0, 3, 0, 16, 127, {124, 125, 126, 127, N, N}, true}),
    [](const ::testing::TestParamInfo<PairCase>& i) { return RowName(i.index, i.param.what); });

}  // namespace
