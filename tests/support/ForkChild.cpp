// Forked-child runner for tests that need a process of their own.
#include "tests/support/ForkChild.h"

#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "core/include/FlashProgAPI.h"

#ifdef NANDPROG_COVERAGE
extern "C" void __gcov_dump(void);
#endif

namespace forkchild {

namespace {

void write_all(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

[[noreturn]] void child_main(int fd, const std::function<std::string()>& body) {
    int code = 0;
    std::string report;
    try {
        report = body();
    } catch (const FlashProgError& e) {
        report = "uncaught FlashProgError " + std::to_string(e.code) + ": " + e.text;
        code = kExceptionExit;
    } catch (const std::exception& e) {
        report = std::string("uncaught exception: ") + e.what();
        code = kExceptionExit;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    write_all(fd, report);
    ::close(fd);
#ifdef NANDPROG_COVERAGE
    // _exit skips the exit handlers that write the counts.
    __gcov_dump();
#endif
    ::_exit(code);
}

void decode(int status, Result& r) {
    if (WIFEXITED(status)) {
        r.exited = true;
        r.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        r.signal = WTERMSIG(status);
    }
}

}  // namespace

std::chrono::milliseconds default_limit() {
    if (const char* env = std::getenv("NANDPROG_CHILD_TIMEOUT_S")) {
        char* end = nullptr;
        const long s = std::strtol(env, &end, 10);
        if (end != env && *end == '\0' && s > 0) return std::chrono::seconds(s);
    }
    // Generous: CI runs the three suites side by side, so a sanitized
    // whole-device job may take several times its unloaded wall time. The
    // limit only has to catch a hang before the suite's own time-out.
#if defined(__powerpc__)
    return std::chrono::seconds(750);
#else
    return std::chrono::seconds(150);
#endif
}

Result run(const std::function<std::string()>& body, std::chrono::milliseconds limit) {
    Result r;
    int fds[2];
    if (::pipe(fds) != 0) {
        r.report = std::string("pipe failed: ") + std::strerror(errno);
        return r;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        r.report = std::string("fork failed: ") + std::strerror(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return r;
    }
    if (pid == 0) {
        ::close(fds[0]);
        child_main(fds[1], body);
    }
    ::close(fds[1]);

    // The pipe reaches end of file when the child's last descriptor closes,
    // i.e. at its end; poll bounds the wait for that by the limit.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool eof = false;
    char buf[4096];
    while (!eof) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const ssize_t got = ::read(fds[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            eof = true;
        } else {
            r.report.append(buf, static_cast<size_t>(got));
        }
    }
    ::close(fds[0]);
    if (!eof) {
        r.timed_out = true;
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    decode(status, r);
    return r;
}

std::string Result::describe() const {
    std::string s;
    if (timed_out) s += "timed out and killed; ";
    if (exited) s += "exit code " + std::to_string(exit_code);
    if (signal != 0) s += "ended by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
    if (!exited && signal == 0) s += "child not run";
    s += "; report: \"" + report + "\"";
    return s;
}

::testing::AssertionResult Succeeded(const Result& r) {
    if (r.exited && r.exit_code == 0 && !r.timed_out) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "child failed: " << r.describe();
}

}  // namespace forkchild
