// Processes: identities, the attached host, stopping, the last guard, the
// answer-or-idle wait and shutdown.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "core/include/FlashProgAPI.h"
#include "tests/platform/ose/shell_fixture.h"

namespace {

using Processes = ShellTest;

// Checks the life of shell processes: creation, stopping, uncaught errors, waiting for an answer,
// and shutdown. Created bodies run beside the attached host, so the tests call wait_idle() before
// acting on a process that should be blocked and wait_ended() before reading what a body left
// behind. Flags set by destructors show whether a body was unwound. kAny has a count of 0 and so
// selects any number.
const SIGSELECT kAny[] = {0};

TEST_F(Processes, CreatedProcessesHaveRisingIdsAndRecordedAttributes) {
    std::atomic<PROCESS> seen{0};
    const PROCESS a = ose::create_process("alpha", 20, 0x1000, [&] { seen = current_process(); });
    const PROCESS b = ose::create_process("beta", 7, 0x400, [] {});
    EXPECT_GE(a, 0x10001u);
    EXPECT_EQ(b, a + 1);
    // The body of a must have finished before `seen` is compared. The attributes of b are read
    // without such a wait, as they are recorded at creation.
    wait_ended(a);
    EXPECT_EQ(seen, a);
    const ose::ProcessInfo ia = ose::process_info(a);
    EXPECT_TRUE(ia.exists);
    EXPECT_EQ(ia.name, "alpha");
    EXPECT_EQ(ia.priority, 20u);
    EXPECT_EQ(ia.stack, 0x1000u);
    EXPECT_TRUE(ia.ended);
    EXPECT_FALSE(ia.stopped);  // returned by itself
    const ose::ProcessInfo ib = ose::process_info(b);
    EXPECT_EQ(ib.priority, 7u);
    EXPECT_EQ(ib.stack, 0x400u);
    EXPECT_FALSE(ose::process_info(0).exists);
}

TEST_F(Processes, TheTestThreadAttachesAsHost) {
    const PROCESS me = current_process();
    // Asking again must give the same id; the thread is not attached a second time.
    EXPECT_EQ(current_process(), me);
    EXPECT_EQ(ose::process_info(me).name, "host");
}

// Sets *flag when its scope is left, whether by return or by unwinding. It keeps just a pointer,
// so the flag must outlive the process body.
struct SetOnDestroy {
    std::atomic<bool>* flag;
    ~SetOnDestroy() { *flag = true; }
};

TEST_F(Processes, StopOfSelfUnwindsTheProcess) {
    std::atomic<bool> unwound{false};
    std::atomic<bool> went_on{false};
    const PROCESS p = spawn("self-stopper", [&] {
        SetOnDestroy guard{&unwound};
        // Stopping oneself does not return: the stack unwinds from here, which destroys `guard`
        // and skips the assignment below.
        stop(current_process());
        went_on = true;
    });
    wait_ended(p);
    const ose::ProcessInfo info = ose::process_info(p);
    EXPECT_TRUE(info.ended);
    EXPECT_TRUE(info.stopped);
    EXPECT_TRUE(unwound);
    EXPECT_FALSE(went_on);
    EXPECT_TRUE(ose::diagnostics().empty());
}

TEST_F(Processes, StopOfAnotherEndsItInItsReceive) {
    std::atomic<bool> unwound{false};
    std::atomic<bool> received{false};
    const PROCESS p = spawn("waiter", [&] {
        SetOnDestroy guard{&unwound};
        SIGNAL* s = receive(kAny);
        received = true;
        free_buf(&s);
    });
    // The process must have reached its receive first. Stopped earlier, it might not have built
    // `guard`, and `unwound` would stay false.
    wait_idle(p);
    stop(p);
    // `stopped` is already set when stop() returns, while `ended` is checked after the wait, since
    // the process still has to unwind.
    EXPECT_TRUE(ose::process_info(p).stopped);
    wait_ended(p);
    EXPECT_TRUE(ose::process_info(p).ended);
    EXPECT_TRUE(unwound);
    EXPECT_FALSE(received);
    // A stopped process takes no more signals.
    send_new(1, p);
    EXPECT_TRUE(has_diag("send: no running process"));
}

TEST_F(Processes, StopOfTheAttachedHostCannotUnwindIt) {
    const PROCESS me = current_process();
    stop(me);  // returns: the shell did not start this thread
    EXPECT_TRUE(has_diag("keeps running"));
    EXPECT_TRUE(ose::process_info(me).stopped);
    send_new(1, me);
    EXPECT_EQ(ose::receive_w_tmo(60000, kAny), nullptr);  // stopped: at once null
}

TEST_F(Processes, UncaughtFlashProgErrorFiresTheGuard) {
    // TearDown() fails a test that ends with the guard fired unless this is set.
    expect_guard_ = true;
    const PROCESS p = spawn("raiser", [] {
        FlashProgError e;
        e.code = 37;
        throw e;
    });
    wait_ended(p);
    EXPECT_TRUE(ose::guard_fired());
    EXPECT_TRUE(ose::process_info(p).ended);
    EXPECT_TRUE(ose::process_info(p).stopped);
    bool found = false;
    for (const auto& l : ose::debug_lines()) {
        found |= l.process == "raiser" && l.text == "process raiser ended by uncaught error 37" && l.terminated;
    }
    EXPECT_TRUE(found);
    // Clearing the diagnostics also resets the guard.
    ose::diagnostics_clear();
    EXPECT_FALSE(ose::guard_fired());
}

// A peer answering requests of number 10 with 11, ignoring 20.
PROCESS spawn_answerer() {
    // The loop has no exit of its own; the shutdown in TearDown() ends the process in its receive.
    return ShellTest::spawn("answerer", [] {
        for (;;) {
            SIGNAL* s = receive(kAny);
            if (load_be32(sig_bytes(s)) == 10) {
                // The sender is read from the buffer, so this must come before free_buf().
                PROCESS from = sender(&s);
                ShellTest::send_new(11, from);
            }
            free_buf(&s);
        }
    });
}

TEST_F(Processes, WaitAnswerOrIdleReturnsTheAnswer) {
    const PROCESS peer = spawn_answerer();
    send_new(10, peer);
    static const SIGSELECT eleven[] = {1, 11};
    // Starts as true so that the check below proves the call wrote false. The following tests do
    // the same.
    bool timed_out = true;
    SIGNAL* s = ose::wait_answer_or_idle(eleven, peer, 60000, &timed_out);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(signo(s), 11u);
    EXPECT_FALSE(timed_out);
    free_buf(&s);
}

// Decided as soon as the peer blocks again, long before the limit.
TEST_F(Processes, WaitAnswerOrIdleDecidesNoAnswerWithoutTheLimit) {
    const PROCESS peer = spawn_answerer();
    send_new(20, peer);
    static const SIGSELECT eleven[] = {1, 11};
    bool timed_out = true;
    // With the largest possible limit, a prompt return shows that the peer's blocking decided the
    // matter and not the time.
    EXPECT_EQ(ose::wait_answer_or_idle(eleven, peer, 0xFFFFFFFFu, &timed_out), nullptr);
    EXPECT_FALSE(timed_out);
    EXPECT_TRUE(ose::process_info(peer).blocked);
}

// The peer waits for 3 only; a queued 4 cannot be answered.
TEST_F(Processes, WaitAnswerOrIdleSeesTheWatchedSelection) {
    const PROCESS host = current_process();
    const PROCESS peer = spawn("picky", [host] {
        static const SIGSELECT three[] = {1, 3};
        SIGNAL* s = receive(three);
        free_buf(&s);
        send_new(3, host);
        for (;;) {
            s = receive(kAny);
            free_buf(&s);
        }
    });
    send_new(4, peer);
    static const SIGSELECT four[] = {1, 4};
    bool timed_out = true;
    // The 4 is still in the peer's queue, yet the peer counts as idle because its receive selects
    // 3. A test for an empty queue would wait here until the limit.
    EXPECT_EQ(ose::wait_answer_or_idle(four, peer, 0xFFFFFFFFu, &timed_out), nullptr);
    EXPECT_FALSE(timed_out);
    send_new(3, peer);  // queued behind the 4 but selected
    static const SIGSELECT three[] = {1, 3};
    // The peer takes the 3 past the waiting 4 and answers with a 3 before its loop gets to the 4.
    SIGNAL* s = ose::wait_answer_or_idle(three, peer, 0xFFFFFFFFu, &timed_out);
    ASSERT_NE(s, nullptr);
    free_buf(&s);
}

TEST_F(Processes, WaitAnswerOrIdleTreatsAnEndedPeerAsIdle) {
    const PROCESS peer = spawn("short", [] {});
    bool timed_out = true;
    EXPECT_EQ(ose::wait_answer_or_idle(kAny, peer, 0xFFFFFFFFu, &timed_out), nullptr);
    EXPECT_FALSE(timed_out);
    EXPECT_TRUE(ose::process_info(peer).ended);
}

// A peer busy outside the shell never becomes idle: the limit decides.
TEST_F(Processes, WaitAnswerOrIdleFlagsTheLimit) {
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    const PROCESS peer = spawn("busy", [&] {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return release; });
    });
    bool timed_out = false;
    EXPECT_EQ(ose::wait_answer_or_idle(kAny, peer, 20, &timed_out), nullptr);
    EXPECT_TRUE(timed_out);
    EXPECT_TRUE(has_diag("no answer from"));
    {
        // Changing the flag under the mutex keeps the wake-up from falling between the peer's
        // check and its wait.
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    // The peer uses m, cv and release on this stack, so the test must not return before it has
    // ended.
    wait_ended(peer);
}

