#include "bbm/BBMgr_Skip.h"

#include "bbm/common/BBWalk.h"

BB_DEFINE_SCHEME(BBMgr_Skip, 1, "Skip Bad Blocks", "..\\BBMgr_Skip")

void BBSkipBase::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    BlockNumTranslate(logical, physical, 0);
}

void BBSkipBase::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start) {
    bbm::WalkAnyDut(*this, logical, physical, start, SchemeFile(), __LINE__);
}

uint32_t BBSkipBase::NumBlocksProgGet() {
    const uint32_t room = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
    return m_img_blocks < room ? m_img_blocks : room;
}

uint32_t BBSkipBase::NumBlocksReadGet() { return NumBlocksProgGet(); }
