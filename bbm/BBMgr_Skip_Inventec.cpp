#include "bbm/BBMgr_Skip_Inventec.h"

#include "bbm/BBSchemeRegistration.h"
#include "bbm/common/BBFailReport.h"
#include "bbm/common/BBWalk.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_Skip_Inventec";
constexpr uint32_t kAreaStart = 0;
constexpr uint32_t kAreaBlocks = 10;
}  // namespace

BB_SCHEME_CLASS_CHECK(BBMgr_Skip_Inventec);

BadBlockMgr* BBMgr_Skip_Inventec::Construct(BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgr_Skip_Inventec(BB_SCHEME_ARGS(params), 0);
}

BBMgr_Skip_Inventec::~BBMgr_Skip_Inventec() { dbgprintf("BBMgr_Skip_Inventec: dtor\n"); }

void BBMgr_Skip_Inventec::Initialize() {
    BadBlockMgr::Initialize();
    if (m_spare_size != 64) Raise(553, __LINE__, kFile, "Only Large page devices supportted by this BBM now");
    m_good_area_start = kAreaStart;
    m_good_area_blocks = kAreaBlocks;
    if (m_dev_word_size != 1 && m_dev_word_size != 2) {
        Raise(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
    }
}

int BBMgr_Skip_Inventec::ReportBadBlock(uint16_t socket_mask, uint32_t block) {
    if (m_is_initialized == 0) Raise(32, __LINE__, kFile, "not intialized");
    if (!bbm::InBlockArea(block, m_good_area_start, m_good_area_blocks)) {
        return BadBlockMgr::ReportBadBlock(socket_mask, block);
    }
    return bbm::ReportRequiredGoodArea(*this, socket_mask, block, m_good_area_start, m_good_area_blocks, "BBMgr_Skip_Inventec",
                                       m_usBadBlkFound);
}

void BBMgr_Skip_Inventec::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    BlockNumTranslate(logical, physical, 0);
}

void BBMgr_Skip_Inventec::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM],
                                            uint32_t start) {
    bbm::WalkAnyDut(*this, logical, physical, start, kFile, __LINE__);
}

uint32_t BBMgr_Skip_Inventec::NumBlocksProgGet() {
    const uint32_t room = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
    return m_img_blocks < room ? m_img_blocks : room;
}

uint32_t BBMgr_Skip_Inventec::NumBlocksReadGet() { return NumBlocksProgGet(); }

BB_REGISTER_SCHEME(88, "Skip_Inventec", "..\\BBMgr_Skip_Inventec", &BBMgr_Skip_Inventec::Construct)
