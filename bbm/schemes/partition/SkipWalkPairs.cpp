#include "bbm/schemes/partition/SkipWalkPairs.h"

namespace bbm {

namespace {

const BadBlkEntry* ListOf(const BadBlockMgr& mgr, int s, uint32_t& n) {
    const BadBlkEntry* list = mgr.List(s);
    n = list != nullptr ? mgr.Listed(s) : 0;
    return list;
}

void Place(const BadBlockMgr& mgr, int s, uint64_t logical, uint64_t phys, const WalkBounds& b, WalkCursor& c,
           SocketSkipMaps& maps) {
    const bool data = logical < b.data_end;
    if (data && phys > b.limit) c.clipped = true;
    const bool none = (data && phys > b.limit) || phys >= mgr.DevBlocks();
    maps.Set(s, static_cast<uint32_t>(logical), none ? NO_BLOCK : static_cast<uint32_t>(phys));
}

}  // namespace

void SkipWalkSingles(const BadBlockMgr& mgr, int s, uint32_t first, uint32_t count, const WalkBounds& b,
                     WalkCursor& c, SocketSkipMaps& maps) {
    uint32_t n;
    const BadBlkEntry* list = ListOf(mgr, s, n);
    for (uint64_t l = first; l < uint64_t{first} + count; ++l) {
        while (c.k < n && list[c.k].block < b.pass_below) ++c.k;
        for (; c.k < n && list[c.k].block == c.phys; ++c.k) ++c.phys;
        Place(mgr, s, l, c.phys, b, c, maps);
        ++c.phys;
    }
}

void SkipWalkPairs(const BadBlockMgr& mgr, int s, uint32_t first, uint32_t pairs, const WalkBounds& b,
                   WalkCursor& c, SocketSkipMaps& maps) {
    uint32_t n;
    const BadBlkEntry* list = ListOf(mgr, s, n);
    for (uint64_t l = first; l < uint64_t{first} + 2 * uint64_t{pairs}; l += 2) {
        while (c.k < n && list[c.k].block < b.pass_below) ++c.k;
        // Entries behind the pair are passed; one inside it moves the pair on.
        for (; c.k < n && list[c.k].block <= c.phys + 1; ++c.k) {
            if (list[c.k].block >= c.phys) c.phys += 2;
        }
        Place(mgr, s, l, c.phys, b, c, maps);
        Place(mgr, s, l + 1, c.phys + 1, b, c, maps);
        c.phys += 2;
    }
}

}  // namespace bbm
