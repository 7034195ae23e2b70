#include "bbm/schemes/replacement/BBMgr_GBBM22_SMDImageFormat.h"

BB_DEFINE_SCHEME(BBMgr_GBBM22_SMDImageFormat, 95, "GBBM v2.2 for SMD Image Format", "..\\BBMgr_GBBM22_SMDImageFormat")
GBBM22_DEFINE_SLOTS(BBMgr_GBBM22_SMDImageFormat)

void BBMgr_GBBM22_SMDImageFormat::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                              uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) Raise(40, __LINE__, kFile, nullptr);
    m_core.PageData(*this, block, page, mode, pointer, window, kFile);
}
