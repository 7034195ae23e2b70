// The pieces every partition scheme is built from: the settings reader's
// three modes, the table checks, the forward walk and the host buffers.
#include <gtest/gtest.h>

#include <cctype>

#include "bbm/common/BBWalk.h"
#include "bbm/common/PartitionSettingsReader.h"
#include "bbm/schemes/partition/HostBuffer.h"
#include "bbm/schemes/partition/PartitionTable.h"
#include "bbm/schemes/partition/SocketSkipMaps.h"
#include "tests/bbm/schemes/partition/PartitionTestUtil.h"

namespace {

using namespace parttest;
using bbmtest::Raised;
using bbmtest::SchemeHarness;

constexpr const char* kFile = "..\\TestFile";

// ---- PartitionSettingsReader ----

TEST(PartitionSettingsReader, MandatorySetNamesTheMissingSettingAndTheFile) {
    SchemeHarness h(Small(), Select(1) + "QMP Partition 7 Start=3\nQMP Partition 7 End=9\n");
    BadBlockMgr& m = h.Build();
    bbm::PartitionSettingsReader r(m, kFile);
    const char* names[3] = {"QMP Partition %d Start", "QMP Partition %d End", "QMP Partition %d Length"};
    uint32_t v[3] = {0, 0, 0};
    const auto e = Raised([&] { r.RequiredSet(names, 3, 7, v, 12); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, "Missing parameter: QMP Partition 7 Length");
    EXPECT_EQ(e->file, kFile);
    EXPECT_EQ(v[0], 3u);
    EXPECT_EQ(v[1], 9u);
}

TEST(PartitionSettingsReader, PresenceChainStopsAtTheFirstAbsentSetting) {
    // Partition 2 has no Length, so its Size is never asked for even though it is set.
    SchemeHarness h(Small(), Select(1) +
                                 "P 1 Start=4\nP 1 Length=2\nP 1 Size=3\n"
                                 "P 2 Start=8\nP 2 Size=5\n"
                                 "P 3 Length=1\nP 3 Size=1\n");
    BadBlockMgr& m = h.Build();
    bbm::PartitionSettingsReader r(m, kFile);
    const char* names[3] = {"P %d Start", "P %d Length", "P %d Size"};
    struct Case {
        uint32_t n;
        bool all;
        std::array<uint32_t, 3> values;
    };
    for (const Case& c : {Case{1, true, {4, 2, 3}}, Case{2, false, {8, 77, 77}}, Case{3, false, {77, 77, 77}}}) {
        uint32_t v[3] = {77, 77, 77};
        EXPECT_EQ(r.Chain(names, 3, c.n, v), c.all) << c.n;
        EXPECT_EQ((std::array<uint32_t, 3>{v[0], v[1], v[2]}), c.values) << c.n;
    }
}

struct UntilCtx {
    uint32_t values[8][2];
    uint32_t raise_at = 99;  // index whose read raises another error
};

void ReadPair(void* ctx, bbm::PartitionSettingsReader& r, uint32_t i) {
    auto* c = static_cast<UntilCtx*>(ctx);
    c->values[i][0] = r.Required("Partition %d ID", i, 1);
    if (i == c->raise_at) throw FlashProgError{40, 0, "", "other", true};
    c->values[i][1] = r.Required("Partition %d Size", i, 2);
}

TEST(PartitionSettingsReader, UntilMissingEndsAtTheFirstIncompletePartitionWithoutTrace) {
    SchemeHarness h(Small(), Select(1) +
                                 "Partition 0 ID=10\nPartition 0 Size=1\nPartition 1 ID=11\nPartition 1 Size=2\n"
                                 "Partition 2 ID=12\nPartition 3 ID=13\nPartition 3 Size=4\n");
    BadBlockMgr& m = h.Build();
    h.ClearLog();
    const uint32_t thrown = h.Host().exceptions_thrown();
    bbm::PartitionSettingsReader r(m, kFile);
    UntilCtx ctx{};
    EXPECT_EQ(r.UntilMissing(8, ReadPair, &ctx), 2u);  // partition 2 lacks its Size
    EXPECT_EQ(ctx.values[1][1], 2u);
    EXPECT_TRUE(h.Log().empty());
    EXPECT_TRUE(h.Host().diagnostics().entries().empty());
    EXPECT_EQ(h.Host().exceptions_thrown(), thrown + 1);

    // Every partition present: the limit.
    SchemeHarness all(Small(), Select(1) + "Partition 0 ID=1\nPartition 0 Size=1\n");
    bbm::PartitionSettingsReader r1(all.Build(), kFile);
    EXPECT_EQ(r1.UntilMissing(1, ReadPair, &ctx), 1u);

    // Any other error passes on.
    ctx.raise_at = 1;
    const auto e = Raised([&] { r.UntilMissing(8, ReadPair, &ctx); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 40u);
}

// ---- ValidatePartitions ----

struct TableCase {
    const char* what;
    std::vector<Part> parts;  // on 128 blocks; kNone starts are unused
    bool generic;
    const char* refusal;  // nullptr: accepted
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.what; }

class ValidateTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(ValidateTable, RefusesTheFirstBrokenProperty) {
    const TableCase& c = GetParam();
    SchemeHarness h(Small(), Select(1));
    BadBlockMgr& m = h.Build();
    bbm::PartitionTable t;
    t.count = 16;
    for (size_t i = 0; i < c.parts.size(); ++i) {
        bbm::PartitionSpan& s = t.part[i];
        s.start = c.parts[i].start;
        s.end = c.parts[i].end;
        s.length = c.parts[i].length;
        s.size = s.end - s.start + 1;
        s.used = s.start != kNone;
    }
    bbm::PartitionRules rules;
    rules.generic_start_length = c.generic;
    const auto e = Raised([&] { bbm::ValidatePartitions(m, t, rules, kFile); });
    if (c.refusal == nullptr) {
        EXPECT_FALSE(e) << e->text;
        return;
    }
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code, 553u);
    EXPECT_EQ(e->text, c.refusal);
    EXPECT_EQ(e->file, kFile);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ValidateTable,
    ::testing::Values(
        TableCase{"edge table", TwoParts(), false, nullptr},
        TableCase{"last blocks of the device", {{0, 9, 8}, {120, 127, 8}}, false, nullptr},
        TableCase{"next partition inside the reserve", {{0, 9, 8}, {8, 20, 4}}, false, nullptr},
        TableCase{"nothing used", {}, false, "No partition in use."},
        TableCase{"hole before a used partition", {{0, 9, 8}, {kNone, kNone, 0}, {20, 29, 8}}, false,
                  "Partition 3 used after an unused partition."},
        TableCase{"start past end", {{0, 9, 8}, {30, 20, 0}}, false, "Partition Start address exceeds end address."},
        TableCase{"length over size", {{0, 9, 11}}, false, "Partition length exceeds partition size."},
        TableCase{"overlap", {{0, 9, 8}, {7, 20, 4}}, false, "Partition overlap."},
        TableCase{"descending", {{50, 59, 8}, {10, 20, 4}}, false, "Partition overlap."},
        TableCase{"data past the device", {{0, 9, 8}, {120, 127, 10}}, false, "Partition Length is invalid value."},
        TableCase{"used end of all ones", {{5, kNone, 8}}, false, "Partition End Address exceeds device size."},
        TableCase{"generic: data past the device", {{120, 127, 10}}, true, "Partition Length is invalid value."},
        TableCase{"generic: start negative", {{0x80000000u, 127, 1}}, true,
                  "Partition Start Address is invalid value."}),
    [](const ::testing::TestParamInfo<TableCase>& i) { return RowName(i.index, i.param.what); });

// ---- SkipWalkForward ----

// The walk gives logical Start + i the (i + 1)-th good block from Start, as
// the framework's NthGoodUp counts it, for every data entry that fits.
TEST(SkipWalkForward, DataEntriesAreTheNthGoodBlockFromStart) {
    const std::vector<BadList> lists = {
        {}, {{10, 1}}, {{10, 1}, {11, 1}}, {{3, 1}, {12, 1}, {14, 1}}, {{9, 1}, {19, 1}, {20, 1}, {21, 1}}};
    for (size_t k = 0; k < lists.size(); ++k) {
        SchemeHarness h(Small(), Select(1));
        BadBlockMgr& m = h.Build();
        h.PowerUp(lists[k]);
        bbm::SocketSkipMaps maps;
        maps.Ensure(m, kFile);
        const bbm::ForwardWalk w{10, 24, 10, 10, 10 + 12, 21};
        bbm::SkipWalkForward(m, 0, w, maps);
        for (uint32_t l = 10; l < 22; ++l) {
            EXPECT_EQ(maps.Get(0, l), bbm::NthGoodUp(m, 0, l - 10, 10, 22)) << k << " " << l;
        }
        EXPECT_EQ(maps.Get(0, 9), NO_BLOCK);
        EXPECT_EQ(maps.Get(0, 25), NO_BLOCK);
    }
}

TEST(SkipWalkForward, ReservePositionsKeepTheWalkButNeverLeaveTheDevice) {
    SchemeHarness h(Small(), Select(1));
    BadBlockMgr& m = h.Build();
    h.PowerUp({{123, 1}, {124, 1}});
    bbm::SocketSkipMaps maps;
    maps.Ensure(m, kFile);
    // Data 120..123, reserve 124..127, limit 127: the last reserve positions
    // would lie past the device.
    bbm::SkipWalkForward(m, 0, bbm::ForwardWalk{120, 127, 120, 120, 124, 127}, maps);
    const std::vector<uint32_t> want = {120, 121, 122, 125, 126, 127, NO_BLOCK, NO_BLOCK};
    for (uint32_t l = 120; l < 128; ++l) EXPECT_EQ(maps.Get(0, l), want[l - 120]) << l;
}

// ---- HostBuffer ----

TEST(HostBuffer, RefusedAllocationRaisesTheTextAndNothingIsLeft) {
    host::HostConfig cfg;
    cfg.memory.fail_kth = 1;
    SchemeHarness h(Small(), cfg, Select(1));
    BadBlockMgr& m = h.Build();
    {
        bbm::HostBuffer b;
        const auto e = Raised([&] { b.Ensure(m, 64, kFile); });
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code, 553u);
        EXPECT_EQ(e->text, "Malloc is not successful.");
        EXPECT_EQ(b.Bytes(), nullptr);
        uint8_t* p = b.Ensure(m, 64, kFile, "own text");
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(b.Ensure(m, 128, kFile), p);  // kept
        EXPECT_GT(h.Host().memory().live_bytes(), 0u);
    }
    EXPECT_EQ(h.Host().memory().live_bytes(), 0u);
}

}  // namespace
