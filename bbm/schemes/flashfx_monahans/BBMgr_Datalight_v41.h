// "Datalight FlashFX Pro 4.1": the FlashFX Pro 3.0 layout with a block
// status byte and two copies of the sector codes in the map pages' spare
// area (or the status byte only when the header code comes from hardware).
#pragma once

#include "bbm/schemes/flashfx_monahans/BBMgr_Datalight_v3.h"

class BBMgrDatalight_v41 : public BBMgrDatalight_v3 {
    BB_SCHEME_MEMBERS(BBMgrDatalight_v41)
    explicit BBMgrDatalight_v41(const BB_SCHEME_PARAMS& p);

    void Initialize() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override { return BBMgrDatalight_v3::BadBlocksReadNotify(); }

    uint16_t Ecc1At() const { return m_ECC1StoreFrom_Byte; }
    uint16_t Ecc2At() const { return m_ECC2StoreFrom_Byte; }
    uint16_t StatusAt() const { return m_BlockStatus_Byte; }

private:
    void WriteSpare(uint8_t* page);

    uint16_t m_ECC1StoreFrom_Byte = 12;
    uint16_t m_ECC2StoreFrom_Byte = 8;
    uint16_t m_BlockStatus_Byte = 7;
    uint8_t m_bHwHeaderEcc = 0;
    uint8_t m_bHeaderEcc = 1;
};
