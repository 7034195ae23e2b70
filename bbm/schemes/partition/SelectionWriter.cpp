#include "bbm/schemes/partition/SelectionWriter.h"

#include "bbm/common/BBSelect.h"

namespace bbm {

void SelectionWriter::Off(uint64_t first, uint64_t end_excl, bool descending) {
    if (end_excl <= first) return;
    SelectRange(mgr_, kSelectProgram, static_cast<uint32_t>(first), static_cast<uint32_t>(end_excl - 1), false,
                descending);
}

void SelectionWriter::On(uint64_t first, uint64_t end_excl) {
    if (end_excl <= first) return;
    SelectRange(mgr_, kSelectProgram, static_cast<uint32_t>(first), static_cast<uint32_t>(end_excl - 1), true);
}

void SelectionWriter::Commit() { SelectCommit(mgr_); }

void SelectionWriter::QmpRuns(const PartitionTable& t, bool tail_of_last, bool commit) {
    const uint64_t dev = mgr_.DevBlocks();
    for (uint32_t i = t.count; i-- > 0;) {
        const PartitionSpan& p = t.part[i];
        if (p.used) {
            if (i + 1 == t.count && tail_of_last) Off(p.DataEnd(), dev, true);
            Off(i == 0 ? 0 : t.part[i - 1].DataEnd(), p.start, true);
        } else if (i > 0 && t.part[i - 1].used) {
            Off(t.part[i - 1].DataEnd(), dev, true);
        }
        if (commit) Commit();
    }
}

void SelectionWriter::DeselectAllThenData(const PartitionTable& t) {
    Off(0, mgr_.DevBlocks(), false);
    for (uint32_t i = 0; i < t.count; ++i) {
        if (t.part[i].used) On(t.part[i].start, t.part[i].DataEnd());
    }
}

}  // namespace bbm
