// Skip scheme whose factory bad-block mark lies at spare words 0, 5 and a
// set offset, described to the core's scan by a mark description.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/BBMarkDesc.h"

class BBMgr_Skip_BBMark : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    int HasSpecialBBmark() override;
    uint16_t* GetSpecialBBmark() override;
    ~BBMgr_Skip_BBMark() override;
    virtual void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start);

    static constexpr uint32_t kDescEntries = 32;

private:
    bbm::MarkDesc m_bb_mark_desc;
    uint8_t m_desc_done = 0;  // every code set
};
