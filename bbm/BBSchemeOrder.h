// The order of the scheme registry. Each scheme file registers with the key of
// its unique id in this list, so the registry ends in this order whatever
// order the static initialisers run in. A new scheme id is added here (or
// given an explicit key of its own) and nowhere else.
#pragma once

#include <cstdint>

namespace bbm {

constexpr uint32_t kSchemeOrderIds[] = {
    0,   1,   53,  72,  11,  33,  28,  39,  51,  60,  16,  21,  54,  65,  66,  6,   26,  9,
    88,  84,  93,  94,  116, 114, 115, 98,  95,  107, 108, 112, 120, 111, 76,  105, 99,  127,
    129, 134, 23,  56,  138, 176, 186, 140, 141, 142, 149, 150, 43,  152, 136, 153, 139, 156,
    157, 160, 77,  166, 173, 174, 146, 181, 86,  177, 197, 184, 183, 190, 192, 201, 206, 203,
    208, 209, 172, 178, 148, 210, 212, 213, 214, 215, 217, 169, 220, 219, 182, 222, 221, 225,
    227, 230, 233, 185, 232, 236, 237, 231, 238, 240, 242, 243, 118, 244, 218, 247, 248, 251,
    249, 234, 254, 257, 252, 250, 259, 261, 262, 263, 266, 267, 270, 271,
};
constexpr uint32_t kSchemeOrderCount = sizeof(kSchemeOrderIds) / sizeof(kSchemeOrderIds[0]);
static_assert(kSchemeOrderCount == 122, "registry list");

// Keys are 10 x the 1-based rank, leaving room to slot an id in between.
constexpr uint32_t kSchemeKeyStep = 10;
constexpr uint32_t kSchemeKeyUnlisted = 0xFFFFFFFFu;

constexpr uint32_t SchemeOrderKey(uint32_t id) {
    for (uint32_t i = 0; i < kSchemeOrderCount; ++i) {
        if (kSchemeOrderIds[i] == id) return kSchemeKeyStep * (i + 1);
    }
    return kSchemeKeyUnlisted;
}

constexpr bool SchemeIdsUnique() {
    for (uint32_t i = 0; i < kSchemeOrderCount; ++i) {
        for (uint32_t j = i + 1; j < kSchemeOrderCount; ++j) {
            if (kSchemeOrderIds[i] == kSchemeOrderIds[j]) return false;
        }
    }
    return true;
}
static_assert(SchemeIdsUnique(), "registry ids repeat");

}  // namespace bbm
