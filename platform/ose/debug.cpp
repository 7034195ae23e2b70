// The debug print. Text is assembled per process into lines, so two processes
// printing at once never mix inside a line.
#include <cstdarg>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ose/internal.h"
#include "platform/ose/ose.h"
#include "platform/ose/shell.h"

namespace {

struct Pending {
    std::string process;
    std::string text;
};

struct DebugState {
    std::mutex m;
    std::vector<ose::DebugLine> lines;
    std::map<PROCESS, Pending> pending;
    std::string raw;
    bool echo = false;
};

DebugState& D() {
    static DebugState* d = new DebugState;
    return *d;
}

void append(const char* text, size_t n) {
    const ose::detail::SelfRef self = ose::detail::self_ref();
    DebugState& d = D();
    std::lock_guard<std::mutex> lock(d.m);
    d.raw.append(text, n);
    if (d.echo) {
        std::fwrite(text, 1, n, stderr);
        std::fflush(stderr);
    }
    Pending& pend = d.pending[self.id];
    pend.process = self.name;
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == '\n') {
            d.lines.push_back({pend.process, pend.text, true});
            pend.text.clear();
        } else {
            pend.text.push_back(text[i]);
        }
    }
}

}  // namespace

void dbgprintf(const char* fmt, ...) {
    if (fmt == nullptr) return;
    va_list ap;
    va_start(ap, fmt);
    va_list again;
    va_copy(again, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    if (n > 0) {
        std::string out(static_cast<size_t>(n) + 1, '\0');
        std::vsnprintf(&out[0], out.size(), fmt, again);
        append(out.data(), static_cast<size_t>(n));
    }
    va_end(again);
}

void dbgwrite(const char* text) {
    if (text == nullptr) return;
    append(text, std::char_traits<char>::length(text));
}

namespace ose {

std::vector<DebugLine> debug_lines() {
    DebugState& d = D();
    std::lock_guard<std::mutex> lock(d.m);
    return d.lines;
}

void debug_clear() {
    DebugState& d = D();
    std::lock_guard<std::mutex> lock(d.m);
    d.lines.clear();
    d.pending.clear();
    d.raw.clear();
}

void debug_echo(bool on) {
    DebugState& d = D();
    std::lock_guard<std::mutex> lock(d.m);
    d.echo = on;
}

void debug_flush() {
    DebugState& d = D();
    std::lock_guard<std::mutex> lock(d.m);
    for (auto& [id, pend] : d.pending) {
        if (!pend.text.empty()) d.lines.push_back({pend.process, pend.text, false});
    }
    d.pending.clear();
}

std::string debug_raw() {
    DebugState& d = D();
    std::lock_guard<std::mutex> lock(d.m);
    return d.raw;
}

}  // namespace ose

namespace ose::detail {

void debug_fork_prepare() {
    D().m.lock();
}
void debug_fork_parent() {
    D().m.unlock();
}
void debug_fork_child() {
    D().m.unlock();
}

}  // namespace ose::detail
