// The per-socket maps of the partition schemes: one 32-bit physical block per
// logical block, all ones where a socket has no block, and the forward walk
// that fills a partition's entries from its good blocks.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/BBFailReport.h"
#include "bbm/schemes/partition/HostBuffer.h"
#include "bbm/schemes/partition/PartitionTable.h"

namespace bbm {

class SocketSkipMaps {
public:
    // Device-block entries per socket in host memory, once; all ones.
    void Ensure(const BadBlockMgr& mgr, const char* file, const char* fail_text = kMallocFailedText);
    void Clear(int s);

    uint32_t Get(int s, uint32_t logical) const;
    void Set(int s, uint32_t logical, uint32_t physical);
    void Translate(uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) const;
    uint32_t Blocks() const { return blocks_; }

private:
    HostBuffer map_[MAX_SOCKET_NUM];
    uint32_t blocks_ = 0;
};

// One partition's walk on one socket: logical first..last, from phys_start,
// the list's entries below pass_below passed over. A data entry (logical
// below data_end) whose block would lie past `limit` gets no block; any entry
// past the device gets none.
struct ForwardWalk {
    uint32_t first;
    uint32_t last;
    uint32_t phys_start;
    uint32_t pass_below;
    uint64_t data_end;
    uint32_t limit;
};
void SkipWalkForward(const BadBlockMgr& mgr, int s, const ForwardWalk& w, SocketSkipMaps& maps);

// The bad blocks each socket has in each partition, as last mapped.
struct PartitionBadCounts {
    uint32_t n[MAX_SOCKET_NUM][PartitionTable::kMaxPartitions] = {};
};

// Every socket's map over the used partitions: each partition walked from
// its Start, its data no further than its End or the next used Start. A
// socket with more bad blocks in a partition than its reserve is reported
// with `reserve_text` (partition index from 0, socket number) into `stop`.
void MapPartitionsForward(const BadBlockMgr& mgr, const PartitionTable& table, const char* reserve_text,
                          SocketSkipMaps& maps, PartitionBadCounts& counts, FailTally& stop);

}  // namespace bbm
