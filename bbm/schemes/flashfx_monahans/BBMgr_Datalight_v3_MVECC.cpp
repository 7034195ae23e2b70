#include "bbm/schemes/flashfx_monahans/BBMgr_Datalight_v3_MVECC.h"

#include "bbm/codes/Monahans_ECC.h"
#include "bbm/common/TargetOrderScope.h"

BB_DEFINE_SCHEME(BBMgrDatalight_v3MVECC, 142, "FlashFX Pro 3.0 with MarvelECC", "..\\BBMgr_Datalight_v3_MVECC")

namespace {

constexpr uint32_t kSector = 512;
constexpr uint32_t kCodeAt = 40;
constexpr uint32_t kCodeBytes = 6;

}  // namespace

uint32_t BBMgrDatalight_v3MVECC::BlockMapGenerate(int d, uint32_t* map, bool) {
    // `map` comes free from BMPBufferGenerate.
    BadBlkEntry* list = m_bad_blk_list[d];
    const uint32_t listed = m_bad_blk_listed[d];
    const uint32_t n = m_dev_blocks;
    const uint32_t entries = bbm::FlashFxMapPage::Entries(m_mainarea_sz_bytes);
    const uint32_t rba = n - m_blk_bad_max;
    uint32_t k = 0;
    // The map lists the reserved area from the top without gaps; stopping at
    // its bottom keeps replacements off the image blocks.
    auto append = [&](uint32_t value) {
        if (k >= entries || n - 1 - k < rba) return false;
        map[k++] = value;
        return true;
    };
    auto listed_bad = [&](uint32_t b) {
        for (uint32_t i = listed; i-- > 0;) {
            if (list[i].block == b) return true;
            if (list[i].block < b) break;
        }
        return false;
    };

    // A bad top block is given up alone; a good one above a bad one has no
    // partner and goes with it.
    uint32_t c = n - 1;
    for (uint32_t j = listed; j-- > 0;) {
        const uint32_t b = list[j].block;
        if (b == c) {
            if (!append(bbm::kFfxBadReserved)) return NO_BLOCK;
            c -= 1;
        } else if (b + 1 == c) {
            if (!append(bbm::kFfxBadReserved) || !append(bbm::kFfxBadReserved)) return NO_BLOCK;
            c -= 2;
        } else {
            break;
        }
    }
    if (!append(bbm::kFfxMapBlock) || !append(bbm::kFfxMapBlock)) return NO_BLOCK;

    for (uint32_t i = 0; i < listed; ++i) {
        const uint32_t b = list[i].block;
        if (b >= rba) break;
        while (k < n && listed_bad(n - 1 - k)) {
            if (!append(bbm::kFfxBadReserved)) return NO_BLOCK;
        }
        const uint32_t t = n - 1 - k;
        if (!append(bbm::kFfxReplaces | b)) return NO_BLOCK;
        list[i].companion = t;
    }
    return c;
}

bool BBMgrDatalight_v3MVECC::BMPBufferGenerate() {
    const bool stop = BBMgrDatalight_v3::BMPBufferGenerate();
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        if ((FailedMask() >> d & 1) != 0) continue;
        for (int copy = 0; copy < 2; ++copy) WriteSectorCodes(MapPage(d, copy));
    }
    return stop;
}

void BBMgrDatalight_v3MVECC::WriteSectorCodes(uint8_t* page) {
    const uint32_t main = m_mainarea_sz_bytes;
    bbm::TargetOrderScope scope(*this, page, m_PageBytes);
    // Pages whose spare area is too short for a sector's code go without it.
    for (uint32_t m = 0; m < main / kSector; ++m) {
        const uint32_t at = kCodeAt + kCodeBytes * m;
        if (at + kCodeBytes > m_spare_sz_bytes) break;
        ECC_Monahans_6BYTE(page + kSector * m, page + main + at, 1);
    }
}
