// Pointers handed over in signals travel as 32-bit handles, so the words in a
// signal mean the same on the 32-bit and the 64-bit build.
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/ose/internal.h"
#include "platform/ose/ose.h"

namespace {

struct Registry {
    std::mutex m;
    std::unordered_map<const void*, uint32_t> by_ptr;
    std::vector<const void*> by_word;  // handle w at index w - 1
};

Registry& R() {
    static Registry* r = new Registry;
    return *r;
}

}  // namespace

uint32_t ptr_to_word(const void* p) {
    if (p == nullptr) return 0;
    Registry& r = R();
    std::unique_lock<std::mutex> lock(r.m);
    auto it = r.by_ptr.find(p);
    if (it != r.by_ptr.end()) return it->second;
    if (r.by_word.size() >= 0xFFFFFFFFu) {
        lock.unlock();
        ose::detail::add_diagnostic("ptr_to_word: no handle left");
        return 0;
    }
    r.by_word.push_back(p);
    const auto w = static_cast<uint32_t>(r.by_word.size());
    r.by_ptr.emplace(p, w);
    return w;
}

void* word_to_ptr(uint32_t w) {
    if (w == 0) return nullptr;
    Registry& r = R();
    std::lock_guard<std::mutex> lock(r.m);
    if (w > r.by_word.size()) return nullptr;
    return const_cast<void*>(r.by_word[w - 1]);
}

namespace ose::detail {

void registry_fork_prepare() {
    R().m.lock();
}
void registry_fork_parent() {
    R().m.unlock();
}
void registry_fork_child() {
    R().m.unlock();
}

}  // namespace ose::detail
