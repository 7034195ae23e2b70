// The MBBS partition schemes' pieces: their partition table (Start, Length
// and Size from index 0, each partition only where all three are given),
// the run bounds, the per-socket bad flags and the run walks that keep image
// blocks in place (single blocks, pairs, boot-loader groups) or skip.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/BBFailReport.h"
#include "bbm/schemes/partition/HostBuffer.h"
#include "bbm/schemes/partition/PartitionTable.h"
#include "bbm/schemes/partition/SocketSkipMaps.h"

namespace bbm {

constexpr uint32_t kMbbsPartitions = 16;
constexpr const char* kMbbsIndexError = "BBS Partition index error.";

// Partitions 0..15 with the scheme's own two checks (Length over Size; the
// previous partition reaching this one's Start, from index 2). `trace`
// prints each partition as it is read.
void ReadMbbsPartitions(BadBlockMgr& mgr, PartitionTable& t, bool trace, const char* file);

// "ALG_MBBS: BBS %d partition" for j = 0..runs-1 (default j), a commit after
// each. 553 kMbbsIndexError for a bound above 15, a bound below the one
// before it, or a partition up to the last bound not in use.
void ReadMbbsRunBounds(BadBlockMgr& mgr, const PartitionTable& t, uint32_t* last, int runs, const char* file);

// One byte per block and socket, 1 where the socket's list holds the block.
class BlockFlags {
public:
    void Ensure(const BadBlockMgr& mgr, const char* file);
    void Fill(const BadBlockMgr& mgr, int s);
    // Blocks off the device count as bad: nothing may land there.
    bool Bad(int s, uint32_t b) const;
    const uint8_t* Bytes(int s) const { return flags_[s].Bytes(); }

private:
    HostBuffer flags_[MAX_SOCKET_NUM];
};

// How a run keeps blocks in place: groups of `group` blocks from each Start,
// the last one cut at End. `whole` maps a group only when all its blocks
// are good (else each good block on its own); `each_group` fails the
// partition at the first group without a block, else only a partition
// without any.
struct InPlaceRun {
    uint32_t first;
    uint32_t last;
    uint32_t group;
    bool whole;
    bool each_group;
};

// "Not enough blocks in partition %d on SKT %d \n" and the socket's report.
void ReportPartitionShort(const BadBlockMgr& mgr, int s, uint32_t j, FailTally& stop);

// The run on socket s; a failure ends the run there, its later partitions
// keep no block.
void MapInPlace(const BadBlockMgr& mgr, int s, const PartitionTable& t, const InPlaceRun& run,
                const BlockFlags& flags, SocketSkipMaps& maps, FailTally& stop);

// The used partitions from `first` to 15 on socket s, each on its own good
// blocks in order from Start, data no further than End or the next Start;
// a partition with more bad blocks than its reserve is reported.
void MapSkipRun(const BadBlockMgr& mgr, int s, const PartitionTable& t, uint32_t first, SocketSkipMaps& maps,
                FailTally& stop, const char* file);

// Sockets whose map holds no block for `block` are left out of its page.
void LeaveOutUnmapped(const SocketSkipMaps& maps, uint32_t block, BadBlockMgr::DATA_MODE_E& mode,
                      uint8_t* pointer[MAX_SOCKET_NUM]);

}  // namespace bbm
