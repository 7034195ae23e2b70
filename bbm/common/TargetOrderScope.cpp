/*
 * Exchanges the two bytes of each 16-bit word in a buffer, for the lifetime of a scope or once in
 * a copy, and does so only when the device word size is 2.
 */
#include "bbm/common/TargetOrderScope.h"

#include <cstring>

namespace bbm {

namespace {
bool Exchanges(const BadBlockMgr& mgr, uint32_t bytes) { return mgr.DevWordSize() == 2 && bytes > 0; }
}  // namespace

TargetOrderScope::TargetOrderScope(BadBlockMgr& mgr, uint8_t* buf, uint32_t bytes)
    : mgr_(mgr), buf_(buf), bytes_(bytes) {
    // The base's own exchange, not a scheme's override of the slot.
    if (Exchanges(mgr_, bytes_)) mgr_.BadBlockMgr::BBMgr_SwapEndian(buf_, bytes_, nullptr, 16);
}

TargetOrderScope::~TargetOrderScope() {
    // A second exchange undoes the first, so the buffer must outlive the scope.
    if (Exchanges(mgr_, bytes_)) mgr_.BadBlockMgr::BBMgr_SwapEndian(buf_, bytes_, nullptr, 16);
}

void CopyInTargetOrder(BadBlockMgr& mgr, const uint8_t* src, uint8_t* dst, uint32_t bytes) {
    // The exchange works on dst, which leaves src as it was.
    std::memcpy(dst, src, bytes);
    if (Exchanges(mgr, bytes)) mgr.BadBlockMgr::BBMgr_SwapEndian(dst, bytes, nullptr, 16);
}

}  // namespace bbm
