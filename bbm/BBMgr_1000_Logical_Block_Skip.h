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

constexpr const char* kTooFewBlocksText = "Device does not contain the correct number of blocks for this method";

// The walk of `position` from the zone's first block on every DUT; a walk
// past the device raises 40 (no text) whatever the DUT.
void WalkInZone(const BadBlockMgr& mgr, uint32_t zone, uint64_t position, uint32_t physical[MAX_SOCKET_NUM],
                const char* file, uint16_t line);

// Per DUT, the first whole zone holding more than `allowed` listed blocks
// fails that socket. Returns 1 when the host asked to stop.
int CheckZones(const BadBlockMgr& mgr, uint32_t zones, uint32_t allowed);

}  // namespace zones
}  // namespace bbm

// Logical 0 .. 1000 in zone 0, 1000z + 1 .. 1000z + 1000 in zone z.
class BBMgr_1000_Logical_Block_Skip : public BadBlockMgr {
public:
    BBMgr_1000_Logical_Block_Skip(uint32_t dev_blocks, uint32_t img_blocks, uint32_t pages_per_blk,
                                  uint32_t blk_bad_max, uint32_t page_size, uint32_t spare_size,
                                  FlashProgAPI* flashapi_p, uint8_t data_width, uint32_t die_area_start,
                                  uint32_t die_image_start, uint32_t die_area_end, uint32_t die_image_end,
                                  uint32_t whole_max_bytes, uint32_t bb_mark_offset);
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    int BadBlocksReadNotify() override;
    ~BBMgr_1000_Logical_Block_Skip() override;

    uint32_t Zones() const { return m_zones; }

private:
    uint32_t m_zones;  // whole zones
};
