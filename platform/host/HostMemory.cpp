/*
 * Hands out memory blocks with guard bytes on both sides and keeps each one in a map keyed by the
 * pointer the module received. Requests pass the fault settings and the cap before any memory is
 * taken, and every refusal is listed with its reason and context. Guards are compared when a block
 * is freed or when all live blocks are checked.
 */
#include "platform/host/HostMemory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace host {

void HostMemory::refuse(uint32_t seq, uint32_t bytes, const std::string& why) {
    refusals_.push_back(Refusal{seq, bytes, why, context_});
}

void* HostMemory::alloc(uint32_t bytes) {
    // Refused calls use up a number too, so the k-th call means the k-th request, not the k-th
    // success.
    const uint32_t seq = ++calls_;
    if (cfg_.fail_kth != 0 && seq == cfg_.fail_kth) {
        refuse(seq, bytes, "fail the k-th allocation");
        return nullptr;
    }
    if (cfg_.fail_from != 0 && seq >= cfg_.fail_from) {
        refuse(seq, bytes, "fail from the k-th allocation");
        return nullptr;
    }
    if (cfg_.fail_above != 0 && bytes > cfg_.fail_above) {
        refuse(seq, bytes, "fail above a size");
        return nullptr;
    }
    // Rounded in 64 bits so that sizes near 4 GiB cannot wrap: 5 becomes 8, and 0 becomes 4, which
    // gives an empty request its own address.
    const uint64_t span64 = bytes == 0 ? 4 : (uint64_t{bytes} + 3) / 4 * 4;
    // The cap counts rounded user bytes only, without guards and slack; reaching it exactly is
    // allowed.
    if (live_bytes_ + span64 > cfg_.cap_bytes) {
        refuse(seq, bytes, "host memory cap reached");
        return nullptr;
    }
    if (span64 > 0xFFFFFFFFull - 2 * kGuardBytes - 15) {
        refuse(seq, bytes, "request too large");
        return nullptr;
    }
    const uint32_t span = static_cast<uint32_t>(span64);
    // 15 bytes of slack place the user area on a 16-byte boundary.
    const size_t total = size_t{span} + 2 * kGuardBytes + 15;
    Slot s;
    // The module is told by a null answer, never by an exception.
    s.storage.reset(new (std::nothrow) uint8_t[total]);
    if (!s.storage) {
        refuse(seq, bytes, "out of memory");
        return nullptr;
    }
    uint8_t* raw = s.storage.get();
    const uintptr_t base = reinterpret_cast<uintptr_t>(raw) + kGuardBytes;
    // Rounding up moves the user area by at most 15 bytes, and never below base, so the front
    // guard always fits in the storage.
    const uintptr_t aligned = (base + 15) & ~uintptr_t{15};
    s.user = raw + (aligned - reinterpret_cast<uintptr_t>(raw));
    s.size = bytes;
    s.span = span;
    s.seq = seq;
    s.context = context_;
    s.overrun_reported = false;
    std::memset(s.user - kGuardBytes, kGuardByte, kGuardBytes);
    std::memset(s.user, cfg_.fill, span);
    // The tail guard starts right after the bytes asked for, so the rounding
    // bytes catch a short overrun too.
    const uint32_t used = bytes == 0 ? 0 : bytes;
    // For 5 bytes with a span of 8, the guard covers offsets 5 to 23: three rounding bytes and 16
    // more. For 0 bytes any write hits the guard.
    std::memset(s.user + used, kGuardByte, span - used + kGuardBytes);
    uint8_t* user = s.user;
    live_bytes_ += span;
    // Moving the slot leaves its heap storage in place, so the user pointer stays valid.
    live_.emplace(user, std::move(s));
    return user;
}

bool HostMemory::guards_intact(const Slot& s) const {
    for (uint32_t i = 0; i < kGuardBytes; ++i)
        if (s.user[-static_cast<int32_t>(i) - 1] != kGuardByte) return false;
    // Starts at the size asked for, not the span, to match the guard laid down by alloc.
    for (uint32_t i = s.size; i < s.span + kGuardBytes; ++i)
        if (s.user[i] != kGuardByte) return false;
    return true;
}

void HostMemory::free(void* p) {
    if (p == nullptr) return;
    auto it = live_.find(static_cast<const uint8_t*>(p));
    // Looking up the pointer first means an unknown one is reported without being dereferenced.
    if (it == live_.end()) {
        diag_.add("MemFree of a pointer that is not a live host memory block (double free or foreign pointer)");
        return;
    }
    Slot& s = it->second;
    if (!s.overrun_reported && !guards_intact(s)) {
        diag_.add("host memory block #" + std::to_string(s.seq) + " (" + std::to_string(s.size) +
                  " bytes) overrun: guard bytes changed");
    }
    live_bytes_ -= s.span;
    live_.erase(it);
}

void HostMemory::check_all() {
    for (auto& kv : live_) {
        Slot& s = kv.second;
        if (!s.overrun_reported && !guards_intact(s)) {
            // Remembered in the slot so that neither a later check nor the free reports the same
            // block again.
            s.overrun_reported = true;
            diag_.add("host memory block #" + std::to_string(s.seq) + " (" + std::to_string(s.size) +
                      " bytes) overrun: guard bytes changed");
        }
    }
}

std::vector<HostMemory::Block> HostMemory::live_blocks() const {
    std::vector<Block> out;
    for (const auto& kv : live_) out.push_back(Block{kv.second.seq, kv.second.size, kv.second.context, kv.second.user});
    // The map is ordered by address; sorting by call number gives the order of allocation.
    std::sort(out.begin(), out.end(), [](const Block& a, const Block& b) { return a.seq < b.seq; });
    return out;
}

}  // namespace host
