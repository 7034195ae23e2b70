// The plain skip scheme: logical block k lands on the k-th good block of each
// socket. BBSkipBase is the walk every skip-style scheme shares.
#pragma once

#include "bbm/BBSchemeKit.h"
#include "bbm/BadBlockMgr.h"

// The skip walk from block 0, min(image, device - max) blocks to program and
// read. A walk past the device raises 40 naming the scheme's file.
class BBSkipBase : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    // The skip walk from `start`.
    virtual void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start);
};

class BBMgr_Skip : public BBSkipBase {
    BB_SCHEME_MEMBERS(BBMgr_Skip)
    using BBSkipBase::BBSkipBase;
};
