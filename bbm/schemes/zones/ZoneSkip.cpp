#include "bbm/schemes/zones/ZoneSkip.h"

#include <cstdio>

#include "bbm/common/BBFailReport.h"
#include "bbm/common/BBWalk.h"

namespace bbm {
namespace zones {

void ZoneSkip::Initialize() {
    CountZones();
    // Without a whole zone the program count would exceed the device.
    if (m_zones == 0) {
        Raise(553, __LINE__, SchemeFile(), "Device does not contain the correct number of blocks for this method");
    }
    BadBlockMgr::Initialize();
}

void ZoneSkip::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    const uint32_t extra = m_layout.zone0_extra;
    const uint32_t zone = logical < extra ? 0 : (logical - extra) / kZoneLogical;
    const uint64_t position = uint64_t{logical} + uint64_t{kZoneSpare} * zone - (zone == 0 ? 0 : extra);
    if (zone < m_zones) {
        // A whole zone's blocks stay inside it: on a socket the zone check
        // failed, those that do not fit there have no block.
        for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
            physical[s] = WalkOrNone(*this, s, static_cast<uint32_t>(position), zone * kZoneBlocks,
                                     (zone + 1) * kZoneBlocks);
        }
        return;
    }
    // The walk never ends below its position, so a position past the device
    // (also one beyond 32 bits) is a walk past the device.
    if (position >= m_dev_blocks) Raise(40, __LINE__, SchemeFile(), nullptr);
    WalkAnyDut(*this, static_cast<uint32_t>(position), physical, zone * kZoneBlocks, SchemeFile(), __LINE__);
}

uint32_t ZoneSkip::NumBlocksProgGet() {
    if (m_zones == 0) return 0;
    const uint32_t room = m_dev_blocks - kZoneSpare * m_zones + m_layout.zone0_extra;
    return m_img_blocks < room ? m_img_blocks : room;
}

uint32_t ZoneSkip::NumBlocksReadGet() { return NumBlocksProgGet(); }

// Per DUT, the first whole zone holding more listed blocks than allowed fails
// that socket.
int ZoneSkip::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    if (r != 0) return r;
    FailTally tally;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (uint32_t z = 0; z < m_zones; ++z) {
            const uint32_t n = CountListed(*this, s, z * kZoneBlocks, z * kZoneBlocks + kZoneBlocks - 1);
            if (n <= m_layout.bad_allowed) continue;
            char line[80];
            std::snprintf(line, sizeof line, "Too many bad blocks in DUT%d (Zone %d: %d blks)", s + 1,
                          static_cast<int>(z), static_cast<int>(n));
            tally.add(ReportSocketFailed(*this, s, line));
            break;
        }
    }
    return tally.result;
}

}  // namespace zones
}  // namespace bbm
