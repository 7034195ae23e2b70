/*
 * Hands out zeroed buffers from either source and frees them; the caller must release with the
 * same Source it allocated from.
 */
#include "bbm/common/BBAlloc.h"

#include <cstring>
#include <new>

namespace bbm {

uint8_t* AllocBytes(const BadBlockMgr& mgr, uint32_t bytes, Source src) {
    // A request for 0 bytes still takes one, so null can only mean a refusal.
    const uint32_t n = bytes == 0 ? 1 : bytes;
    uint8_t* p = nullptr;
    if (src == Source::kHostMemory) {
        p = static_cast<uint8_t*>(mgr.FlashApi()->MemAlloc(n));
    } else {
        p = new (std::nothrow) uint8_t[n];
    }
    if (p != nullptr) std::memset(p, 0, n);
    return p;
}

void ReleaseBytes(const BadBlockMgr& mgr, uint8_t* p, Source src) {
    if (p == nullptr) return;
    if (src == Source::kHostMemory) {
        mgr.FlashApi()->MemFree(p);
    } else {
        delete[] p;
    }
}

}  // namespace bbm
