// Host memory: guards, fill, the zero-size block, the cap, fault injection,
// double free, overruns and the leak list.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>

#include "platform/host/HostMemory.h"

namespace {

using host::Diagnostics;
using host::HostMemory;
using host::HostMemoryConfig;

class HostMemoryTest : public ::testing::Test {
protected:
    // Replaces any earlier HostMemory, so call numbers and live blocks start afresh with the given
    // config.
    HostMemory& make(const HostMemoryConfig& cfg = HostMemoryConfig()) {
        mem_.reset(new HostMemory(cfg, diag_));
        return *mem_;
    }
    // Declared before mem_ so that it is destroyed after it, because the memory object reports
    // into it.
    Diagnostics diag_;
    std::unique_ptr<HostMemory> mem_;
};

// Each block lies between two guard areas of 0xFD, and only the requested bytes get the fill
// value. The sizes cover a single byte, a multiple of 4, and values that need rounding.
TEST_F(HostMemoryTest, BlocksAreAlignedFilledAndGuarded) {
    HostMemory& m = make();
    for (uint32_t n : {1u, 5u, 16u, 4097u}) {
        uint8_t* p = static_cast<uint8_t*>(m.alloc(n));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(p[i], 0xA5) << n << " " << i;
        for (uint32_t i = 1; i <= HostMemory::kGuardBytes; ++i) ASSERT_EQ(p[-static_cast<int>(i)], 0xFD);
        // A size is rounded up to a multiple of 4: 5 becomes 8, so bytes 5 to 7 also hold the
        // guard value and run on into the rear guard.
        const uint32_t rounded = (n + 3) / 4 * 4;
        for (uint32_t i = n; i < rounded + HostMemory::kGuardBytes; ++i) ASSERT_EQ(p[i], 0xFD);
        m.free(p);
    }
    EXPECT_EQ(diag_.count(), 0u);
    EXPECT_EQ(m.live_bytes(), 0u);
}

TEST_F(HostMemoryTest, FillByteIsConfigurable) {
    HostMemoryConfig cfg;
    cfg.fill = 0x00;
    HostMemory& m = make(cfg);
    uint8_t* p = static_cast<uint8_t*>(m.alloc(8));
    EXPECT_EQ(p[0], 0x00);
    EXPECT_EQ(p[7], 0x00);
    m.free(p);
}

// A zero-byte request still takes 4 bytes, which gives each caller its own address. Two of them
// make 8 live bytes.
TEST_F(HostMemoryTest, ZeroBytesGivesUniqueBlocks) {
    HostMemory& m = make();
    void* a = m.alloc(0);
    void* b = m.alloc(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(m.live_bytes(), 8u);
    m.free(a);
    m.free(b);
    EXPECT_EQ(diag_.count(), 0u);
}

// The cap counts rounded sizes of live blocks. After 60 bytes, a request for 5 would need 68 and
// is refused, while one for 4 lands exactly on 64 and passes. A refused call uses up a sequence
// number, hence 2.
TEST_F(HostMemoryTest, CapRefusesTheRequestBeyond) {
    HostMemoryConfig cfg;
    cfg.cap_bytes = 64;
    HostMemory& m = make(cfg);
    void* a = m.alloc(60);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(m.alloc(5), nullptr);  // 60 + 8 > 64
    void* b = m.alloc(4);
    EXPECT_NE(b, nullptr);
    ASSERT_EQ(m.refusals().size(), 1u);
    EXPECT_EQ(m.refusals()[0].seq, 2u);
    m.free(a);
    m.free(b);
}

struct FaultCase {
    const char* name;
    HostMemoryConfig cfg;
    std::set<uint32_t> failing;  // call numbers (1-based) answered null
};

class HostMemoryFault : public HostMemoryTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(HostMemoryFault, FailsExactlyTheNamedCalls) {
    HostMemory& m = make(GetParam().cfg);
    std::vector<void*> got;
    for (uint32_t call = 1; call <= 6; ++call) {
        // Call 4 asks for more than the others.
        void* p = m.alloc(call == 4 ? 1000 : 10);
        // Compares in both directions: a named call must fail, and a call that is not named must
        // succeed.
        EXPECT_EQ(p == nullptr, GetParam().failing.count(call) != 0) << "call " << call;
        got.push_back(p);
    }
    EXPECT_EQ(m.calls(), 6u);
    EXPECT_EQ(m.refusals().size(), GetParam().failing.size());
    // Some of these pointers are null. Freeing null must add no diagnostic, as the check below
    // requires.
    for (void* p : got) m.free(p);
    EXPECT_EQ(diag_.count(), 0u);
}

HostMemoryConfig fail_kth(uint32_t k) {
    HostMemoryConfig c;
    c.fail_kth = k;
    return c;
}
HostMemoryConfig fail_from(uint32_t k) {
    HostMemoryConfig c;
    c.fail_from = k;
    return c;
}
HostMemoryConfig fail_above(uint32_t n) {
    HostMemoryConfig c;
    c.fail_above = n;
    return c;
}

INSTANTIATE_TEST_SUITE_P(Hooks, HostMemoryFault,
                         ::testing::Values(FaultCase{"kth", fail_kth(2), {2}}, FaultCase{"first", fail_kth(1), {1}},
                                           FaultCase{"from", fail_from(3), {3, 4, 5, 6}},
                                           FaultCase{"above", fail_above(100), {4}},
                                           FaultCase{"none", HostMemoryConfig(), {}}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(HostMemoryTest, FailedCallsCountTowardsK) {
    // The k-th call is failed even when an earlier one was refused for size.
    HostMemoryConfig cfg;
    cfg.fail_kth = 3;
    cfg.fail_above = 50;
    HostMemory& m = make(cfg);
    EXPECT_NE(m.alloc(4), nullptr);
    EXPECT_EQ(m.alloc(100), nullptr);
    // Call 3 is small enough to pass the size limit, so only the k-th rule can refuse it. Call 2
    // had already been refused but still counted.
    EXPECT_EQ(m.alloc(4), nullptr);
    EXPECT_NE(m.alloc(4), nullptr);
    ASSERT_EQ(m.refusals().size(), 2u);
    EXPECT_EQ(m.refusals()[1].seq, 3u);
}

TEST_F(HostMemoryTest, RequestBeyondThe32BitRangeIsRefusedEvenWithoutACap) {
    HostMemoryConfig cfg;
    // Takes the cap out of play, so the refusals must come from the range check. Rounding
    // 0xFFFFFFFF up to a multiple of 4 would wrap to 0 in 32 bits, whereas 0xFFFFFFF0 already is
    // such a multiple and tests the limit without rounding.
    cfg.cap_bytes = ~uint64_t{0};
    HostMemory& m = make(cfg);
    EXPECT_EQ(m.alloc(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(m.alloc(0xFFFFFFF0u), nullptr);
    ASSERT_EQ(m.refusals().size(), 2u);
    EXPECT_EQ(m.live_bytes(), 0u);
}

TEST_F(HostMemoryTest, DoubleFreeAndForeignPointerAreDiagnosticsOnly) {
    HostMemory& m = make();
    void* p = m.alloc(32);
    void* q = m.alloc(32);
    m.free(p);
    // The second free and the free of a stack address each leave one diagnostic and change nothing
    // else. Freeing null leaves none, so the total is 2.
    m.free(p);
    int local = 0;
    m.free(&local);
    m.free(nullptr);
    EXPECT_EQ(diag_.count(), 2u);
    EXPECT_TRUE(diag_.contains("not a live host memory block"));
    // The other block is still live and intact.
    ASSERT_EQ(m.live_blocks().size(), 1u);
    EXPECT_EQ(m.live_blocks()[0].seq, 2u);
    m.free(q);
    EXPECT_EQ(diag_.count(), 2u);
}

TEST_F(HostMemoryTest, OverrunIsReportedWithSequenceAndSize) {
    HostMemory& m = make();
    void* a = m.alloc(8);
    uint8_t* b = static_cast<uint8_t*>(m.alloc(6));
    // 6 rounds up to 8, so byte 6 still lies inside the block's storage. It is noticed because the
    // rounding bytes hold the guard value too, and the report appears when the block is freed.
    b[6] = 0;  // one byte past the request, inside the rounding
    m.free(b);
    ASSERT_EQ(diag_.count(), 1u);
    EXPECT_EQ(diag_.entries()[0].text, "host memory block #2 (6 bytes) overrun: guard bytes changed");
    m.free(a);
    EXPECT_EQ(diag_.count(), 1u);
}

// A damaged block is reported once. The second check and the later free see the same changed byte
// and stay silent.
TEST_F(HostMemoryTest, UnderrunOfALiveBlockIsFoundOnceByTheCheck) {
    HostMemory& m = make();
    uint8_t* p = static_cast<uint8_t*>(m.alloc(16));
    p[-1] = 0;
    m.check_all();
    m.check_all();
    EXPECT_EQ(diag_.count(), 1u);
    m.free(p);
    EXPECT_EQ(diag_.count(), 1u);
}

// The context is taken when a block is allocated, so the leak is listed under "erase". The size
// shown is the 7 bytes requested, not the rounded 8.
TEST_F(HostMemoryTest, LeakListNamesSequenceSizeAndOperation) {
    HostMemory& m = make();
    m.set_context("initialize");
    void* a = m.alloc(100);
    m.set_context("erase");
    m.alloc(7);  // deliberately leaked
    m.free(a);
    const auto leaks = m.live_blocks();
    ASSERT_EQ(leaks.size(), 1u);
    EXPECT_EQ(leaks[0].seq, 2u);
    EXPECT_EQ(leaks[0].size, 7u);
    EXPECT_EQ(leaks[0].context, "erase");
}

}  // namespace
