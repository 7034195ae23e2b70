// The plain skip scheme: logical block k lands on the k-th good block of each
// socket. The base of many skip-style schemes.
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgr_Skip : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    ~BBMgr_Skip() override;
    // The skip walk from `start`; a walk past the device raises 40 on any socket.
    virtual void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start);
};
