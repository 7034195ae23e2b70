// "FlashFX Pro 4.1 with OMAP": the FlashFX Pro 3.0 layout with spare byte 3
// of the map pages cleared, and the blocks below a count left to the
// target's software ECC while the device's own ECC covers the others.
#pragma once

#include "bbm/schemes/flashfx_monahans/BBMgr_Datalight_v3.h"

class BBMgrDatalight_v41_OMAP : public BBMgrDatalight_v3 {
    BB_SCHEME_MEMBERS(BBMgrDatalight_v41_OMAP)
    explicit BBMgrDatalight_v41_OMAP(const BB_SCHEME_PARAMS& p);

    void Initialize() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override { return BBMgrDatalight_v3::BadBlocksReadNotify(); }
    int QueryExpOnChipECCState(int block) override;

    uint16_t EccAt() const { return m_OmapEccStoreFrom_Byte; }

private:
    uint16_t m_OmapEccStoreFrom_Byte = 2;
    uint32_t m_OmapEccBlockCnt = 4;
};
