// Where the MediaTek schemes put each logical block: per-socket maps with a
// bounded accessor, the skip walk of the code area, and the FS area of
// 256-block regions whose blocks the image's placement table distributes.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/DutPages.h"

namespace bbm {

// Little-endian 32-bit values of a table the image carries; a read the
// image cannot supply raises `code` with `text`.
class ImageTable {
public:
    ImageTable(const BadBlockMgr& mgr, uint32_t code, const char* text) : mgr_(mgr), code_(code), text_(text) {}
    uint32_t Le32(uint64_t offset) const;

private:
    const BadBlockMgr& mgr_;
    uint32_t code_;
    const char* text_;
};

// Per socket: logical block -> physical block, all ones = unmapped, in host
// memory, filled with all ones when allocated.
class MtkBlockMap {
public:
    // 553 `fail_text` naming `file` when host memory is refused.
    void Ensure(const BadBlockMgr& mgr, uint32_t blocks, const char* fail_text, const char* file);
    void Release(const BadBlockMgr& mgr);
    void Clear(int s);
    // All ones for b at or beyond the map (and before it exists).
    uint32_t MapAt(int s, uint32_t b) const;
    // An entry beyond the map is an internal error: 32.
    void SetAt(const BadBlockMgr& mgr, int s, uint32_t b, uint32_t v);
    bool Present() const { return pages_.Page(0) != nullptr; }

private:
    DutPages pages_;
    uint32_t blocks_ = 0;
};

constexpr uint32_t kMtkRegionBlocks = 256;
constexpr uint32_t kMtkRegionSlots = 244;

// The FS area: F, R regions from F on, L logical blocks at F .. F + L - 1,
// then the R pattern blocks; the placement table follows them in the image.
struct MtkFsArea {
    uint32_t start = 0;    // F
    uint32_t regions = 0;  // R
    uint32_t logical = 0;  // L
};

// Logical blocks 0 .. limit - 1 on the skip walk from block 0; blocks the
// walk takes to `limit` or beyond stay unmapped. When one of them is below
// `must_fit` (a block that is programmed) its physical block is returned,
// else NO_BLOCK.
uint32_t MtkMapCodeArea(const BadBlockMgr& mgr, int s, uint32_t limit, uint32_t must_fit, MtkBlockMap& map);

// One socket's listed blocks per region into counts[0 .. R - 1], its pattern
// blocks and its FS blocks by the table at image byte `table_offset`. False
// when the table does not fit the socket (an entry at or past its slots, or a
// region given more blocks than it holds); the map is then partial.
bool MtkPlaceFs(const BadBlockMgr& mgr, int s, const MtkFsArea& fs, const ImageTable& table, uint64_t table_offset,
                MtkBlockMap& map, uint32_t* counts);

}  // namespace bbm
