// The special bad-block mark descriptions of the partition schemes.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/BBMarkDesc.h"

namespace bbm {

enum class MarkRule : uint8_t {
    kQmp,            // entry 0, entry 5 on 512-byte pages, the settings' entry and masks
    kFixedSmallPage, // 9 entries: spare words 0 and 5
    kFixedLargePage, // 55 entries: bytes 0, 52 and 53 (words 0, 26 and 27)
    kFixedNfc,       // 64 entries: bytes 0 and 53 (words 0 and 5)
    kQmpV21,         // entry 5 on 512-byte 8-bit pages (else 0) and "BB Mark position"
    kQmpV21Words,    // as kQmpV21, the position on 16-bit devices counted in words
};

// The entries a rule's array has; `qmp_entries` is the QMP rule's length.
uint32_t MarkEntries(MarkRule rule, uint32_t qmp_entries);

// Builds `desc` once (a second call keeps it). Any word size but 8 or 16
// bits is 553 "device data width specified niether 16 nor 8!?" before
// anything is allocated; a refused allocation 553 "Malloc is not successful.";
// a "Bad Block Marker Offset" on or past the end code 553 "Invalid setting
// for \"BB Marker Offset\"" (the v2.1 rules: "BB Mark position").
void BuildMarkDescription(const BadBlockMgr& mgr, MarkDesc& desc, MarkRule rule, uint32_t qmp_entries, Source src,
                          const char* file);

}  // namespace bbm
