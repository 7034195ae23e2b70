/*
 * Overlays generated fields on a page buffer in place, so bytes that no field covers keep what
 * they held. The writers do not depend on one another; the block-map writer alone reads a socket's
 * map, which has to be filled beforehand. The caller must supply a page long enough for every
 * offset written.
 */
#include "bbm/schemes/mtk_icera/MtkPages.h"

#include <cstring>

#include "core/include/ByteOrder.h"

namespace bbm {

void MtkBootBlockTable(uint8_t* page, const uint16_t values[6]) {
    for (uint32_t g = 0; g < 8; ++g) {
        for (uint32_t k = 0; k < 6; ++k) store_le16(page + 64 * g + 50 + 2 * k, values[k]);
    }
}

void MtkListRecords(uint8_t* page, const MtkListSpec& spec) {
    for (uint32_t r = 0; r < kMtkListRecords; ++r) {
        const uint32_t i = spec.first + r;
        uint8_t* record = page + 16 * r;
        // With first = 10, records 0 to 5 stand for partitions 10 to 15; from record 6 on, the
        // value is 0 and the tag bytes stay untouched.
        const bool valued = i < kMtkPartitions && i < spec.limit;
        store_le32(record + 8, valued ? spec.value[i] : 0);
        const char* tag = i < kMtkPartitions && spec.tag != nullptr ? spec.tag[i] : nullptr;
        if (tag != nullptr) std::memcpy(record + 12, tag, 4);
    }
    if (spec.count_width == 2) {
        store_le16(page + spec.count_offset, static_cast<uint16_t>(spec.count));
    } else {
        store_le32(page + spec.count_offset, spec.count);
    }
}

bool MtkBlockMapPage(uint8_t* page, const MtkBlockMap& map, int s, uint32_t start, uint32_t size, uint32_t n,
                     uint32_t p) {
    const uint64_t first = uint64_t{p} * n;
    // With n = 512 and size = 1024, p = 2 still returns true but writes no entry, while p = 3
    // returns false.
    if (n == 0 || first > size) return false;
    const uint64_t end = first + n < size ? first + n : size;
    for (uint64_t e = first; e < end; ++e) {
        const uint64_t logical = uint64_t{start} + 1 + e;
        const uint32_t v = logical > 0xFFFFFFFFu ? NO_BLOCK : map.MapAt(s, static_cast<uint32_t>(logical));
        store_le32(page + 4 * (e - first), v);
    }
    return true;
}

void MtkPatternPage(uint8_t* page, uint32_t v) {
    store_le32(page + 64, v);
    store_le32(page + 320, v);
}

}  // namespace bbm
