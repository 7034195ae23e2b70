// Plain skip for a target file system that keeps its MBBS structure in block
// 0 and its IFBS structure in block 1 (both must be good); factory bad blocks
// carry a mark spanning several spare positions.
#pragma once

#include "bbm/BBMgr_Skip.h"
#include "bbm/BBSchemeKit.h"
#include "bbm/common/BBMarkDesc.h"

class BBMgr_EMP_SDKR2A : public BBSkipBase {
    BB_SCHEME_MEMBERS(BBMgr_EMP_SDKR2A)
    using BBSkipBase::BBSkipBase;

    void Initialize() override;
    int BadBlocksReadNotify() override;
    int HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;

private:
    void ReleaseOwned() { m_special_mark_desc.Release(*this); }

    bbm::MarkDesc m_special_mark_desc;  // host memory, built by the first Initialize
};
