/*
 * Keeps a fixed table of the nothrow blocks handed out since Start and not yet freed. While a
 * count runs, Nothrow numbers each request, may refuse it, fills the block and lists it; Free
 * takes it off again. The state is plain globals with no lock, so one thread should allocate
 * during a count.
 */
#include "tests/support/HeapCount.h"

#include <cstdlib>
#include <cstring>

namespace heapcount {

namespace {

// Fixed storage: the count must never allocate itself.
constexpr uint32_t kMaxBlocks = 4096;
struct Record {
    void* p;
    size_t bytes;
    uint32_t seq;
};
Record g_live[kMaxBlocks];
uint32_t g_live_n = 0;
bool g_installed = false;
bool g_counting = false;
bool g_overflow = false;
uint8_t g_fill = 0;
uint32_t g_calls = 0;
uint32_t g_refuse = 0;

}  // namespace

bool Installed() { return g_installed; }

void Start(uint8_t fill, uint32_t refuse) {
    g_live_n = 0;
    g_overflow = false;
    g_fill = fill;
    g_calls = 0;
    g_refuse = refuse;
    g_counting = true;
}

void Stop() { g_counting = false; }

uint32_t Calls() { return g_calls; }

std::vector<Block> Live() {
    std::vector<Block> out;
    for (uint32_t i = 0; i < g_live_n; ++i)
        out.push_back(Block{static_cast<const uint8_t*>(g_live[i].p), g_live[i].bytes, g_live[i].seq});
    return out;
}

bool Overflowed() { return g_overflow; }

namespace detail {

void MarkInstalled() { g_installed = true; }

void* Nothrow(size_t bytes) noexcept {
    // Zero bytes are requested as 1, so null means failure and not an empty block.
    if (!g_counting) return std::malloc(bytes == 0 ? 1 : bytes);
    const uint32_t seq = ++g_calls;
    // Numbers start at 1, so a refuse of 0 matches no call.
    if (seq == g_refuse) return nullptr;
    void* p = std::malloc(bytes == 0 ? 1 : bytes);
    if (p == nullptr) return nullptr;
    std::memset(p, g_fill, bytes);
    if (g_live_n < kMaxBlocks) {
        g_live[g_live_n++] = Record{p, bytes, seq};
    } else {
        g_overflow = true;
    }
    return p;
}

void Free(void* p) noexcept {
    if (p == nullptr) return;
    // Blocks counted earlier are still taken off the list after Stop.
    for (uint32_t i = g_live_n; i-- > 0;) {
        if (g_live[i].p == p) {
            // The last record fills the hole, so order is lost: freeing 1 out of 1, 2, 3 leaves 3,
            // 2. Use seq for the order.
            g_live[i] = g_live[--g_live_n];
            break;
        }
    }
    std::free(p);
}

}  // namespace detail

}  // namespace heapcount
