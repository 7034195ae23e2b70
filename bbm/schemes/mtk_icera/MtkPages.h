// The generated pages of the MediaTek schemes, written into a copy of the
// image page: only the fields named change, every other byte stays the
// image's. The spare is the caller's (MtkSpare).
#pragma once

#include <cstdint>

#include "bbm/schemes/mtk_icera/MtkPlacement.h"

namespace bbm {

// Block 0, page 0: in each of the 8 groups of 64 main bytes, value k - 1 as
// little-endian 16 bits at group bytes 50 + 2 (k - 1), k = 1 .. 6.
void MtkBootBlockTable(uint8_t* page, const uint16_t values[6]);

// Ten 16-byte records at 16 r: for partition index i = first + r, bytes 8 .. 11
// its little-endian value when first <= i < limit (else 0), bytes 12 .. 15 its
// tag when it has one; bytes 0 .. 7 stay. Then the count at count_offset,
// little-endian of count_width (2 or 4) bytes.
struct MtkListSpec {
    uint32_t first;
    uint32_t limit;
    const uint32_t* value;      // by partition index, kMtkPartitions entries
    const char* const* tag;     // by partition index; null: the image's bytes
    uint32_t count_offset;
    uint8_t count_width;
    uint32_t count;
};
constexpr uint32_t kMtkPartitions = 16;
constexpr uint32_t kMtkListRecords = 10;
void MtkListRecords(uint8_t* page, const MtkListSpec& spec);

// Page p of a block-map page: entries p * n .. min(size, p * n + n) - 1, entry
// e the mapped block of logical start + 1 + e, little-endian at main bytes
// 4 (e - p * n). False (nothing written) when p * n > size: not a map page.
bool MtkBlockMapPage(uint8_t* page, const MtkBlockMap& map, int s, uint32_t start, uint32_t size,
                     uint32_t n, uint32_t p);

// Page 0 of a region's pattern block: v at main bytes 64 and 320.
void MtkPatternPage(uint8_t* page, uint32_t v);
constexpr uint32_t kMtkPatternBase = 12;

}  // namespace bbm
