// A skip scheme of its own class with its own copy of the start-bounded walk.
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgr_Skip_Monahans_ECC : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    ~BBMgr_Skip_Monahans_ECC() override;
    virtual void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start);
};
