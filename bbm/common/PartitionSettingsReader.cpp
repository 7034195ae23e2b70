/*
 * Builds setting names from a pattern and a partition number, then looks them up either as
 * mandatory, through the manager, or as optional, through the host. All lookups share one name
 * buffer.
 */
#include "bbm/common/PartitionSettingsReader.h"

#include <cstdio>

namespace bbm {

// The result points into name_, so the next lookup overwrites it; a name longer than 95 characters
// is cut.
const char* PartitionSettingsReader::Name(const char* pattern, uint32_t n) {
    std::snprintf(name_, sizeof name_, pattern, static_cast<int>(n));
    return name_;
}

uint32_t PartitionSettingsReader::Required(const char* pattern, uint32_t n, uint16_t line) {
    uint32_t v = 0;
    mgr_.SFValueGetPrivate(Name(pattern, n), &v, line, file_);
    return v;
}

void PartitionSettingsReader::RequiredSet(const char* const* patterns, uint32_t count, uint32_t n,
                                          uint32_t* values, uint16_t line) {
    for (uint32_t i = 0; i < count; ++i) values[i] = Required(patterns[i], n, line);
}

bool PartitionSettingsReader::Optional(const char* pattern, uint32_t n, uint32_t* value) {
    uint32_t v = 0;
    if (!mgr_.FlashApi()->SFValueGet(Name(pattern, n), &v)) return false;
    *value = v;
    return true;
}

bool PartitionSettingsReader::Chain(const char* const* patterns, uint32_t count, uint32_t n, uint32_t* values) {
    for (uint32_t i = 0; i < count; ++i) {
        // Values read before the missing one stay stored; that one and those after it are
        // untouched.
        if (!Optional(patterns[i], n, &values[i])) return false;
    }
    return true;
}

uint32_t PartitionSettingsReader::UntilMissing(uint32_t max, ReadOne read_one, void* ctx) {
    for (uint32_t i = 0; i < max; ++i) {
        try {
            read_one(ctx, *this, i);
        } catch (const FlashProgError& e) {
            // Only a missing setting ends the list; the host's raise left no trace.
            if (e.code != 553) throw;
            // If partitions 0 and 1 are whole and 2 lacks a setting, the result is 2. Anything
            // read_one stored in ctx for partition 2 remains there.
            return i;
        }
    }
    return max;
}

}  // namespace bbm
