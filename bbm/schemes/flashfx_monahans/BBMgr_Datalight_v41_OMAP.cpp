#include "bbm/schemes/flashfx_monahans/BBMgr_Datalight_v41_OMAP.h"

#include <cstdio>

#include "bbm/common/TargetOrderScope.h"

BB_DEFINE_SCHEME_AS(BBMgrDatalight_v41_OMAP, "BBMgrDatalight_v41_OMAP Destruct()\n", 212,
                    "FlashFX Pro 4.1 with OMAP", "..\\BBMgr_Datalight_v41_OMAP")

BBMgrDatalight_v41_OMAP::BBMgrDatalight_v41_OMAP(const BB_SCHEME_PARAMS& p) : BBMgrDatalight_v3(p) {
    dbgprintf("BBMgrDatalight_v41_OMAP construct\n");
}

void BBMgrDatalight_v41_OMAP::Initialize() {
    dbgprintf("BBMgrDatalight_v41_OMAP Initialize()\n");
    BBMgrDatalight_v3::Initialize();
    FlashProgAPI* api = m_flashapi_p;
    m_OmapEccBlockCnt = 4;
    uint32_t v = 0;
    if (api->SFValueGet("OMAP ECC Block Cnt", &v)) m_OmapEccBlockCnt = v;
    m_OmapEccStoreFrom_Byte = 2;
    char line[128];
    if (api->SFValueGet("ECC store from", &v)) {
        // Room for a 3-byte code per 512-byte sector behind the start.
        const int64_t limit = static_cast<int64_t>(m_spare_sz_bytes) - 3 * static_cast<int64_t>(m_mainarea_sz_bytes / 512);
        if (static_cast<int64_t>(v) < limit) {
            m_OmapEccStoreFrom_Byte = static_cast<uint16_t>(v);
        } else {
            std::snprintf(line, sizeof line, "WARNNING! The value %d of [ECC store from] is invalid, max #%d allowed\n",
                          static_cast<int>(v), static_cast<int>(limit - 1));
            api->EvtLogPost(line);
        }
    }
    std::snprintf(line, sizeof line, "OMAP ECC result store from #%d byte of spare area, 0 based.\n",
                  m_OmapEccStoreFrom_Byte);
    api->EvtLogPost(line);
}

void BBMgrDatalight_v41_OMAP::PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode,
                                          uint8_t* pointer[MAX_SOCKET_NUM], ImagePageInfo& window) {
    if (!MapPageData(block, page, mode, pointer, window)) return;
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (pointer[d] == nullptr) continue;
        bbm::TargetOrderScope scope(*this, pointer[d], m_PageBytes);
        pointer[d][m_mainarea_sz_bytes + 3] = 0x00;
    }
}

int BBMgrDatalight_v41_OMAP::QueryExpOnChipECCState(int block) {
    return block < static_cast<int>(m_OmapEccBlockCnt) ? 0 : 15;
}
