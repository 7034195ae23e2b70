// Reading numbered partition settings ("QMP Partition %d Start", ...): one
// name buffer, and the three ways schemes ask for them.
//   all mandatory:  every setting of a partition must exist (Required, RequiredSet)
//   presence chain: a partition is read only as far as its settings exist (Chain)
//   until missing:  partitions are read until the first one with a setting missing (UntilMissing)
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbm {

class PartitionSettingsReader {
public:
    // `file` is the text a missing setting's error names (the scheme's file).
    PartitionSettingsReader(BadBlockMgr& mgr, const char* file) : mgr_(mgr), file_(file) {}

    // `pattern` with its one %d replaced by n.
    const char* Name(const char* pattern, uint32_t n);

    // 553 "Missing parameter: %s" when absent.
    uint32_t Required(const char* pattern, uint32_t n, uint16_t line);
    // The settings of `patterns` for partition n, in order, all mandatory.
    void RequiredSet(const char* const* patterns, uint32_t count, uint32_t n, uint32_t* values, uint16_t line);

    // False when absent; *value is then left as it was.
    bool Optional(const char* pattern, uint32_t n, uint32_t* value);
    // The settings of `patterns` in order, each asked only when the one before
    // it was there. True when all were.
    bool Chain(const char* const* patterns, uint32_t count, uint32_t n, uint32_t* values);

    // read_one(ctx, *this, i) for i = 0 .. max - 1, each reading its
    // partition's mandatory settings. The first one that misses a setting ends
    // the loop and leaves no trace: the result is the number read whole. Any
    // other raise passes on.
    typedef void (*ReadOne)(void* ctx, PartitionSettingsReader& reader, uint32_t index);
    uint32_t UntilMissing(uint32_t max, ReadOne read_one, void* ctx);

private:
    BadBlockMgr& mgr_;
    const char* file_;
    char name_[96] = {};
};

}  // namespace bbm
