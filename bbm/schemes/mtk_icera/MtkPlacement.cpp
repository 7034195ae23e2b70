/*
 * Builds the logical-to-physical block map of each socket. Ensure has to allocate the map before
 * either mapper runs, because SetAt raises on an entry outside it. MtkMapCodeArea then fills the
 * low blocks by the skip walk, and MtkPlaceFs counts the listed blocks per region, gives each
 * region a pattern block and spreads the FS blocks over the remaining slots.
 */
#include "bbm/schemes/mtk_icera/MtkPlacement.h"

#include "bbm/common/BBImage.h"
#include "bbm/common/BBWalk.h"
#include "core/include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace bbm {

uint32_t ImageTable::Le32(uint64_t offset) const {
    uint8_t b[4] = {0, 0, 0, 0};
    ImageFetch(mgr_, offset, b, 4, code_, text_);
    return load_le32(b);
}

void MtkBlockMap::Ensure(const BadBlockMgr& mgr, uint32_t blocks, const char* fail_text, const char* file) {
    // A map of unchanged size keeps its entries, so Clear must run before a socket is mapped
    // afresh.
    if (Present() && blocks == blocks_) return;
    pages_.Ensure(mgr, blocks * 4, Source::kHostMemory, fail_text, file);
    pages_.Fill(0xFF);
    blocks_ = blocks;
}

void MtkBlockMap::Release(const BadBlockMgr& mgr) {
    pages_.Release(mgr);
    blocks_ = 0;
}

void MtkBlockMap::Clear(int s) {
    uint8_t* m = pages_.Page(s);
    for (uint32_t i = 0; m != nullptr && i < 4 * blocks_; ++i) m[i] = 0xFF;
}

uint32_t MtkBlockMap::MapAt(int s, uint32_t b) const {
    const uint8_t* m = pages_.Page(s);
    if (m == nullptr || b >= blocks_) return NO_BLOCK;
    return load_le32(m + 4 * b);
}

void MtkBlockMap::SetAt(const BadBlockMgr& mgr, int s, uint32_t b, uint32_t v) {
    uint8_t* m = pages_.Page(s);
    if (m == nullptr || b >= blocks_) mgr.Raise(32, __LINE__, mgr.SchemeFile(), nullptr);
    store_le32(m + 4 * b, v);
}

uint32_t MtkMapCodeArea(const BadBlockMgr& mgr, int s, uint32_t limit, uint32_t must_fit, MtkBlockMap& map) {
    for (uint32_t b = 0; b < limit; ++b) {
        const uint32_t v = SkipWalk(mgr, s, b, 0);
        // With limit 100 and three blocks skipped, logical 97 lands on 100: must_fit 98 returns
        // 100, must_fit 97 returns NO_BLOCK.
        if (v >= limit || v >= mgr.DevBlocks()) return b < must_fit ? v : NO_BLOCK;  // later blocks lie further on
        map.SetAt(mgr, s, b, v);
    }
    return NO_BLOCK;
}

namespace {

// The slots region r offers: its FS capacity less its listed blocks.
uint32_t Slots(const uint32_t* counts, uint32_t r) {
    // Clamped so that 244 or more listed blocks cannot wrap the unsigned difference; 5 listed
    // blocks leave 239 slots.
    return counts[r] < kMtkRegionSlots ? kMtkRegionSlots - counts[r] : 0;
}

}  // namespace

bool MtkPlaceFs(const BadBlockMgr& mgr, int s, const MtkFsArea& fs, const ImageTable& table, uint64_t table_offset,
                MtkBlockMap& map, uint32_t* counts) {
    uint64_t total = 0;
    for (uint32_t r = 0; r < fs.regions; ++r) {
        const uint32_t first = fs.start + kMtkRegionBlocks * r;
        counts[r] = CountListed(mgr, s, first, first + kMtkRegionBlocks - 1);
        dbgprintf("m_BadBlksInRegion[%d][%d] = %d\n", s, static_cast<int>(r), static_cast<int>(counts[r]));
        total += Slots(counts, r);
    }
    for (uint32_t r = 0; r < fs.regions; ++r) {
        const uint32_t first = fs.start + kMtkRegionBlocks * r;
        // Index 0 is the region's first good block; the FS blocks below count from 1 and so never
        // take it.
        const uint32_t pattern = NthGoodUp(mgr, s, 0, first, first + kMtkRegionBlocks);
        dbgprintf("Make Pattern blk %d ==> %d\n", static_cast<int>(fs.start + fs.logical + r),
                  static_cast<int>(pattern));
        map.SetAt(mgr, s, fs.start + fs.logical + r, pattern);
    }
    uint32_t k = 0;
    uint32_t c = 0;
    for (uint32_t i = 0; i < fs.logical; ++i) {
        const uint32_t v = table.Le32(table_offset + 4ull * i);
        // An entry is a slot number counted across all regions. With 244 and 240 slots, 243
        // selects region 0, 244 selects region 1 and 484 is refused. This bound also keeps target
        // below fs.regions.
        if (v >= total) return false;
        uint32_t target = 0;
        uint64_t cum = 0;
        for (uint32_t r = 0; r < fs.regions; ++r) {
            cum += Slots(counts, r);
            if (cum <= v) target = r + 1;
        }
        // The region only moves forward, and the position in it follows table order, not the
        // entry's value: entries 5, 244, 3 take region 0 position 1, then region 1 positions 1 and
        // 2.
        if (target > k) {
            k = target;
            c = 0;
        }
        ++c;
        if (c > Slots(counts, k)) return false;
        const uint32_t first = fs.start + kMtkRegionBlocks * k;
        map.SetAt(mgr, s, fs.start + i, NthGoodUp(mgr, s, c, first, first + kMtkRegionBlocks));
    }
    return true;
}

}  // namespace bbm
