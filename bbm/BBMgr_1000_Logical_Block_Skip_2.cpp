#include "bbm/BBMgr_1000_Logical_Block_Skip_2.h"

#include "bbm/BBSchemeRegistration.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_1000_Logical_Block_Skip_2";
// A zone with more bad blocks than its spares would walk onto the next
// zone's blocks.
constexpr uint32_t kZoneBadAllowed = bbm::zones::kZoneSpare;
}  // namespace

BB_SCHEME_CLASS_CHECK(BBMgr_2_1000_LogBlock_Skip);

BadBlockMgr* BBMgr_2_1000_LogBlock_Skip::Construct(BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgr_2_1000_LogBlock_Skip(BB_SCHEME_ARGS(params), 0);
}

BBMgr_2_1000_LogBlock_Skip::~BBMgr_2_1000_LogBlock_Skip() { dbgprintf("BBMgr_2_1000_LogBlock_Skip: dtor\n"); }

void BBMgr_2_1000_LogBlock_Skip::Initialize() {
    m_zones = m_dev_blocks >> 10;
    if (m_zones == 0) Raise(553, __LINE__, kFile, bbm::zones::kTooFewBlocksText);
    BadBlockMgr::Initialize();
}

void BBMgr_2_1000_LogBlock_Skip::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    const uint32_t zone = logical / bbm::zones::kZoneLogical;
    const uint64_t position = uint64_t{logical} + uint64_t{bbm::zones::kZoneSpare} * zone;
    bbm::zones::WalkInZone(*this, zone, position, physical, kFile, __LINE__);
}

uint32_t BBMgr_2_1000_LogBlock_Skip::NumBlocksProgGet() {
    if (m_zones == 0) return 0;
    const uint32_t room = m_dev_blocks - bbm::zones::kZoneSpare * m_zones;
    return m_img_blocks < room ? m_img_blocks : room;
}

uint32_t BBMgr_2_1000_LogBlock_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_2_1000_LogBlock_Skip::BadBlocksReadNotify() {
    const int r = BadBlockMgr::BadBlocksReadNotify();
    if (r != 0) return r;
    return bbm::zones::CheckZones(*this, m_zones, kZoneBadAllowed);
}

BB_REGISTER_SCHEME(54, "1000 Logical Block Skip 2.0", kFile, &BBMgr_2_1000_LogBlock_Skip::Construct)
