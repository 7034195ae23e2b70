/*
 * Owns page buffers that are allocated on demand, filled with one byte value and handed out as a
 * pointer per socket. Ensure has to run before the pages can be used; until then Fill does nothing
 * and HandOut gives null pointers. Release returns the memory to the source it came from and
 * resets the size, so a later Ensure starts afresh.
 */
#include "bbm/common/DutPages.h"

#include <cstring>

namespace bbm {

void DutPages::Ensure(const BadBlockMgr& mgr, uint32_t bytes, Source src, const char* fail_text, const char* file) {
    bool any = false;
    for (uint8_t* p : p_) any = any || p != nullptr;
    // Buffers of another source or too small are given back first, so every
    // buffer held has bytes_ bytes from src_.
    if (any && (src != src_ || bytes > bytes_)) Release(mgr);
    // The source changes only after the release above, which needs the old one to give the buffers
    // back.
    src_ = src;
    // A smaller request keeps the larger size: with 4096 held and 2048 asked, a missing buffer is
    // still allocated with 4096, like its neighbours.
    if (bytes > bytes_) bytes_ = bytes;
    for (uint8_t*& p : p_) {
        if (p != nullptr) continue;
        p = AllocBytes(mgr, bytes_, src_);
        if (p == nullptr) {
            mgr.Raise(553, __LINE__, file != nullptr ? file : kFrameworkFile,
                      fail_text != nullptr ? fail_text : kNoMemoryText);
        }
    }
}

void DutPages::Fill(uint8_t v) {
    for (uint8_t* p : p_) {
        if (p != nullptr) std::memset(p, v, bytes_);
    }
}

void DutPages::HandOut(BadBlockMgr::DATA_MODE_E& mode, uint8_t* ptr[MAX_SOCKET_NUM], uint32_t offset) const {
    mode = BadBlockMgr::DATA_MODE_SET;
    // An offset at or past the end gives null, not a pointer outside the buffer.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) ptr[s] = p_[s] != nullptr && offset < bytes_ ? p_[s] + offset : nullptr;
}

void DutPages::Release(const BadBlockMgr& mgr) {
    for (uint8_t*& p : p_) {
        ReleaseBytes(mgr, p, src_);
        p = nullptr;
    }
    bytes_ = 0;
}

void SharedPage::Ensure(const BadBlockMgr& mgr, uint32_t bytes, Source src, const char* fail_text) {
    if (p_ != nullptr && (src != src_ || bytes > bytes_)) Release(mgr);
    src_ = src;
    if (bytes > bytes_) bytes_ = bytes;
    // A page still held here has the right source and enough room, and its contents are kept.
    if (p_ != nullptr) return;
    p_ = AllocBytes(mgr, bytes_, src_);
    if (p_ == nullptr) mgr.Raise(553, __LINE__, kFrameworkFile, fail_text != nullptr ? fail_text : kNoMemoryText);
}

void SharedPage::Fill(uint8_t v) {
    if (p_ != nullptr) std::memset(p_, v, bytes_);
}

void SharedPage::HandOut(BadBlockMgr::DATA_MODE_E& mode, uint8_t* ptr[MAX_SOCKET_NUM], uint32_t offset) const {
    mode = BadBlockMgr::DATA_MODE_GANG;
    uint8_t* p = p_ != nullptr && offset < bytes_ ? p_ + offset : nullptr;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) ptr[s] = p;
}

void SharedPage::Release(const BadBlockMgr& mgr) {
    ReleaseBytes(mgr, p_, src_);
    p_ = nullptr;
    bytes_ = 0;
}

}  // namespace bbm
