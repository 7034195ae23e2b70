// Read-only queries of the module's bad-block scheme registry, for hosts that
// list the selectable schemes or name the one a job used.
#pragma once

#include <cstdint>

struct SchemeListing {
    uint32_t unique_id;
    const char* name;
    const char* file;
};

// Number of registered schemes, in registry order.
uint32_t lm_scheme_count();
// The entry at index; false beyond the count or for an entry that does not answer.
bool lm_scheme_at(uint32_t index, SchemeListing* out);
// The display name of a unique id; null when no scheme registered it.
const char* lm_scheme_name(uint32_t unique_id);

// The unique id of the scheme this module life built; false before one was built.
bool lm_scheme_built(uint32_t* unique_id);

// The setting that selects the bad-block scheme of a job.
constexpr const char kSchemeSettingName[] = "Bad block handling type";
