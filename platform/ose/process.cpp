// Processes, signal buffers and their queues. One lock guards the whole
// kernel state; one condition variable carries every change (a queued buffer,
// a process blocking or ending), so the waits re-check their own predicate.
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/include/ByteOrder.h"
#include "core/include/FlashProgAPI.h"
#include "platform/ose/internal.h"
#include "platform/ose/ose.h"
#include "platform/ose/shell.h"

struct SIGNAL {
    OSBUFSIZE size = 0;
    PROCESS owner = 0;
    PROCESS sender = 0;
    bool queued = false;
    std::unique_ptr<uint8_t[]> bytes;
};

namespace {

using Clock = std::chrono::steady_clock;

// Unwinds a created process; only the trampoline catches it.
struct StopToken {};

constexpr PROCESS kFirstId = 0x10001;
constexpr uint32_t kDefaultSignalLimit = 0x1000;

struct Pcb {
    PROCESS id = 0;
    std::string name;
    uint32_t priority = 0;
    uint32_t stack = 0;
    bool attached = false;
    bool blocked = false;
    std::vector<SIGSELECT> sel;  // selection while blocked; empty = any
    bool stopped = false;
    bool ended = false;
    std::deque<SIGNAL*> queue;
    std::thread thread;
};

struct Kernel {
    std::mutex m;
    std::unique_ptr<std::condition_variable> cv = std::make_unique<std::condition_variable>();
    std::map<PROCESS, std::unique_ptr<Pcb>> procs;
    std::unordered_map<const SIGNAL*, std::unique_ptr<SIGNAL>> bufs;
    PROCESS next_id = kFirstId;
    uint64_t gen = 1;
    bool host_named = false;
    std::vector<ose::Diagnostic> diags;
    bool guard = false;
    uint32_t signal_limit = kDefaultSignalLimit;
    bool module_started = false;
    ose::LoadConfig config;
};

void register_fork_handlers();

// Never destroyed: threads may still be blocked in it at exit.
Kernel& K() {
    static Kernel* k = [] {
        auto* fresh = new Kernel;
        register_fork_handlers();
        return fresh;
    }();
    return *k;
}

struct Binding {
    uint64_t gen = 0;
    PROCESS id = 0;
    ~Binding();
};
thread_local Binding tl;

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// Caller holds k.m.
void diag_locked(Kernel& k, const std::string& text) {
    k.diags.push_back({text});
    std::fprintf(stderr, "ose: %s\n", text.c_str());
}

Pcb* find_locked(Kernel& k, PROCESS id) {
    auto it = k.procs.find(id);
    return it == k.procs.end() ? nullptr : it->second.get();
}

Pcb* self_locked(Kernel& k) {
    if (tl.gen == k.gen) {
        if (Pcb* p = find_locked(k, tl.id)) return p;
    }
    auto p = std::make_unique<Pcb>();
    p->id = k.next_id++;
    p->attached = true;
    p->name = k.host_named ? format("attached-%X", p->id) : std::string("host");
    k.host_named = true;
    tl.gen = k.gen;
    tl.id = p->id;
    Pcb* raw = p.get();
    k.procs.emplace(raw->id, std::move(p));
    return raw;
}

Binding::~Binding() {
    if (gen == 0) return;
    Kernel& k = K();
    std::lock_guard<std::mutex> lock(k.m);
    if (gen != k.gen) return;
    Pcb* p = find_locked(k, id);
    if (p && p->attached) {
        p->ended = true;
        p->blocked = false;
        k.cv->notify_all();
    }
}

bool can_unwind(const Pcb* p) {
    return !p->attached && std::uncaught_exceptions() == 0;
}

// A platform error ends a created caller; an attached one gets the diagnostic.
void platform_error(Kernel& k, Pcb* p, const std::string& text) {
    diag_locked(k, text + format(" (process %s)", p->name.c_str()));
    if (can_unwind(p)) {
        p->stopped = true;
        throw StopToken{};
    }
}

uint32_t signo_of(const SIGNAL* s) {
    return load_be32(s->bytes.get());
}

bool selected(const std::vector<SIGSELECT>& sel, const SIGNAL* s) {
    if (sel.empty()) return true;
    const uint32_t n = signo_of(s);
    for (SIGSELECT v : sel) {
        if (v == n) return true;
    }
    return false;
}

std::deque<SIGNAL*>::iterator first_selected(Pcb* p, const std::vector<SIGSELECT>& sel) {
    for (auto it = p->queue.begin(); it != p->queue.end(); ++it) {
        if (selected(sel, *it)) return it;
    }
    return p->queue.end();
}

// Reads the selection {n, s1..sn}; {0} or null = any. False for an exclusion.
bool read_selection(const SIGSELECT* sel, std::vector<SIGSELECT>& out) {
    out.clear();
    if (sel == nullptr) return true;
    const uint32_t n = sel[0];
    if (static_cast<int32_t>(n) < 0) return false;
    out.assign(sel + 1, sel + 1 + n);
    return true;
}

SIGNAL* take_locked(Kernel& k, Pcb* p, std::deque<SIGNAL*>::iterator it) {
    SIGNAL* s = *it;
    p->queue.erase(it);
    s->queued = false;
    p->blocked = false;
    k.cv->notify_all();
    return s;
}

// A stopped caller: a created one unwinds, an attached one gets null.
bool stopped_here(Pcb* p) {
    if (!p->stopped) return false;
    p->blocked = false;
    if (can_unwind(p)) throw StopToken{};
    return true;
}

SIGNAL* receive_impl(const SIGSELECT* sel, bool limited, OSTIME real_ms) {
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.m);
    Pcb* p = self_locked(k);
    std::vector<SIGSELECT> want;
    if (!read_selection(sel, want)) {
        platform_error(k, p, "receive: exclusion selections are not supported");
        return nullptr;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(real_ms);
    for (;;) {
        if (stopped_here(p)) return nullptr;
        auto it = first_selected(p, want);
        if (it != p->queue.end()) return take_locked(k, p, it);
        if (!p->blocked) {
            p->blocked = true;
            p->sel = want;
            k.cv->notify_all();
        }
        if (limited) {
            if (Clock::now() >= deadline) {
                p->blocked = false;
                k.cv->notify_all();
                return nullptr;
            }
            k.cv->wait_until(lock, deadline);
        } else {
            k.cv->wait(lock);
        }
    }
}

// The signal buffer behind sig, or null with a diagnostic.
SIGNAL* buffer_locked(Kernel& k, const SIGNAL* sig, const char* call) {
    if (sig == nullptr) {
        diag_locked(k, format("%s: null buffer", call));
        return nullptr;
    }
    auto it = k.bufs.find(sig);
    if (it == k.bufs.end()) {
        diag_locked(k, format("%s: unknown buffer", call));
        return nullptr;
    }
    return it->second.get();
}

void free_queue_locked(Kernel& k, Pcb* p) {
    for (SIGNAL* s : p->queue) k.bufs.erase(s);
    p->queue.clear();
}

void trampoline(uint64_t gen, PROCESS id, std::string name, const std::function<void()>& body) {
    tl.gen = gen;
    tl.id = id;
    bool stopped = false;
    try {
        body();
    } catch (const StopToken&) {
        stopped = true;
    } catch (const FlashProgError& e) {
        stopped = true;
        dbgprintf("process %s ended by uncaught error %u\n", name.c_str(), e.code);
        Kernel& k = K();
        std::lock_guard<std::mutex> lock(k.m);
        k.guard = true;
        diag_locked(k, format("process %s ended by uncaught error %u", name.c_str(), e.code));
    }
    Kernel& k = K();
    std::lock_guard<std::mutex> lock(k.m);
    if (tl.gen != k.gen) return;
    if (Pcb* p = find_locked(k, id)) {
        p->ended = true;
        p->blocked = false;
        if (stopped) p->stopped = true;
        free_queue_locked(k, p);
    }
    k.cv->notify_all();
}

// --- fork: the child has only the forking thread, so it starts an empty shell.

void fork_prepare() {
    K().m.lock();
    ose::detail::registry_fork_prepare();
    ose::detail::debug_fork_prepare();
}

void fork_parent() {
    ose::detail::debug_fork_parent();
    ose::detail::registry_fork_parent();
    K().m.unlock();
}

void fork_child() {
    ose::detail::debug_fork_child();
    ose::detail::registry_fork_child();
    Kernel& k = K();
    // Threads of the parent do not exist here: their control blocks (with
    // joinable thread objects) and the old wait queue are left untouched.
    static auto* abandoned_procs = new std::vector<std::map<PROCESS, std::unique_ptr<Pcb>>>;
    static auto* abandoned_bufs = new std::vector<std::unordered_map<const SIGNAL*, std::unique_ptr<SIGNAL>>>;
    static auto* abandoned_cvs = new std::vector<std::unique_ptr<std::condition_variable>>;
    abandoned_procs->push_back(std::move(k.procs));
    abandoned_bufs->push_back(std::move(k.bufs));
    abandoned_cvs->push_back(std::move(k.cv));
    k.procs.clear();
    k.bufs.clear();
    k.cv = std::make_unique<std::condition_variable>();
    ++k.gen;
    k.host_named = false;
    k.m.unlock();
}

void register_fork_handlers() {
    pthread_atfork(fork_prepare, fork_parent, fork_child);
}

}  // namespace

