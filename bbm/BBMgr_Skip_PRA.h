// Skip scheme whose image may fill only the first "Blocks of Private Area"
// logical blocks.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

class BBMgr_Skip_PRA : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    ~BBMgr_Skip_PRA() override;
    virtual void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start);

private:
    uint32_t m_private_area_blocks = 33;
};
