/*
 * Gives one socket's table copies their physical blocks first, then maps the partition's remaining
 * logical blocks around them. A copy left without a block is entered as NO_BLOCK where the
 * partition has that logical block, and the shortage reaches the caller through both the returned
 * placement and the stop tally.
 */
#include "bbm/schemes/partition/ImxTableBlocks.h"

#include <cstdio>

#include "bbm/common/BBWalk.h"

namespace bbm {

namespace {

bool Listed(const BadBlockMgr& mgr, int s, uint32_t b) { return CountListed(mgr, s, b, b) != 0; }

}  // namespace

TablePlacement PlaceTableBlocks(const BadBlockMgr& mgr, int s, const PartitionSpan& p, uint32_t index,
                                const TableBlocksRule& rule, SocketSkipMaps& maps, FailTally& stop) {
    TablePlacement out;
    const uint32_t copies = rule.copies < TablePlacement::kMaxCopies ? rule.copies : TablePlacement::kMaxCopies;
    for (uint32_t k = 0; k < copies; ++k) {
        out.logical[k] = p.end - k;
        out.physical[k] = k <= p.end - p.start ? NthGoodDown(mgr, s, k, p.end, p.start) : NO_BLOCK;
        if (out.physical[k] == NO_BLOCK) out.failed = true;
    }
    // With Start 100, End 109, two copies and block 109 bad, logical 109 and 108 sit on 108 and
    // 107; this loop covers 100 to 107 and leaves 107 unmapped.
    for (uint32_t b = p.start; b + copies <= p.end; ++b) {
        bool taken = Listed(mgr, s, b);
        for (uint32_t k = 0; k < copies; ++k) taken = taken || out.physical[k] == b;
        maps.Set(s, b, taken ? NO_BLOCK : b);
    }
    for (uint32_t k = 0; k < copies && k <= p.end - p.start; ++k) maps.Set(s, out.logical[k], out.physical[k]);
    if (out.failed) {
        const uint32_t bad = CountListed(mgr, s, p.start, p.end);
        char line[96];
        std::snprintf(line, sizeof line, rule.fail_text, static_cast<int>(bad), static_cast<int>(index),
                      static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<uint32_t>(s) + 1)));
        stop.add(ReportSocketFailed(mgr, s, line, bad, 0x4444));
    }
    return out;
}

}  // namespace bbm