// ---------------------------------------------------------------- module calls

SIGNAL* alloc(OSBUFSIZE size, SIGSELECT signo) {
    Kernel& k = K();
    std::lock_guard<std::mutex> lock(k.m);
    Pcb* p = self_locked(k);
    if (size < 4 || size > k.signal_limit) {
        platform_error(k, p, format("alloc: size %u outside 4 to %u", size, k.signal_limit));
        return nullptr;
    }
    std::unique_ptr<SIGNAL> s(new (std::nothrow) SIGNAL);
    if (s) s->bytes.reset(new (std::nothrow) uint8_t[size]());
    if (!s || !s->bytes) {
        platform_error(k, p, format("alloc: no memory for %u bytes", size));
        return nullptr;
    }
    s->size = size;
    s->owner = p->id;
    s->sender = p->id;
    store_be32(s->bytes.get(), signo);
    SIGNAL* raw = s.get();
    k.bufs.emplace(raw, std::move(s));
    return raw;
}

void send(SIGNAL** sig, PROCESS to) {
    Kernel& k = K();
    std::lock_guard<std::mutex> lock(k.m);
    Pcb* p = self_locked(k);
    SIGNAL* s = buffer_locked(k, sig ? *sig : nullptr, "send");
    if (s == nullptr) return;
    if (s->owner != p->id || s->queued) {
        diag_locked(k, format("send: buffer owned by 0x%X, not by the sender %s", s->owner, p->name.c_str()));
        return;
    }
    Pcb* t = find_locked(k, to);
    if (t == nullptr || t->stopped || t->ended) {
        diag_locked(k, format("send: no running process 0x%X; buffer freed", to));
        k.bufs.erase(s);
        *sig = nullptr;
        return;
    }
    s->sender = p->id;
    s->owner = to;
    s->queued = true;
    t->queue.push_back(s);
    *sig = nullptr;
    k.cv->notify_all();
}

