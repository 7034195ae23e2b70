/*
 * Turns the partition settings and bad block lists into per-socket block maps. Partitions and run
 * bounds are read and checked first; the run walks then write each block's place into
 * SocketSkipMaps. MapInPlace works from the flags that BlockFlags::Fill has prepared for the
 * socket, MapSkipRun from the lists themselves. Shortages go into the stop tally, while setting
 * errors are raised.
 */
#include "bbm/schemes/partition/MbbsRuns.h"

#include <cstdio>
#include <cstring>

#include "bbm/common/BBSelect.h"
#include "bbm/common/BBWalk.h"
#include "bbm/common/PartitionSettingsReader.h"
#include "platform/ose/ose.h"

namespace bbm {

void ReadMbbsPartitions(BadBlockMgr& mgr, PartitionTable& t, bool trace, const char* file) {
    static const char* const kNames[3] = {"ALG_MBBS: Partition %d Start", "ALG_MBBS: Partition %d Length",
                                          "ALG_MBBS: Partition %d Size"};
    PartitionSettingsReader reader(mgr, file);
    t.count = kMbbsPartitions;
    for (uint32_t j = 0; j < kMbbsPartitions; ++j) {
        PartitionSpan& p = t.part[j];
        uint32_t v[3] = {0, 0, 0};
        p = PartitionSpan{};
        p.length = NO_BLOCK;
        p.size = NO_BLOCK;
        if (reader.Chain(kNames, 3, j, v)) {
            if (v[1] > v[2]) mgr.Raise(553, __LINE__, file, "Partition size too small for data.");
            const PartitionSpan& prev = t.part[j - (j > 0 ? 1 : 0)];
            // Unused neighbours are all ones: their sum wraps below any Start.
            if (j >= 2 && prev.start + prev.size > v[0]) mgr.Raise(553, __LINE__, file, "Partition overlap.");
            p.start = v[0];
            p.length = v[1];
            p.size = v[2];
            // End is inclusive: Start 0x100 with Size 0x10 ends at 0x10F.
            p.end = v[0] + v[2] - 1;
            p.used = true;
        }
        if (trace) {
            dbgprintf("Partition %d Start 0x%X Length 0x%X Size 0x%X\n", static_cast<int>(j), p.start, p.length,
                      p.size);
        }
    }
}

void ReadMbbsRunBounds(BadBlockMgr& mgr, const PartitionTable& t, uint32_t* last, int runs, const char* file) {
    PartitionSettingsReader reader(mgr, file);
    for (int j = 0; j < runs; ++j) {
        last[j] = static_cast<uint32_t>(j);
        reader.Optional("ALG_MBBS: BBS %d partition", static_cast<uint32_t>(j), &last[j]);
        SelectCommit(mgr);
    }
    // Checked after all bounds are read, so defaults count too: with three runs, setting only
    // bound 0 to 5 leaves bound 1 at 1 and raises the error. Equal bounds pass.
    for (int j = 0; j < runs; ++j) {
        if (last[j] >= kMbbsPartitions || (j > 0 && last[j] < last[j - 1])) {
            mgr.Raise(553, __LINE__, file, kMbbsIndexError);
        }
    }
    // The runs' walks read every partition up to the last bound.
    for (uint32_t j = 0; j <= last[runs - 1]; ++j) {
        if (!t.part[j].used) mgr.Raise(553, __LINE__, file, kMbbsIndexError);
    }
}

void BlockFlags::Ensure(const BadBlockMgr& mgr, const char* file) {
    for (auto& f : flags_) f.Ensure(mgr, mgr.DevBlocks(), file);
}

// Starts from zero each time, so flags from an earlier list do not linger. A null list leaves
// every block good, and entries past the device are dropped.
void BlockFlags::Fill(const BadBlockMgr& mgr, int s) {
    uint8_t* f = flags_[s].Bytes();
    if (f == nullptr) return;
    std::memset(f, 0, flags_[s].Size());
    const BadBlkEntry* list = mgr.List(s);
    const uint32_t n = list != nullptr ? mgr.Listed(s) : 0;
    for (uint32_t k = 0; k < n; ++k) {
        if (list[k].block < flags_[s].Size()) f[list[k].block] = 1;
    }
}

// A missing buffer also reads as bad, so an in-place run then maps nothing.
bool BlockFlags::Bad(int s, uint32_t b) const {
    const uint8_t* f = flags_[s].Bytes();
    return f == nullptr || b >= flags_[s].Size() || f[b] != 0;
}

void ReportPartitionShort(const BadBlockMgr& mgr, int s, uint32_t j, FailTally& stop) {
    char line[96];
    std::snprintf(line, sizeof line, "Not enough blocks in partition %d on SKT %d \n", static_cast<int>(j),
                  static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<uint32_t>(s) + 1)));
    stop.add(ReportSocketFailed(mgr, s, line));
}

