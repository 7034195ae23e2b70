#include "bbm/BBMgr_Skip.h"

#include "bbm/BBSchemeRegistration.h"
#include "bbm/common/BBWalk.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_Skip";
}

BB_SCHEME_CLASS_CHECK(BBMgr_Skip);

BadBlockMgr* BBMgr_Skip::Construct(BB_SCHEME_PARAMS* params) {
    return new (ALIGNED_BUF) BBMgr_Skip(BB_SCHEME_ARGS(params), 0);
}

BBMgr_Skip::~BBMgr_Skip() { dbgprintf("BBMgr_Skip: dtor\n"); }

void BBMgr_Skip::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    BlockNumTranslate(logical, physical, 0);
}

void BBMgr_Skip::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start) {
    bbm::WalkAnyDut(*this, logical, physical, start, kFile, __LINE__);
}

uint32_t BBMgr_Skip::NumBlocksProgGet() {
    const uint32_t room = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
    return m_img_blocks < room ? m_img_blocks : room;
}

uint32_t BBMgr_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

BB_REGISTER_SCHEME(1, "Skip Bad Blocks", "..\\BBMgr_Skip", &BBMgr_Skip::Construct)
