// Zone schemes for targets that split the device into zones of 1024 blocks
// and use 1000 logical blocks in each, so every zone keeps 24 spare blocks
// for its own bad blocks: a logical block's walk counts only the bad blocks
// from its zone's first block on.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbm {
namespace zones {

constexpr uint32_t kZoneBlocks = 1024;
constexpr uint32_t kZoneLogical = 1000;
constexpr uint32_t kZoneSpare = kZoneBlocks - kZoneLogical;

// What tells the zone schemes apart.
struct ZoneLayout {
    // Logical blocks zone 0 holds before its 1000 (logical 0 sits there beside
    // them in one scheme).
    uint32_t zone0_extra;
    // Listed blocks a whole zone may hold before it fails its socket.
    uint32_t bad_allowed;
};

// Logical 0 .. extra - 1 and the first 1000 after them in zone 0, the next
// 1000 in zone 1, and so on.
class ZoneSkip : public BadBlockMgr {
public:
    ZoneSkip(const BB_SCHEME_PARAMS& p, const ZoneLayout& layout) : BadBlockMgr(p), m_layout(layout) {}

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    int BadBlocksReadNotify() override;

    uint32_t Zones() const { return m_zones; }

protected:
    void CountZones() { m_zones = m_dev_blocks / kZoneBlocks; }

private:
    const ZoneLayout m_layout;
    uint32_t m_zones = 0;  // whole zones
};

}  // namespace zones
}  // namespace bbm
