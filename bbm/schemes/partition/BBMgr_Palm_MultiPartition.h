// Palm MultiPartition: three fixed partitions (boot code from block 0,
// tokens from T, the OS image from O to the device end), each walked from its
// own first block; the last blocks before the tokens and OS partitions are
// reserve zones, never programmed.
#pragma once

#include <cstdint>

#include "bbm/BBSchemeKit.h"
#include "bbm/BadBlockMgr.h"

class BBMgr_PalmMP : public BadBlockMgr {
    BB_SCHEME_MEMBERS(BBMgr_PalmMP)
    explicit BBMgr_PalmMP(const BB_SCHEME_PARAMS& p);

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    int BadBlocksReadNotify() override;

private:
    uint32_t Setting(const char* name, const char* missing_text, uint16_t line);
    bool InReserveZone(uint32_t block) const;

    uint32_t m_dwBootCodeMaxBB = 0;          // B
    uint32_t m_dwTokensMaxBB = 0;            // K
    uint32_t m_dwTokensPhyStartBlock = 0;    // T
    uint32_t m_dwOSImagePhyStartBlock = 0;   // O
};
