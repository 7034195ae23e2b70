// The mixed-style map reader on random pages: whatever a page holds, marks
// land only on blocks below the device's count and never past the per-block
// array (guard bytes after it stay clear).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "bbm/schemes/partition/MixedStyleMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint32_t units = 1u + (data[0] & 3u);
    mixed_style::MapGeometry g{512u * units, units, 1u + ((uint32_t{data[1]} << 8 | data[2]) % 20000u)};
    const uint32_t pages = g.PagesPerBlock();
    const uint32_t p = data[3] % (pages + 1);
    std::vector<uint8_t> page(528u * units, 0xFF);
    std::memcpy(page.data(), data + 4, std::min(page.size(), size - 4));
    // Sealed units so the marks are reached, unless the input asks otherwise.
    if (data[0] & 4) {
        for (uint32_t j = 0; j < units; ++j) mixed_style::RsParity(&page[528u * j], &page[528u * j + 518]);
        std::memcpy(&page[514], "Bbt0", 4);
    }
    constexpr size_t kGuard = 64;
    std::vector<uint8_t> info(g.blocks + kGuard, 0);
    const bool ok = mixed_style::ReadMapPage(page.data(), g, p, info.data(), 0x01);
    for (size_t b = 0; b < info.size(); ++b) {
        if (info[b] & ~0x01) std::abort();
        if (info[b] != 0 && (!ok || b >= g.blocks)) std::abort();
        if (info[b] != 0 && (b < uint64_t{4} * g.main_bytes * p || b >= uint64_t{4} * g.main_bytes * (p + 1))) {
            std::abort();
        }
    }
    return 0;
}
