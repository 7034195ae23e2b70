/*
 * Ensure records where the memory came from and through which API, so Release can return it the
 * matching way without the manager.
 */
#include "bbm/schemes/partition/HostBuffer.h"

namespace bbm {

uint8_t* HostBuffer::Ensure(const BadBlockMgr& mgr, uint32_t bytes, const char* file, const char* fail_text,
                            Source src) {
    // A later call asking for more bytes still gets the first, smaller buffer.
    if (p_ != nullptr) return p_;
    uint8_t* p = AllocBytes(mgr, bytes, src);
    if (p == nullptr) mgr.Raise(553, __LINE__, file, fail_text);
    api_ = mgr.FlashApi();
    p_ = p;
    bytes_ = bytes;
    src_ = src;
    return p_;
}

void HostBuffer::Release() {
    if (p_ == nullptr) return;
    if (src_ == Source::kHostMemory) {
        api_->MemFree(p_);
    } else {
        delete[] p_;
    }
    p_ = nullptr;
    bytes_ = 0;
}

}  // namespace bbm
