// One buffer of host memory (or heap) a scheme owns: allocated once, zeroed,
// refused with the scheme's own text, and given back when the owner goes.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/BBAlloc.h"

namespace bbm {

// The text of a refused allocation where a scheme has none of its own.
constexpr const char* kMallocFailedText = "Malloc is not successful.";

class HostBuffer {
public:
    HostBuffer() = default;
    ~HostBuffer() { Release(); }
    HostBuffer(const HostBuffer&) = delete;
    HostBuffer& operator=(const HostBuffer&) = delete;

    // `bytes` zeroed bytes; a buffer already there is kept (a second
    // Initialize reuses it). 553 `fail_text` naming `file` when refused.
    uint8_t* Ensure(const BadBlockMgr& mgr, uint32_t bytes, const char* file,
                    const char* fail_text = kMallocFailedText, Source src = Source::kHostMemory);
    void Release();

    uint8_t* Bytes() const { return p_; }
    uint32_t Size() const { return bytes_; }

private:
    Source src_ = Source::kHostMemory;
    uint32_t bytes_ = 0;
    uint8_t* p_ = nullptr;
    FlashProgAPI* api_ = nullptr;  // kept for the release
};

}  // namespace bbm
