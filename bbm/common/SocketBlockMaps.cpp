/*
 * Keeps each socket's map as raw bytes, four per logical block, and converts to and from the
 * chosen byte order on every access. Ensure must come before Set, which otherwise drops the value.
 */
#include "bbm/common/SocketBlockMaps.h"

#include "core/include/ByteOrder.h"

namespace bbm {

void SocketBlockMaps::Ensure(const BadBlockMgr& mgr, uint32_t blocks, Source src, const char* fail_text) {
    // A different block count is ignored while maps exist; Release must come first to resize them.
    if (Present()) return;
    pages_.Ensure(mgr, blocks * 4, src, fail_text);
    // New buffers are zeroed, which would read as block 0; 0xFF bytes read as NO_BLOCK in either
    // byte order.
    pages_.Fill(0xFF);
    blocks_ = blocks;
}

void SocketBlockMaps::Clear() { pages_.Fill(0xFF); }

void SocketBlockMaps::Release(const BadBlockMgr& mgr) {
    pages_.Release(mgr);
    blocks_ = 0;
}

uint32_t SocketBlockMaps::Get(int s, uint32_t logical) const {
    const uint8_t* map = pages_.Page(s);
    if (logical >= blocks_ || map == nullptr) return NO_BLOCK;
    return order_ == MapOrder::kBig ? load_be32(map + 4 * logical) : load_le32(map + 4 * logical);
}

void SocketBlockMaps::Set(int s, uint32_t logical, uint32_t physical) {
    uint8_t* map = pages_.Page(s);
    if (logical >= blocks_ || map == nullptr) return;
    if (order_ == MapOrder::kBig) {
        store_be32(map + 4 * logical, physical);
    } else {
        store_le32(map + 4 * logical, physical);
    }
}

void SocketBlockMaps::Translate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) const {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = Get(s, logical);
}

}  // namespace bbm
