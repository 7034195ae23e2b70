// Plain skip for a target file system that keeps its MBBS structure in block
// 0 and its IFBS structure in block 1 (both must be good); factory bad blocks
// carry a mark spanning several spare positions.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/BBMarkDesc.h"

class BBMgr_EMP_SDKR2A : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    int BadBlocksReadNotify() override;
    int HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;
    ~BBMgr_EMP_SDKR2A() override;

private:
    bbm::MarkDesc m_special_mark_desc;  // host memory, built by the first Initialize
};
