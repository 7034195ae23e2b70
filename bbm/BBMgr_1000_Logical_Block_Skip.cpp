#include "bbm/BBMgr_1000_Logical_Block_Skip.h"

#include <cstdio>

#include "bbm/BBSchemeRegistration.h"
#include "bbm/common/BBFailReport.h"
#include "bbm/common/BBWalk.h"
#include "platform/ose/ose.h"

namespace bbm {
namespace zones {

void WalkInZone(const BadBlockMgr& mgr, uint32_t zone, uint64_t position, uint32_t physical[MAX_SOCKET_NUM],
                const char* file, uint16_t line) {
    // The walk never ends below its position, so a position past the device
    // (also one beyond 32 bits) is a walk past the device.
    if (position >= mgr.DevBlocks()) mgr.Raise(40, line, file, nullptr);
    const uint32_t start = zone * kZoneBlocks;  // <= position, so it fits
    WalkAnyDut(mgr, static_cast<uint32_t>(position), physical, start, file, line);
}

int CheckZones(const BadBlockMgr& mgr, uint32_t zones, uint32_t allowed) {
    FailTally tally;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        for (uint32_t z = 0; z < zones; ++z) {
            const uint32_t n = CountListed(mgr, s, z * kZoneBlocks, z * kZoneBlocks + kZoneBlocks - 1);
            if (n <= allowed) continue;
            char line[80];
            std::snprintf(line, sizeof line, "Too many bad blocks in DUT%d (Zone %d: %d blks)", s + 1,
                          static_cast<int>(z), static_cast<int>(n));
            tally.add(ReportSocketFailed(mgr, s, line));
            break;
        }
    }
    return tally.result;
}

}  // namespace zones
}  // namespace bbm

namespace {
constexpr const char* kFile = "..\\BBMgr_1000_Logical_Block_Skip";
// Zone 0 holds 1001 logical blocks, so it keeps 23 spares; one more bad
// block than 22 already leaves no room for the block-0 copy.
constexpr uint32_t kZoneBadAllowed = 22;
}  // namespace

BB_SCHEME_CLASS_CHECK(BBMgr_1000_Logical_Block_Skip);

BBMgr_1000_Logical_Block_Skip::BBMgr_1000_Logical_Block_Skip(uint32_t dev_blocks, uint32_t img_blocks,
                                                             uint32_t pages_per_blk, uint32_t blk_bad_max,
                                                             uint32_t page_size, uint32_t spare_size,
                                                             FlashProgAPI* flashapi_p, uint8_t data_width,
                                                             uint32_t die_area_start, uint32_t die_image_start,
                                                             uint32_t die_area_end, uint32_t die_image_end,
                                                             uint32_t whole_max_bytes, uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p, data_width,
                  die_area_start, die_image_start, die_area_end, die_image_end, whole_max_bytes, bb_mark_offset),
      m_zones(dev_blocks >> 10) {
    uint32_t v = 0;
    if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &v) && v == 1) {
        if (m_page_size != 2048) Raise(553, __LINE__, kFile, "Invalid setting for \"BB Marker Offset\"");
        m_bb_mark_offset = 53;
    }
}

BadBlockMgr* BBMgr_1000_Logical_Block_Skip::Construct(BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgr_1000_Logical_Block_Skip(BB_SCHEME_ARGS(params), 0);
}

BBMgr_1000_Logical_Block_Skip::~BBMgr_1000_Logical_Block_Skip() { dbgprintf("BBMgr_1000_Logical_Block_Skip: dtor\n"); }

void BBMgr_1000_Logical_Block_Skip::Initialize() {
    // Without a whole zone the program count would exceed the device.
    if (m_zones == 0) Raise(553, __LINE__, kFile, bbm::zones::kTooFewBlocksText);
    BadBlockMgr::Initialize();
}

void BBMgr_1000_Logical_Block_Skip::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    using bbm::zones::kZoneLogical;
    using bbm::zones::kZoneSpare;
    const uint32_t zone = logical == 0 ? 0 : (logical - 1) / kZoneLogical;
    const uint64_t position = zone == 0 ? logical : uint64_t{logical} + uint64_t{kZoneSpare} * zone - 1;
    bbm::zones::WalkInZone(*this, zone, position, physical, kFile, __LINE__);
}

uint32_t BBMgr_1000_Logical_Block_Skip::NumBlocksProgGet() {
    if (m_zones == 0) return 0;
    const uint32_t room = m_dev_blocks - bbm::zones::kZoneSpare * m_zones + 1;
    return m_img_blocks < room ? m_img_blocks : room;
}

uint32_t BBMgr_1000_Logical_Block_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_1000_Logical_Block_Skip::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    if (r != 0) return r;
    return bbm::zones::CheckZones(*this, m_zones, kZoneBadAllowed);
}

BB_REGISTER_SCHEME(21, "1000 Logical Block Skip", kFile, &BBMgr_1000_Logical_Block_Skip::Construct)
