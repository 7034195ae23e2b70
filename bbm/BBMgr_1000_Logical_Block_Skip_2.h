// The "2.0" zone scheme: 1000 logical blocks per zone of 1024, plainly.
#pragma once

#include <cstdint>

#include "bbm/BBMgr_1000_Logical_Block_Skip.h"

class BBMgr_2_1000_LogBlock_Skip : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    int BadBlocksReadNotify() override;
    ~BBMgr_2_1000_LogBlock_Skip() override;

    uint32_t Zones() const { return m_zones; }

private:
    uint32_t m_zones = 0;  // whole zones, set by Initialize
};
