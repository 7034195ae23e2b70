// Skip scheme for large-block 8-bit devices whose factory mark lies at spare
// byte 5, described to the core's scan by a mark description.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/BBMarkDesc.h"

class BBMgr_Magellan_Nav_Skip : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    int HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;
    ~BBMgr_Magellan_Nav_Skip() override;

    static constexpr uint32_t kDescEntries = 64;

private:
    bbm::MarkDesc m_bb_mark_desc;
};
