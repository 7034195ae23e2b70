#include "bbm/schemes/partition/SocketSkipMaps.h"

#include <cstdio>
#include <cstring>

#include "bbm/common/BBWalk.h"
#include "core/include/ByteOrder.h"

namespace bbm {

void SocketSkipMaps::Ensure(const BadBlockMgr& mgr, const char* file, const char* fail_text) {
    const uint64_t bytes = uint64_t{mgr.DevBlocks()} * 4;
    if (bytes > 0xFFFFFFFFu) mgr.Raise(553, __LINE__, file, fail_text);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (map_[s].Bytes() != nullptr) continue;
        map_[s].Ensure(mgr, static_cast<uint32_t>(bytes), file, fail_text);
        blocks_ = mgr.DevBlocks();
        Clear(s);
    }
}

void SocketSkipMaps::Clear(int s) {
    if (map_[s].Bytes() != nullptr) std::memset(map_[s].Bytes(), 0xFF, map_[s].Size());
}

uint32_t SocketSkipMaps::Get(int s, uint32_t logical) const {
    const uint8_t* m = map_[s].Bytes();
    if (m == nullptr || logical >= blocks_) return NO_BLOCK;
    return load_le32(m + 4 * logical);
}

void SocketSkipMaps::Set(int s, uint32_t logical, uint32_t physical) {
    uint8_t* m = map_[s].Bytes();
    if (m != nullptr && logical < blocks_) store_le32(m + 4 * logical, physical);
}

void SocketSkipMaps::Translate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) const {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) physical[s] = Get(s, logical);
}

void SkipWalkForward(const BadBlockMgr& mgr, int s, const ForwardWalk& w, SocketSkipMaps& maps) {
    const BadBlkEntry* list = mgr.List(s);
    const uint32_t n = list != nullptr ? mgr.Listed(s) : 0;
    uint32_t k = 0;
    uint64_t phys = w.phys_start;
    for (uint64_t l = w.first; l <= w.last; ++l) {
        while (k < n && list[k].block < w.pass_below) ++k;
        while (k < n && list[k].block == phys) {
            ++phys;
            ++k;
        }
        // Past its limit a data block would land on blocks another partition
        // owns, or off the device.
        const bool no_block = (l < w.data_end && phys > w.limit) || phys >= mgr.DevBlocks();
        maps.Set(s, static_cast<uint32_t>(l), no_block ? NO_BLOCK : static_cast<uint32_t>(phys));
        ++phys;
    }
}

void MapPartitionsForward(const BadBlockMgr& mgr, const PartitionTable& table, const char* reserve_text,
                          SocketSkipMaps& maps, PartitionBadCounts& counts, FailTally& stop) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        maps.Clear(s);
        for (uint32_t j = 0; j < PartitionTable::kMaxPartitions; ++j) counts.n[s][j] = 0;
        for (uint32_t j = 0; j < table.count; ++j) {
            const PartitionSpan& p = table.part[j];
            if (!p.used || p.start > p.end) continue;
            const uint32_t bad = CountListed(mgr, s, p.start, p.end);
            counts.n[s][j] = bad;
            if (bad > p.Reserve()) {
                char line[96];
                std::snprintf(line, sizeof line, reserve_text, static_cast<int>(j),
                              static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<uint32_t>(s) + 1)));
                stop.add(ReportSocketFailed(mgr, s, line));
            }
            const uint32_t next = table.NextUsed(j);
            uint32_t limit = p.end;
            if (next < table.count && table.part[next].start - 1 < limit) limit = table.part[next].start - 1;
            SkipWalkForward(mgr, s, ForwardWalk{p.start, p.end, p.start, p.start, p.DataEnd(), limit}, maps);
        }
    }
}

}  // namespace bbm
