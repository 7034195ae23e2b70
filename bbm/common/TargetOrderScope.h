// Values written in the order the target reads a page. On a 16-bit device
// the page buffer holds every word high byte first, so the target sees the
// two bytes of each word exchanged: the scope exchanges them on entry and
// back on exit, and the writers inside use the plain little-endian helpers.
// On an 8-bit device the scope changes nothing.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbm {

class TargetOrderScope {
public:
    // `bytes` must be even on a 16-bit device.
    TargetOrderScope(BadBlockMgr& mgr, uint8_t* buf, uint32_t bytes);
    ~TargetOrderScope();
    TargetOrderScope(const TargetOrderScope&) = delete;
    TargetOrderScope& operator=(const TargetOrderScope&) = delete;

private:
    BadBlockMgr& mgr_;
    uint8_t* buf_;
    uint32_t bytes_;
};

// A copy of `bytes` bytes of src in target order into dst.
void CopyInTargetOrder(BadBlockMgr& mgr, const uint8_t* src, uint8_t* dst, uint32_t bytes);

}  // namespace bbm
