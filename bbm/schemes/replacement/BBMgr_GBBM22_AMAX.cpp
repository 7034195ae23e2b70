#include "bbm/schemes/replacement/BBMgr_GBBM22_AMAX.h"

BB_DEFINE_SCHEME(BBMgr_GBBM22_AMAX, 112, "AMAX GBBM v2.2", "..\\BBMgr_GBBM22_AMAX")
GBBM22_DEFINE_SLOTS(BBMgr_GBBM22_AMAX, gbbm::kSmdVariant)

void BBMgr_GBBM22_AMAX::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                    uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) Raise(40, __LINE__, kFile, nullptr);
    // The sockets were reported at power-up; a rebuild's reports carry no result.
    if (block == 0 && page == 0) static_cast<void>(PCBBufferGenerate());
    m_core.PageData(*this, block, page, mode, pointer, window, kFile);
}
