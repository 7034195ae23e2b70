#include "bbm/BBMgr_Thales_Nav_Skip.h"

#include "bbm/BBSchemeRegistration.h"
#include "bbm/common/BBWalk.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_Thales_Nav_Skip";
}

BB_SCHEME_CLASS_CHECK(BBMgr_Thales_Nav_Skip);

BadBlockMgr* BBMgr_Thales_Nav_Skip::Construct(BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgr_Thales_Nav_Skip(BB_SCHEME_ARGS(params), 0);
}

BBMgr_Thales_Nav_Skip::~BBMgr_Thales_Nav_Skip() { dbgprintf("BBMgr_Thales_Nav_Skip: dtor\n"); }

void BBMgr_Thales_Nav_Skip::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    bbm::WalkAnyDut(*this, logical, physical, 0, kFile, __LINE__);
}

uint32_t BBMgr_Thales_Nav_Skip::NumBlocksProgGet() {
    const uint32_t room = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
    return m_img_blocks < room ? m_img_blocks : room;
}

uint32_t BBMgr_Thales_Nav_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

BB_REGISTER_SCHEME(23, "Thales Navigation Skip", "..\\BBMgr_Thales_Nav_Skip", &BBMgr_Thales_Nav_Skip::Construct)
