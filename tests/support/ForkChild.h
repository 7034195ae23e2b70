// Runs a test body in a forked child, for tests that need a fresh module life
// (a handshake, a job) or that may crash.
//
// Fork from the test body before the test process has touched the module or
// the shell: the child has only the forking thread and must not rely on any
// thread of the parent. (A child forked while the parent has live threads
// cannot start threads under qemu-user or ThreadSanitizer; tests run one per
// process under ctest, so a test that forks first meets no live thread.) The child runs the callable, writes the string it
// returns through a pipe and ends with _exit(), never returning into the test
// framework. The parent enforces a wall-clock limit, kills and reaps the child
// when it passes, and reports how the child ended.
//
//   TEST(Handshake, Normal) {
//       const auto r = forkchild::run([] {
//           const PROCESS lm = ose::load_module_start();
//           ...
//           return std::string(answer_ok ? "ok" : "no answer");
//       });
//       ASSERT_TRUE(forkchild::Succeeded(r));   // exit 0, no signal, no time-out
//       EXPECT_EQ(r.report, "ok");
//   }
//
// Assertions inside the callable are lost with the child: put what the parent
// should check into the returned report instead.
//
// Exit codes of the child: 0 when the callable returned, kExceptionExit when
// it threw (the report then holds the exception's text). A sanitizer report
// ends the child with a nonzero status or a signal, which Succeeded() fails.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace forkchild {

constexpr int kExceptionExit = 3;

struct Result {
    bool exited = false;     // ended through exit()/_exit()
    int exit_code = -1;      // valid when exited
    int signal = 0;          // the signal that ended it, else 0
    bool timed_out = false;  // killed by the parent at the limit
    std::string report;      // what the callable returned
    std::string describe() const;
};

// The default limit: 150 s, five times that on the emulated PowerPC build;
// NANDPROG_CHILD_TIMEOUT_S (seconds) overrides both.
std::chrono::milliseconds default_limit();

Result run(const std::function<std::string()>& body, std::chrono::milliseconds limit = default_limit());

// Passes only for a child that returned normally with exit code 0.
::testing::AssertionResult Succeeded(const Result& r);

}  // namespace forkchild
