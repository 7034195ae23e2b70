// Skip scheme with a required-good area: a bad block inside the area is not
// listed but fails its socket as soon as it is reported.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbm {

// True when start <= block < start + count, without forming the sum.
inline bool InBlockArea(uint32_t block, uint32_t start, uint32_t count) {
    return block >= start && block - start < count;
}

// A bad block inside a required-good area, reported on every DUT of the
// mask: the DUT's found count goes up, a debug line names the class, then
// MisCompare(6, 1 << s, block x 4096 + 2048, 0). 1 when the host answered 0
// for any of them, else 0.
int ReportRequiredGoodArea(const BadBlockMgr& mgr, uint16_t socket_mask, uint32_t block, uint32_t start,
                           uint32_t count, const char* class_name, uint32_t found[MAX_SOCKET_NUM]);

}  // namespace bbm

class BBMgr_Skip_RGB : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void Initialize() override;
    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    int ReportBadBlock(uint16_t socket_mask, uint32_t block) override;
    ~BBMgr_Skip_RGB() override;
    virtual void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start);

    uint32_t GoodAreaStart() const { return m_good_area_start; }
    uint32_t GoodAreaBlocks() const { return m_good_area_blocks; }

private:
    uint32_t m_good_area_start = 0;
    uint32_t m_good_area_blocks = 0;
};