SIGNAL* receive(const SIGSELECT* sel) {
    return receive_impl(sel, false, 0);
}

PROCESS sender(SIGNAL** sig) {
    Kernel& k = K();
    std::lock_guard<std::mutex> lock(k.m);
    SIGNAL* s = buffer_locked(k, sig ? *sig : nullptr, "sender");
    return s ? s->sender : 0;
}

OSBUFSIZE sigsize(SIGNAL** sig) {
    Kernel& k = K();
    std::lock_guard<std::mutex> lock(k.m);
    SIGNAL* s = buffer_locked(k, sig ? *sig : nullptr, "sigsize");
    return s ? s->size : 0;
}

void free_buf(SIGNAL** sig) {
    Kernel& k = K();
    std::lock_guard<std::mutex> lock(k.m);
    Pcb* p = self_locked(k);
    SIGNAL* s = buffer_locked(k, sig ? *sig : nullptr, "free_buf");
    if (s == nullptr) return;
    if (s->owner != p->id || s->queued) {
        diag_locked(k, format("free_buf: buffer owned by 0x%X, not by %s", s->owner, p->name.c_str()));
        return;
    }
    k.bufs.erase(s);
    *sig = nullptr;
}

uint8_t* sig_bytes(SIGNAL* sig) {
    Kernel& k = K();
    std::lock_guard<std::mutex> lock(k.m);
    SIGNAL* s = buffer_locked(k, sig, "sig_bytes");
    return s ? s->bytes.get() : nullptr;
}

