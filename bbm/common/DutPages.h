// Page buffers a scheme composes its own pages in: one per socket, or one
// shared by all sockets.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/BBAlloc.h"

namespace bbm {

class DutPages {
public:
    // Allocates each missing buffer of `bytes` (zeroed); keeps buffers that are
    // already large enough. 553 with `fail_text` (default "No Enough memory
    // allocated\n") when refused, naming `file` (default the framework's).
    void Ensure(const BadBlockMgr& mgr, uint32_t bytes, Source src, const char* fail_text = nullptr,
                const char* file = nullptr);
    void Fill(uint8_t v);
    // DATA_MODE_SET, pointer s = buffer s + offset.
    void HandOut(BadBlockMgr::DATA_MODE_E& mode, uint8_t* ptr[MAX_SOCKET_NUM], uint32_t offset = 0) const;
    void Release(const BadBlockMgr& mgr);

    uint8_t* Page(int s) const { return p_[s]; }
    uint32_t Bytes() const { return bytes_; }

private:
    uint8_t* p_[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
    uint32_t bytes_ = 0;
    Source src_ = Source::kHeap;
};

// One scheme-owned page for generated pages that serve all sockets.
class SharedPage {
public:
    void Ensure(const BadBlockMgr& mgr, uint32_t bytes, Source src, const char* fail_text = nullptr);
    void Fill(uint8_t v);
    // DATA_MODE_GANG, every pointer the page + offset.
    void HandOut(BadBlockMgr::DATA_MODE_E& mode, uint8_t* ptr[MAX_SOCKET_NUM], uint32_t offset = 0) const;
    void Release(const BadBlockMgr& mgr);

    uint8_t* Page() const { return p_; }
    uint32_t Bytes() const { return bytes_; }

private:
    uint8_t* p_ = nullptr;
    uint32_t bytes_ = 0;
    Source src_ = Source::kHeap;
};

}  // namespace bbm
