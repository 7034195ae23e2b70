// A skip scheme of its own class: the walk from block 0 inside the
// two-argument translation.
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgr_Thales_Nav_Skip : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    ~BBMgr_Thales_Nav_Skip() override;
};