PROCESS current_process() {
    Kernel& k = K();
    std::lock_guard<std::mutex> lock(k.m);
    return self_locked(k)->id;
}

void stop(PROCESS pid) {
    Kernel& k = K();
    std::lock_guard<std::mutex> lock(k.m);
    Pcb* p = self_locked(k);
    Pcb* t = find_locked(k, pid);
    if (t == nullptr || t->ended) {
        diag_locked(k, format("stop: no running process 0x%X", pid));
        return;
    }
    t->stopped = true;
    k.cv->notify_all();
    if (t->attached) {
        diag_locked(k, format("stop: %s was not started by the shell and keeps running; its waits answer null",
                              t->name.c_str()));
        return;
    }
    if (t == p && can_unwind(p)) throw StopToken{};
}

// ---------------------------------------------------------------- shell calls

namespace ose {

PROCESS create_process(const std::string& name, uint32_t priority, uint32_t stack, std::function<void()> body) {
    Kernel& k = K();
    std::lock_guard<std::mutex> lock(k.m);
    auto p = std::make_unique<Pcb>();
    p->id = k.next_id++;
    p->name = name;
    p->priority = priority;
    p->stack = stack;
    Pcb* raw = p.get();
    k.procs.emplace(raw->id, std::move(p));
    // The new thread's first shell call waits for this lock, so it sees its
    // control block complete.
    raw->thread = std::thread(trampoline, k.gen, raw->id, name, std::move(body));
    return raw->id;
}

SIGNAL* receive_w_tmo(OSTIME real_ms, const SIGSELECT* sel) {
    return receive_impl(sel, true, real_ms);
}

SIGNAL* wait_answer_or_idle(const SIGSELECT* sel, PROCESS watched, OSTIME real_limit_ms, bool* timed_out) {
    if (timed_out) *timed_out = false;
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.m);
    Pcb* p = self_locked(k);
    std::vector<SIGSELECT> want;
    if (!read_selection(sel, want)) {
        platform_error(k, p, "wait_answer_or_idle: exclusion selections are not supported");
        return nullptr;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(real_limit_ms);
    for (;;) {
        if (stopped_here(p)) return nullptr;
        auto it = first_selected(p, want);
        if (it != p->queue.end()) return take_locked(k, p, it);
        Pcb* w = find_locked(k, watched);
        const bool idle = w == nullptr || w->ended || w->stopped ||
                          (w != p && w->blocked && first_selected(w, w->sel) == w->queue.end());
        if (idle) {
            p->blocked = false;
            return nullptr;
        }
        if (Clock::now() >= deadline) {
            p->blocked = false;
            if (timed_out) *timed_out = true;
            diag_locked(k, format("wait_answer_or_idle: no answer from 0x%X within %u ms", watched, real_limit_ms));
            return nullptr;
        }
        if (!p->blocked) {
            p->blocked = true;
            p->sel = want;
            k.cv->notify_all();
        }
        k.cv->wait_until(lock, deadline);
    }
}

bool wait_ended(PROCESS pid, OSTIME real_limit_ms) {
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.m);
    const auto deadline = Clock::now() + std::chrono::milliseconds(real_limit_ms);
    return k.cv->wait_until(lock, deadline, [&] {
        const Pcb* p = find_locked(k, pid);
        return p == nullptr || p->ended;
    });
}

