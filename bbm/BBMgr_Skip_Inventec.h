// Skip scheme whose blocks 0 to 9 must be good: a bad block there is not
// listed but fails its socket as soon as it is reported.
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Skip_RGB.h"

class BBMgr_Skip_Inventec : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    int ReportBadBlock(uint16_t socket_mask, uint32_t block) override;
    ~BBMgr_Skip_Inventec() override;
    virtual void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start);

    uint32_t GoodAreaStart() const { return m_good_area_start; }
    uint32_t GoodAreaBlocks() const { return m_good_area_blocks; }

private:
    uint32_t m_good_area_start = 0;
    uint32_t m_good_area_blocks = 0;
};
