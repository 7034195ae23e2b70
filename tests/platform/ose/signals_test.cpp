// Signal buffers: layout, queue order under selections, ownership, limits and
// the pointer handles carried in signals.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "core/include/ByteOrder.h"
#include "tests/platform/ose/shell_fixture.h"

namespace {

using Signals = ShellTest;

// Checks a signal buffer from alloc() to free_buf(): its number fills the first four bytes,
// ownership passes through the queue to the receiver, and receive() takes the earliest queued
// buffer that its selection admits. A selection is a count followed by that many numbers, and a
// count of 0 admits any. Misuse leaves a diagnostic; a bad size gives an attached thread null but
// ends a created process at the call. The last tests carry pointers between processes as 32-bit
// handles.
TEST_F(Signals, AllocWritesNumberBigEndianAndZeroesTheRest) {
    SIGNAL* s = alloc(16, 0x01020304);
    ASSERT_NE(s, nullptr);
    const uint8_t* b = sig_bytes(s);
    const std::vector<uint8_t> got(b, b + 16);
    const std::vector<uint8_t> want = {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(got, want);
    EXPECT_EQ(sigsize(&s), 16u);
    EXPECT_EQ(sender(&s), current_process());
    free_buf(&s);
    EXPECT_EQ(s, nullptr);
    EXPECT_TRUE(ose::diagnostics().empty());
}

TEST_F(Signals, QueueKeepsOrderUnderSelection) {
    const PROCESS host = current_process();
    const PROCESS peer = spawn("peer", [host] {
        for (uint32_t n : {5u, 3u, 6u}) send_new(n, host);
        static const SIGSELECT any[] = {0};
        // Keeps the peer alive while the host examines its buffers; the 1 sent at the end of the
        // test releases it.
        SIGNAL* s = receive(any);
        free_buf(&s);
    });
    static const SIGSELECT three[] = {1, 3};
    static const SIGSELECT any[] = {0};
    // Passes over the queued 5 and takes the 3, waiting if it has not been sent yet. The next two
    // receives then get the 5 and the 6 in their order of sending.
    SIGNAL* a = receive(three);
    SIGNAL* b = receive(any);
    SIGNAL* c = receive(any);
    EXPECT_EQ(signo(a), 3u);
    EXPECT_EQ(signo(b), 5u);
    EXPECT_EQ(signo(c), 6u);
    for (SIGNAL** s : {&a, &b, &c}) {
        EXPECT_EQ(sender(s), peer);
        free_buf(s);
    }
    send_new(1, peer);
}

// A process blocked on {3} leaves other numbers queued, in order, and takes
// the 3 even though it arrived later.
TEST_F(Signals, BlockedReceiverSkipsUnselectedBuffers) {
    const PROCESS host = current_process();
    const PROCESS peer = spawn("peer", [host] {
        static const SIGSELECT three[] = {1, 3};
        static const SIGSELECT any[] = {0};
        SIGNAL* first = receive(three);
        SIGNAL* second = receive(any);
        SIGNAL* third = receive(any);
        // One 16-byte buffer brings the result back: its own number at offset 0, then the three
        // received numbers at 4, 8 and 12.
        SIGNAL* report = alloc(16, 100);
        store_be32(sig_bytes(report) + 4, signo(first));
        store_be32(sig_bytes(report) + 8, signo(second));
        store_be32(sig_bytes(report) + 12, signo(third));
        send(&report, host);
        for (SIGNAL** s : {&first, &second, &third}) free_buf(s);
    });
    // The peer must be blocked on 3 before the sends, so that 5 and 6 reach a waiting receiver and
    // not one that has yet to start.
    wait_idle(peer);
    send_new(5, peer);
    send_new(6, peer);
    wait_idle(peer);  // nothing it would take: still blocked
    EXPECT_TRUE(ose::process_info(peer).blocked);
    send_new(3, peer);
    static const SIGSELECT report_sel[] = {1, 100};
    SIGNAL* r = receive(report_sel);
    EXPECT_EQ(load_be32(sig_bytes(r) + 4), 3u);
    EXPECT_EQ(load_be32(sig_bytes(r) + 8), 5u);
    EXPECT_EQ(load_be32(sig_bytes(r) + 12), 6u);
    free_buf(&r);
}

TEST_F(Signals, SelectionListsSeveralNumbers) {
    const PROCESS self = current_process();
    for (uint32_t n : {9u, 7u, 8u}) send_new(n, self);
    // The leading 2 is the count, so 8 and 7 are admitted, and the 9 at the head of the queue
    // stays there through both receives.
    static const SIGSELECT sel[] = {2, 8, 7};
    SIGNAL* s = receive(sel);
    EXPECT_EQ(signo(s), 7u);  // first queued among the selected, not first listed
    free_buf(&s);
    s = receive(sel);
    EXPECT_EQ(signo(s), 8u);
    free_buf(&s);
    // A null selection admits any number, as a count of 0 does.
    SIGNAL* rest = ose::receive_w_tmo(60000, nullptr);
    EXPECT_EQ(signo(rest), 9u);
    free_buf(&rest);
}

TEST_F(Signals, SendPassesOwnershipAndNullsTheSendersPointer) {
    const PROCESS self = current_process();
    SIGNAL* s = alloc(8, 1);
    SIGNAL* kept = s;
    send(&s, self);
    EXPECT_EQ(s, nullptr);
    // Queued: nobody holds it, so freeing the stale pointer is refused.
    free_buf(&kept);
    // A refused free leaves the caller's pointer as it was, while a successful one sets it to
    // null.
    EXPECT_NE(kept, nullptr);
    EXPECT_TRUE(has_diag("free_buf"));
    SIGNAL* got = ose::receive_w_tmo(60000, nullptr);
    // The receiver gets the very buffer that was sent, not a copy.
    EXPECT_EQ(got, kept);
    free_buf(&got);
    EXPECT_EQ(got, nullptr);
}

TEST_F(Signals, SendToUnknownProcessFreesTheBuffer) {
    SIGNAL* s = alloc(8, 1);
    SIGNAL* stale = s;
    // The buffer is given up even when there is no receiver: the sender's pointer becomes null and
    // the shell frees the buffer, so the caller must not free it again.
    send(&s, 0x7FFFFFFF);
    EXPECT_EQ(s, nullptr);
    EXPECT_TRUE(has_diag("send: no running process 0x7FFFFFFF"));
    EXPECT_EQ(sig_bytes(stale), nullptr);  // gone, and the shell says so
    EXPECT_TRUE(has_diag("sig_bytes: unknown buffer"));
}

TEST_F(Signals, FreeByNonOwnerIsRefusedWithDiagnostic) {
    SIGNAL* mine = alloc(8, 42);
    std::atomic<bool> tried{false};
    const PROCESS other = spawn("other", [&] {
        // A copy is passed because a successful free would clear the pointer. If it is unchanged
        // after the call, the free was refused.
        SIGNAL* borrowed = mine;
        free_buf(&borrowed);
        tried = borrowed == mine;  // untouched: not freed
    });
    wait_ended(other);
    EXPECT_TRUE(tried);
    EXPECT_TRUE(has_diag("free_buf: buffer owned by"));
    EXPECT_TRUE(has_diag("not by other"));
    ASSERT_NE(sig_bytes(mine), nullptr);
    EXPECT_EQ(load_be32(sig_bytes(mine)), 42u);
    free_buf(&mine);
    EXPECT_EQ(mine, nullptr);
}

TEST_F(Signals, DoubleFreeIsADiagnosticNotACrash) {
    SIGNAL* s = alloc(8, 1);
    // The copy is needed because the first free sets s to null; a second free of s would meet the
    // null case instead of the unknown buffer.
    SIGNAL* copy = s;
    free_buf(&s);
    free_buf(&copy);
    EXPECT_TRUE(has_diag("free_buf: unknown buffer"));
    SIGNAL* none = nullptr;
    free_buf(&none);
    EXPECT_TRUE(has_diag("free_buf: null buffer"));
}

struct AllocCase {
    OSBUFSIZE size;
    bool ok;
};

class AllocLimits : public ShellTest, public ::testing::WithParamInterface<AllocCase> {};

TEST_P(AllocLimits, AttachedCallerGetsNullBeyondTheLimits) {
    const AllocCase c = GetParam();
    SIGNAL* s = alloc(c.size, 7);
    EXPECT_EQ(s != nullptr, c.ok);
    // The diagnostic must appear exactly when the size is refused, so an accepted size has to stay
    // silent.
    EXPECT_EQ(has_diag("alloc: size"), !c.ok);
    if (s) {
        EXPECT_EQ(sigsize(&s), c.size);
        // In a buffer of 4 bytes the last one belongs to the number and holds 7, so just the
        // larger buffers have a zeroed byte at their end.
        if (c.size > 4) {
            EXPECT_EQ(sig_bytes(s)[c.size - 1], 0);
        }
        free_buf(&s);
    }
}

// Tests both limits from either side: 3 and 4, then 0x1000 and 0x1001. With 0xFFFFFFFF, adding
// even 1 to the size in 32 bits would wrap to 0.
INSTANTIATE_TEST_SUITE_P(Sizes, AllocLimits,
                         ::testing::Values(AllocCase{0, false}, AllocCase{3, false}, AllocCase{4, true},
                                           AllocCase{8, true}, AllocCase{0x1000, true}, AllocCase{0x1001, false},
                                           AllocCase{0xFFFFFFFFu, false}));

// Platform errors end a created process at the faulty call.
struct PlatformErrorCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table must capture nothing.
    void (*call)();
    const char* diag;
};

class PlatformErrors : public ShellTest, public ::testing::WithParamInterface<PlatformErrorCase> {};

TEST_P(PlatformErrors, EndTheCreatedProcess) {
    const PlatformErrorCase c = GetParam();
    std::atomic<bool> went_on{false};
    const PROCESS p = spawn("faulty", [&] {
        // Runs inside a created process because the outcome depends on the caller: the attached
        // host would get null from alloc() and go on.
        c.call();
        went_on = true;
    });
    wait_ended(p);
    const ose::ProcessInfo info = ose::process_info(p);
    EXPECT_TRUE(info.ended);
    // Such an end counts as a stop and not as an uncaught error. expect_guard_ stays false here,
    // so TearDown() also checks that the guard did not fire.
    EXPECT_TRUE(info.stopped);
    EXPECT_FALSE(went_on);
    EXPECT_TRUE(has_diag(c.diag));
    EXPECT_TRUE(has_diag("(process faulty)"));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, PlatformErrors,
    ::testing::Values(PlatformErrorCase{"alloc_over", [] { alloc(0x1001, 1); }, "alloc: size 4097 outside 4 to 4096"},
                      PlatformErrorCase{"alloc_under", [] { alloc(2, 1); }, "alloc: size 2"},
                      PlatformErrorCase{"exclusion",
                                        [] {
                                            // Read as a signed count, the first word is -1, the
                                            // form that asks for any number except the 3 listed.
                                            // The shell refuses it.
                                            static const SIGSELECT excl[] = {0xFFFFFFFFu, 3};
                                            receive(excl);
                                        },
                                        "exclusion selections"}),
    [](const ::testing::TestParamInfo<PlatformErrorCase>& i) { return std::string(i.param.name); });

using Handles = ShellTest;

TEST_F(Handles, PointersRoundTripAndUnknownWordsAreNull) {
    int a = 0;
    double b = 0;
    const uint32_t wa = ptr_to_word(&a);
    const uint32_t wb = ptr_to_word(&b);
    EXPECT_NE(wa, 0u);
    EXPECT_NE(wb, 0u);
    EXPECT_NE(wa, wb);
    EXPECT_EQ(ptr_to_word(&a), wa);  // one handle per pointer
    EXPECT_EQ(word_to_ptr(wa), &a);
    EXPECT_EQ(word_to_ptr(wb), &b);
    EXPECT_EQ(ptr_to_word(nullptr), 0u);
    EXPECT_EQ(word_to_ptr(0), nullptr);
    EXPECT_EQ(word_to_ptr(0xFFFFFFFFu), nullptr);
    // The word just above the larger handle must be unknown too, so a lookup has to match a handle
    // exactly.
    EXPECT_EQ(word_to_ptr((wa > wb ? wa : wb) + 1), nullptr);
}

// The handle travels in a signal word and is resolved by another process.
TEST_F(Handles, WordInASignalResolvesInTheReceiver) {
    static int target = 0;
    const PROCESS host = current_process();
    const PROCESS peer = spawn("peer", [host] {
        static const SIGSELECT sel[] = {1, 3};
        SIGNAL* s = receive(sel);
        // The handle carries no type, so the receiver must cast to the type whose address the
        // sender converted. If the word were unknown, target would stay 0 and the host's check
        // would fail.
        auto* p = static_cast<int*>(word_to_ptr(load_be32(sig_bytes(s) + 4)));
        if (p) *p = 99;
        free_buf(&s);
        // Size 4 leaves room for the number alone, which is the smallest buffer that alloc()
        // grants.
        send_new(4, host, 4);
    });
    SIGNAL* s = alloc(8, 3);
    store_be32(sig_bytes(s) + 4, ptr_to_word(&target));
    send(&s, peer);
    static const SIGSELECT four[] = {1, 4};
    // The peer sends its answer after writing through the pointer, so the host can read target
    // once the answer has arrived.
    SIGNAL* answer = receive(four);
    EXPECT_EQ(target, 99);
    EXPECT_EQ(sigsize(&answer), 4u);
    free_buf(&answer);
}

}  // namespace
