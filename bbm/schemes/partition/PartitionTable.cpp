#include "bbm/schemes/partition/PartitionTable.h"

#include <cstdio>

#include "bbm/common/PartitionSettingsReader.h"

namespace bbm {

namespace {

constexpr const char* kEndPastDevice = "Partition End Address exceeds device size.";

}  // namespace

uint32_t PartitionTable::NextUsed(uint32_t i) const {
    for (uint32_t j = i + 1; j < count; ++j) {
        if (part[j].used) return j;
    }
    return count;
}

void ReadBlockPartitions(BadBlockMgr& mgr, const char* prefix, uint32_t count, PartitionTable& table,
                         const char* file) {
    char patterns[3][64];
    const char* fields[3] = {"Start", "End", "Length"};
    const char* p[3];
    for (int i = 0; i < 3; ++i) {
        std::snprintf(patterns[i], sizeof patterns[i], "%s %%d %s", prefix, fields[i]);
        p[i] = patterns[i];
    }
    if (count > PartitionTable::kMaxPartitions) count = PartitionTable::kMaxPartitions;
    PartitionSettingsReader reader(mgr, file);
    table.count = count;
    for (uint32_t n = 0; n < count; ++n) {
        uint32_t v[3];
        reader.RequiredSet(p, 3, n + 1, v, __LINE__);
        PartitionSpan& s = table.part[n];
        s.start = v[0];
        s.end = v[1];
        s.length = v[2];
        s.size = s.end - s.start + 1;
        s.used = s.start != NO_BLOCK;
        if (s.end != NO_BLOCK && s.end >= mgr.DevBlocks()) mgr.Raise(553, __LINE__, file, kEndPastDevice);
    }
}

void ValidatePartitions(const BadBlockMgr& mgr, const PartitionTable& table, const PartitionRules& rules,
                        const char* file) {
    const uint32_t dev = mgr.DevBlocks();
    bool any = false;
    bool gap = false;
    const PartitionSpan* prev = nullptr;
    char text[80];
    for (uint32_t n = 0; n < table.count; ++n) {
        const PartitionSpan& s = table.part[n];
        if (!s.used) {
            gap = true;
            continue;
        }
        if (gap) {
            std::snprintf(text, sizeof text, "Partition %d used after an unused partition.", static_cast<int>(n + 1));
            mgr.Raise(553, __LINE__, file, text);
        }
        any = true;
        if (rules.generic_start_length) {
            if (static_cast<int32_t>(s.start) < 0 || s.start > dev) {
                mgr.Raise(553, __LINE__, file, "Partition Start Address is invalid value.");
            }
            if (s.DataEnd() > dev) mgr.Raise(553, __LINE__, file, "Partition Length is invalid value.");
        }
        if (s.end >= dev) mgr.Raise(553, __LINE__, file, kEndPastDevice);
        if (s.start > s.end) mgr.Raise(553, __LINE__, file, "Partition Start address exceeds end address.");
        if (s.DataEnd() > dev) mgr.Raise(553, __LINE__, file, "Partition Length is invalid value.");
        if (s.length > s.size) mgr.Raise(553, __LINE__, file, "Partition length exceeds partition size.");
        if (prev != nullptr && s.start < prev->DataEnd()) mgr.Raise(553, __LINE__, file, "Partition overlap.");
        prev = &s;
    }
    if (!any) mgr.Raise(553, __LINE__, file, "No partition in use.");
}

}  // namespace bbm
