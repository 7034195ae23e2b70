// The forked-child runner the handshake and job tests rely on.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "tests/platform/ose/shell_fixture.h"
#include "tests/support/ForkChild.h"

namespace {

TEST(ForkChild, ReturnsTheReport) {
    const auto r = forkchild::run([] { return std::string(70000, 'r') + "end"; });  // beyond a pipe buffer
    EXPECT_TRUE(forkchild::Succeeded(r));
    EXPECT_EQ(r.report.size(), 70003u);
    EXPECT_EQ(r.report.substr(70000), "end");
}

TEST(ForkChild, RunsInAnotherProcess) {
    const pid_t parent = ::getpid();
    const auto r = forkchild::run([parent] { return std::string(::getpid() != parent ? "other" : "same"); });
    EXPECT_TRUE(forkchild::Succeeded(r));
    EXPECT_EQ(r.report, "other");
}

TEST(ForkChild, NonzeroExitFails) {
    const auto r = forkchild::run([]() -> std::string { ::_exit(5); });
    EXPECT_FALSE(forkchild::Succeeded(r));
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exit_code, 5);
    EXPECT_FALSE(r.timed_out);
}

TEST(ForkChild, SignalFails) {
    const auto r = forkchild::run([]() -> std::string {
        ::raise(SIGTERM);
        return "survived";
    });
    EXPECT_FALSE(forkchild::Succeeded(r));
    EXPECT_FALSE(r.exited);
    EXPECT_EQ(r.signal, SIGTERM);
    EXPECT_NE(r.describe().find("signal"), std::string::npos);
}

TEST(ForkChild, ExceptionIsReported) {
    const auto r = forkchild::run([]() -> std::string { throw std::runtime_error("boom"); });
    EXPECT_FALSE(forkchild::Succeeded(r));
    EXPECT_EQ(r.exit_code, forkchild::kExceptionExit);
    EXPECT_EQ(r.report, "uncaught exception: boom");
}

TEST(ForkChild, HangingChildIsKilledAtTheLimit) {
    const auto r = forkchild::run(
        []() -> std::string {
            for (;;) ::pause();
        },
        std::chrono::milliseconds(200));
    EXPECT_FALSE(forkchild::Succeeded(r));
    EXPECT_TRUE(r.timed_out);
    EXPECT_EQ(r.signal, SIGKILL);
}

TEST(ForkChild, EnvironmentOverridesTheLimit) {
    ::setenv("NANDPROG_CHILD_TIMEOUT_S", "7", 1);
    EXPECT_EQ(forkchild::default_limit(), std::chrono::seconds(7));
    ::unsetenv("NANDPROG_CHILD_TIMEOUT_S");
    EXPECT_GE(forkchild::default_limit(), std::chrono::seconds(60));
}

// Even when the parent has shell threads (which a child does not get), the
// child's shell starts empty, serves the child and shuts down without waiting
// for a thread that is not there. (The child starts no thread itself: neither
// the emulator nor ThreadSanitizer supports that after a fork from a process
// with live threads, which is why tests fork before the shell starts any.)
using ForkedShell = ShellTest;

TEST_F(ForkedShell, ChildShellDoesNotDependOnParentThreads) {
    static const SIGSELECT any[] = {0};
    const PROCESS parent_peer = spawn("parent-peer", [] {
        SIGNAL* s = receive(any);
        free_buf(&s);
    });
    wait_idle(parent_peer);
    SIGNAL* held = alloc(8, 5);
    const auto r = forkchild::run([parent_peer, held] {
        std::string out = ose::process_info(parent_peer).exists ? "parent-visible" : "fresh";
        out += sig_bytes(held) == nullptr ? " no-buffers" : " old-buffer";
        const PROCESS host = current_process();
        SIGNAL* s = alloc(8, 1);
        send(&s, host);
        SIGNAL* got = ose::receive_w_tmo(60000, any);
        out += got && load_be32(sig_bytes(got)) == 1 ? " served" : " silent";
        free_buf(&got);
        out += " host=" + ose::process_info(host).name;
        ose::shutdown();
        return out;
    });
    ASSERT_TRUE(forkchild::Succeeded(r));
    EXPECT_EQ(r.report, "fresh no-buffers served host=host");
    EXPECT_TRUE(ose::process_info(parent_peer).blocked);  // the parent's shell is untouched
    EXPECT_EQ(load_be32(sig_bytes(held)), 5u);
    free_buf(&held);
    send_new(1, parent_peer);
}

}  // namespace
