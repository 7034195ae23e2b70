// Skip scheme for MLC devices: as the plain skip, but some fixed pages of the
// first image block are never programmed (nor verified); reads see them all.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbm {

// True when `page` of logical `block` is one the target's boot loader keeps
// for itself: block 0 and a page among `pages`.
inline bool MlcPageLeftOut(uint32_t block, uint32_t page, const uint32_t* pages, uint32_t count) {
    if (block != 0) return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (pages[i] == page) return true;
    }
    return false;
}

// The skip placement every MLC variant keeps: min(image, device - max).
inline uint32_t SkipVariantProgCount(const BadBlockMgr& mgr) {
    const uint32_t room = mgr.DevBlocks() > mgr.BlkBadMax() ? mgr.DevBlocks() - mgr.BlkBadMax() : 0;
    return mgr.ImgBlocks() < room ? mgr.ImgBlocks() : room;
}

}  // namespace bbm

class BBMgr_Skip_MLC : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) override;
    uint32_t NumBlocksProgGet() override;
    uint32_t NumBlocksReadGet() override;
    void PageDataGet(uint32_t block, uint32_t page, DATA_MODE_E& mode, uint8_t* pointer[MAX_SOCKET_NUM],
                     ImagePageInfo& window) override;
    void PageDataGetRead(uint32_t block, uint32_t page, uint8_t*& pointer, ImagePageInfo& window) override;
    ~BBMgr_Skip_MLC() override;
    virtual void BlockNumTranslate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM], uint32_t start);
};