ProcessInfo process_info(PROCESS pid) {
    Kernel& k = K();
    std::lock_guard<std::mutex> lock(k.m);
    ProcessInfo info;
    if (Pcb* p = find_locked(k, pid)) {
        info.name = p->name;
        info.priority = p->priority;
        info.stack = p->stack;
        info.blocked = p->blocked;
        info.stopped = p->stopped;
        info.exists = true;
        info.ended = p->ended;
    }
    return info;
}

std::vector<Diagnostic> diagnostics() {
    Kernel& k = K();
    std::lock_guard<std::mutex> lock(k.m);
    return k.diags;
}

bool guard_fired() {
    Kernel& k = K();
    std::lock_guard<std::mutex> lock(k.m);
    return k.guard;
}

void diagnostics_clear() {
    Kernel& k = K();
    std::lock_guard<std::mutex> lock(k.m);
    k.diags.clear();
    k.guard = false;
}

LoadConfig load_config() {
    Kernel& k = K();
    std::lock_guard<std::mutex> lock(k.m);
    return k.config;
}

void shutdown() {
    Kernel& k = K();
    std::vector<std::thread> threads;
    PROCESS keep = 0;
    {
        std::lock_guard<std::mutex> lock(k.m);
        const bool bound = tl.gen == k.gen;
        for (auto& [id, p] : k.procs) {
            if (p->attached) continue;
            if (bound && id == tl.id) {
                // A process cannot join its own thread.
                diag_locked(k, format("shutdown called by %s: its own thread is left running", p->name.c_str()));
                keep = id;
                continue;
            }
            if (!p->ended) p->stopped = true;
            if (p->thread.joinable()) threads.push_back(std::move(p->thread));
        }
        k.cv->notify_all();
    }
    for (auto& t : threads) t.join();
    {
        std::lock_guard<std::mutex> lock(k.m);
        std::unique_ptr<Pcb> kept;
        if (keep != 0) {
            kept = std::move(k.procs[keep]);
            k.procs.erase(keep);
        }
        k.procs.clear();
        k.bufs.clear();
        k.host_named = false;
        if (kept) {
            // The caller stays known under the current generation.
            kept->queue.clear();
            k.procs.emplace(keep, std::move(kept));
        } else {
            ++k.gen;
        }
    }
    debug_flush();
}

}  // namespace ose

// ---------------------------------------------------------------- shell-private

namespace ose::detail {

SelfRef self_ref() {
    Kernel& k = K();
    std::lock_guard<std::mutex> lock(k.m);
    Pcb* p = self_locked(k);
    return {p->id, p->name};
}

void add_diagnostic(const std::string& text) {
    Kernel& k = K();
    std::lock_guard<std::mutex> lock(k.m);
    diag_locked(k, text);
}

bool claim_module_start() {
    Kernel& k = K();
    std::lock_guard<std::mutex> lock(k.m);
    if (k.module_started) return false;
    k.module_started = true;
    return true;
}

void record_config(const LoadConfig& cfg) {
    Kernel& k = K();
    std::lock_guard<std::mutex> lock(k.m);
    k.config = cfg;
    uint32_t largest = 0;
    for (uint32_t v : cfg.signal_sizes) largest = v > largest ? v : largest;
    if (largest != 0) k.signal_limit = largest;
}

}  // namespace ose::detail
