#include "bbm/tables/SectorLayout528.h"

#include <cstring>

namespace bbm {

template <uint32_t Extra>
bool SectorUnits<Extra>::ToSectorLayout(uint8_t* dst, const uint8_t* src, uint32_t units) {
    const bool in_place = dst == src;
    if (in_place && units > kMaxInPlaceUnits) return false;
    uint8_t kept[kMaxInPlaceUnits * Extra];
    const uint8_t* extra = src + uint64_t{units} * kDataBytes;
    if (in_place) {
        std::memcpy(kept, extra, size_t{units} * Extra);
        extra = kept;
    }
    // From the top unit down: every unit's data moves up, never onto data
    // still to be moved.
    for (uint32_t u = units; u-- > 0;) {
        std::memmove(dst + UnitOffset(u), src + uint64_t{u} * kDataBytes, kDataBytes);
    }
    for (uint32_t u = 0; u < units; ++u) std::memcpy(dst + SpareOffset(u, 0), extra + uint64_t{u} * Extra, Extra);
    return true;
}

template <uint32_t Extra>
bool SectorUnits<Extra>::FromSectorLayout(uint8_t* dst, const uint8_t* src, uint32_t units) {
    const bool in_place = dst == src;
    if (in_place && units > kMaxInPlaceUnits) return false;
    uint8_t kept[kMaxInPlaceUnits * Extra];
    uint8_t* extra = dst + uint64_t{units} * kDataBytes;
    uint8_t* extra_to = in_place ? kept : extra;
    for (uint32_t u = 0; u < units; ++u) std::memcpy(extra_to + uint64_t{u} * Extra, src + SpareOffset(u, 0), Extra);
    // From the bottom unit up: every unit's data moves down.
    for (uint32_t u = 0; u < units; ++u) {
        std::memmove(dst + uint64_t{u} * kDataBytes, src + UnitOffset(u), kDataBytes);
    }
    if (in_place) std::memcpy(extra, kept, size_t{units} * Extra);
    return true;
}

template struct SectorUnits<16>;
template struct SectorUnits<26>;

}  // namespace bbm
