// The block selections of the partition schemes (group 1: program, verify,
// read and blank check), each run in the order the host sees it.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/schemes/partition/PartitionTable.h"

namespace bbm {

class SelectionWriter {
public:
    explicit SelectionWriter(const BadBlockMgr& mgr) : mgr_(mgr) {}

    // Takes out every block that holds no partition data, visiting the
    // partitions from the last down to the first, each run from its highest
    // block down: the last partition's tail when it is used, the blocks
    // between a partition's data and the next partition, the blocks before
    // the first one, the tail after the last used one. `tail_of_last` false
    // leaves the last partition's own tail selected; `commit` commits after
    // each partition. Never selects.
    void QmpRuns(const PartitionTable& t, bool tail_of_last = true, bool commit = true);

    // Every block out, ascending, then each used partition's data back in.
    void DeselectAllThenData(const PartitionTable& t);

    void Off(uint64_t first, uint64_t end_excl, bool descending);
    void On(uint64_t first, uint64_t end_excl);
    void Commit();

private:
    const BadBlockMgr& mgr_;
};

}  // namespace bbm