namespace {

// One group c..c_last of a partition; true when it kept a block.
bool MapGroup(int s, uint64_t c, uint64_t c_last, bool whole, const BlockFlags& flags, SocketSkipMaps& maps) {
    // The group is judged before any of its blocks is mapped. For the pair 10 and 11 with 11 bad,
    // a whole group maps neither; otherwise 10 is kept.
    bool all_good = true;
    for (uint64_t b = c; b <= c_last; ++b) all_good = all_good && !flags.Bad(s, static_cast<uint32_t>(b));
    bool kept = false;
    for (uint64_t b = c; b <= c_last; ++b) {
        const uint32_t blk = static_cast<uint32_t>(b);
        const bool keep = whole ? all_good : !flags.Bad(s, blk);
        maps.Set(s, blk, keep ? blk : NO_BLOCK);
        kept = kept || keep;
    }
    return kept;
}

}  // namespace

void MapInPlace(const BadBlockMgr& mgr, int s, const PartitionTable& t, const InPlaceRun& run,
                const BlockFlags& flags, SocketSkipMaps& maps, FailTally& stop) {
    for (uint32_t j = run.first; j <= run.last && j < t.count; ++j) {
        const PartitionSpan& p = t.part[j];
        bool ok = p.end >= p.start;
        bool any = false;
        // The group size must be at least 1, or the loop does not advance; the 64-bit counter
        // cannot wrap at a high End. Start 100, End 106 and group 4 give 100 to 103, then 104 to
        // 106.
        for (uint64_t c = p.start; ok && c <= p.end; c += run.group) {
            const uint64_t c_last = c + run.group - 1 < p.end ? c + run.group - 1 : p.end;
            const bool kept = MapGroup(s, c, c_last, run.whole, flags, maps);
            any = any || kept;
            if (run.each_group && !kept) ok = false;
        }
        // The first short partition ends the run with a single report; blocks mapped before the
        // failure stay mapped.
        if (!ok || !any) {
            ReportPartitionShort(mgr, s, j, stop);
            return;
        }
    }
}

void MapSkipRun(const BadBlockMgr& mgr, int s, const PartitionTable& t, uint32_t first, SocketSkipMaps& maps,
                FailTally& stop, const char* file) {
    for (uint32_t j = first; j < t.count; ++j) {
        const PartitionSpan& p = t.part[j];
        if (!p.used) continue;
        // Unlike in MapInPlace, a shortage does not end the run: later partitions are still
        // handled and may be reported too. A bad count equal to the reserve passes.
        if (CountListed(mgr, s, p.start, p.end) > p.Reserve()) ReportPartitionShort(mgr, s, j, stop);
        if (p.end >= mgr.DevBlocks()) mgr.Raise(32, __LINE__, file, "assert failed: endPart<m_dev_blocks");
        // Catches a Start whose End has wrapped: 0xFFFFFFF0 with Size 0x20 ends at 0xF and passes
        // the check above.
        if (static_cast<int32_t>(p.start) < 0) mgr.Raise(32, __LINE__, file, "assert failed: logBlock>=0");
        const uint32_t next = t.NextUsed(j);
        uint32_t limit = p.end;
        // With End 205 and the next used Start at 200, the limit becomes 199.
        if (next < t.count && t.part[next].start - 1 < limit) limit = t.part[next].start - 1;
        SkipWalkForward(mgr, s, ForwardWalk{p.start, p.end, p.start, p.start, p.DataEnd(), limit}, maps);
    }
}

void LeaveOutUnmapped(const SocketSkipMaps& maps, uint32_t block, BadBlockMgr::DATA_MODE_E& mode,
                      uint8_t* pointer[MAX_SOCKET_NUM]) {
    // Has to run after the page pointers are filled in, since it clears some of them. One unmapped
    // socket switches the mode of the whole page; mapped sockets keep their pointers.
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        if (maps.Get(s, block) != NO_BLOCK) continue;
        mode = BadBlockMgr::DATA_MODE_SET;
        pointer[s] = nullptr;
    }
}

}  // namespace bbm