TEST_F(Processes, ReceiveWithLimitAnswersNullWhenNothingComes) {
    EXPECT_EQ(ose::receive_w_tmo(10, kAny), nullptr);
    const PROCESS me = current_process();
    // A process may send to itself; the signal is queued, and the receive below finds it.
    send_new(8, me);
    SIGNAL* s = ose::receive_w_tmo(10, kAny);
    ASSERT_NE(s, nullptr);
    free_buf(&s);
}

TEST_F(Processes, ShutdownStopsAndJoinsEveryProcess) {
    std::atomic<bool> f1{false}, f2{false};
    const PROCESS a = spawn("a", [&] {
        SetOnDestroy g{&f1};
        receive(kAny);
    });
    const PROCESS b = spawn("b", [&] {
        SetOnDestroy g{&f2};
        receive(kAny);
    });
    // Both bodies must have built their flag objects before the shutdown, or a flag could stay
    // false.
    wait_idle(a);
    wait_idle(b);
    // Owned by the host and not freed by the test, so it shows that the shutdown also releases
    // buffers of an attached thread.
    SIGNAL* held = alloc(8, 1);
    (void)held;
    ose::shutdown();
    EXPECT_TRUE(f1);
    EXPECT_TRUE(f2);
    EXPECT_FALSE(ose::process_info(a).exists);
    EXPECT_FALSE(ose::process_info(b).exists);
    EXPECT_EQ(sig_bytes(held), nullptr);  // every buffer freed
    // Afterwards the shell serves again, with ids that are not reused.
    const PROCESS c = spawn("c", [] {});
    EXPECT_GT(c, b);
    EXPECT_EQ(ose::process_info(current_process()).name, "host");
}

}  // namespace
