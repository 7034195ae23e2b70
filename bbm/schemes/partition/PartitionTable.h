// The block-addressed partitions of the partition schemes: the table, the
// reading of the QMP-style settings and the checks every table passes before
// anything is selected or mapped.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbm {

struct PartitionSpan {
    uint32_t start = NO_BLOCK;
    uint32_t end = NO_BLOCK;
    uint32_t length = 0;
    uint32_t size = 0;  // end - start + 1, wrapping as the settings give it
    bool used = false;
    // Blocks the partition can absorb.
    uint32_t Reserve() const { return size - length; }
    uint64_t DataEnd() const { return uint64_t{start} + length; }  // first block past the data
};

struct PartitionTable {
    static constexpr uint32_t kMaxPartitions = 32;
    PartitionSpan part[kMaxPartitions];
    uint32_t count = 0;  // partitions the table holds, used or not

    // The used partition after index i, or count when there is none.
    uint32_t NextUsed(uint32_t i) const;
};

// Start, End and Length of partitions 1..count from "<prefix> %d Start" etc.,
// all mandatory, in the order N = 1.., per N Start, End, Length. After each
// partition an End that is neither all ones nor inside the device is 553
// "Partition End Address exceeds device size.".
void ReadBlockPartitions(BadBlockMgr& mgr, const char* prefix, uint32_t count, PartitionTable& table,
                         const char* file);

struct PartitionRules {
    // The generic schemes' own checks of Start and Start + Length, first.
    bool generic_start_length = false;
};

// 553 with the first broken property: no used partition, a used one after an
// unused one, a used End outside the device, Start past End, data past the
// device, Length over Size, data of one partition reaching the next one's
// Start.
void ValidatePartitions(const BadBlockMgr& mgr, const PartitionTable& table, const PartitionRules& rules,
                        const char* file);

}  // namespace bbm
