// Host memory for the module's MemAlloc/MemFree: guarded, filled, capped
// blocks with fault injection and a leak list.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/Diagnostics.h"

namespace host {

struct HostMemoryConfig {
    uint8_t fill = 0xA5;                      // contents of a fresh block
    uint64_t cap_bytes = 64ull * 1024 * 1024;  // total live bytes
    uint32_t fail_kth = 0;                    // fail this call (1-based), 0 = off
    uint32_t fail_from = 0;                   // fail this call and every later one, 0 = off
    uint64_t fail_above = 0;                  // fail requests above this size, 0 = off
};

class HostMemory {
public:
    static constexpr uint32_t kGuardBytes = 16;
    static constexpr uint8_t kGuardByte = 0xFD;

    struct Block {
        uint32_t seq;     // 1-based call number of the MemAlloc that made it
        uint32_t size;    // bytes asked for (0 kept as 0)
        std::string context;
        const uint8_t* at = nullptr;  // the first byte handed out
    };
    struct Refusal {
        uint32_t seq;
        uint32_t size;
        std::string why;
        std::string context;
    };

    HostMemory(const HostMemoryConfig& cfg, Diagnostics& diag) : cfg_(cfg), diag_(diag) {}
    HostMemory(const HostMemory&) = delete;
    HostMemory& operator=(const HostMemory&) = delete;

    void* alloc(uint32_t bytes);
    void free(void* p);

    // Operation context recorded with each block (the runner's operation name).
    void set_context(const std::string& c) { context_ = c; }

    uint32_t calls() const { return calls_; }
    uint64_t live_bytes() const { return live_bytes_; }
    std::vector<Block> live_blocks() const;
    const std::vector<Refusal>& refusals() const { return refusals_; }
    // Checks the guards of every live block; reports each overrun once.
    void check_all();

private:
    struct Slot {
        std::unique_ptr<uint8_t[]> storage;
        uint8_t* user;
        uint32_t size;   // asked
        uint32_t span;   // user bytes, rounded up to 4 (4 for a request of 0)
        uint32_t seq;
        std::string context;
        bool overrun_reported;
    };
    bool guards_intact(const Slot& s) const;
    void refuse(uint32_t seq, uint32_t bytes, const std::string& why);

    HostMemoryConfig cfg_;
    Diagnostics& diag_;
    std::map<const uint8_t*, Slot> live_;
    std::vector<Refusal> refusals_;
    std::string context_;
    uint32_t calls_ = 0;
    uint64_t live_bytes_ = 0;
};

}  // namespace host
