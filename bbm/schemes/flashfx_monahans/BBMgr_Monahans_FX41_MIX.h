// "Monahans_FX41_MIX": a Monahans-managed front area and a FlashFX Pro 4.1
// area behind it. The scheme lays out nothing itself: it builds "Monahans
// BBM" over the whole device and "Datalight FlashFX Pro 4.1" over the
// blocks between the front area and the Monahans pool, and hands every
// block and page to one of them.
#pragma once

#include "bbm/BBSchemeKit.h"

class BBMgr_Monahans_FX41_MIX : public BadBlockMgr {
    BB_SCHEME_MEMBERS(BBMgr_Monahans_FX41_MIX)
    using BadBlockMgr::BadBlockMgr;

    // Builds the registered scheme `uid` on `params` (553 when there is none).
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, int uid);

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& pointer, ImagePageInfo& window) override;
    int ReportBadBlock(uint16_t socket_mask, uint32_t block) override;
    void NewDevicesNotify() override;
    int BadBlocksReadNotify() override;
    int QueryExpOnChipECCState(int block) override;

    BadBlockMgr* Monahans() const { return m_MonahansBBM_p; }
    BadBlockMgr* Fx41() const { return m_FX41BBM_p; }
    uint32_t MonahansBlocks() const { return m_MonahansBlocks; }
    uint32_t ReservedBlocks() const { return m_ReservedBlocks; }

private:
    void ReleaseOwned();
    // 32 before the first Initialize built both sub-schemes.
    void NeedSubs() const;
    // The FlashFX scheme's block count (its user blocks and its map pair).
    uint32_t FxBlocks() const;

    BadBlockMgr* m_MonahansBBM_p = nullptr;
    BadBlockMgr* m_FX41BBM_p = nullptr;
    uint32_t m_MonahansBlocks = 6;
    uint32_t m_ReservedBlocks = 5;
};
