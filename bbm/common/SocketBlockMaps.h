// Per-socket block maps: for each socket one 32-bit physical block per
// logical block, in the byte order of the scheme's stored table. Unset
// entries (and every entry before the maps exist) answer NO_BLOCK.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/DutPages.h"

namespace bbm {

enum class MapOrder : uint8_t { kLittle, kBig };

class SocketBlockMaps {
public:
    explicit SocketBlockMaps(MapOrder order = MapOrder::kLittle) : order_(order) {}

    // Allocates the maps of `blocks` entries once, all NO_BLOCK; later calls
    // keep what is there. A refusal raises 553 with `fail_text` (default
    // "No Enough memory allocated\n").
    void Ensure(const BadBlockMgr& mgr, uint32_t blocks, Source src, const char* fail_text = nullptr);
    void Clear();  // every entry NO_BLOCK
    void Release(const BadBlockMgr& mgr);

    uint32_t Get(int s, uint32_t logical) const;
    void Set(int s, uint32_t logical, uint32_t physical);
    // Get for every socket.
    void Translate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) const;

    bool Present() const { return pages_.Page(0) != nullptr; }
    uint8_t* Bytes(int s) const { return pages_.Page(s); }
    DutPages& Pages() { return pages_; }

private:
    DutPages pages_;
    uint32_t blocks_ = 0;
    MapOrder order_;
};

}  // namespace bbm
