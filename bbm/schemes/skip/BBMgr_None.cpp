#include "bbm/schemes/skip/BBMgr_None.h"

BB_DEFINE_SCHEME(BBMgr_None, 0, "None", "..\\BBMgr_None")

namespace {
constexpr uint32_t kLargePageWords = 2048;
constexpr uint32_t kLargePageMarkOffset = 48;
}  // namespace

BBMgr_None::BBMgr_None(const BB_SCHEME_PARAMS& p) : BadBlockMgr(p) {
    uint32_t v = 0;
    if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &v) && v == 1) {
        if (m_page_size != kLargePageWords) Raise(553, __LINE__, kFile, "Invalid setting for \"BB Marker Offset\"");
        m_bb_mark_offset = kLargePageMarkOffset;
    }
}

void BBMgr_None::BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
    // Image blocks beyond the device have no block.
    const uint32_t b = logical < m_dev_blocks ? logical : NO_BLOCK;
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = b;
}

uint32_t BBMgr_None::NumBlocksProgGet() { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }

uint32_t BBMgr_None::NumBlocksReadGet() { return m_img_blocks; }

int BBMgr_None::BadBlocksReadNotify() { return 0; }
