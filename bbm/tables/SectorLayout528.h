// Pages held as units of 512 data bytes, each followed by extra bytes of its
// own: the 528-byte sector layout (16 spare bytes per unit, a 2112-byte page
// is four units) and its 538-byte sibling (12 further bytes and a 14-byte
// code per unit). Data offsets count data bytes only; the layouts turn them
// into page offsets. Any number of units.
#pragma once

#include <cstdint>

namespace bbm {

template <uint32_t Extra>
struct SectorUnits {
    static constexpr uint32_t kDataBytes = 512;
    static constexpr uint32_t kExtraBytes = Extra;
    static constexpr uint32_t kUnitBytes = kDataBytes + Extra;
    // Units converted in place at most (the extra bytes are kept aside meanwhile).
    static constexpr uint32_t kMaxInPlaceUnits = 64;

    // Page offset of data byte d.
    static constexpr uint64_t MainOffset(uint64_t d) { return d + kExtraBytes * (d / kDataBytes); }
    // Page offset of extra byte j of unit u.
    static constexpr uint64_t SpareOffset(uint32_t u, uint32_t j) {
        return uint64_t{u} * kUnitBytes + kDataBytes + j;
    }
    static constexpr uint64_t UnitOffset(uint32_t u) { return uint64_t{u} * kUnitBytes; }
    static constexpr uint64_t PageBytes(uint32_t units) { return uint64_t{units} * kUnitBytes; }
    // Units of a page with main and spare bytes, 0 when the page is not one
    // of this layout (main a multiple of 512, Extra spare bytes per unit).
    static constexpr uint32_t UnitsOf(uint32_t main_bytes, uint32_t spare_bytes) {
        return main_bytes != 0 && main_bytes % kDataBytes == 0 &&
                       uint64_t{spare_bytes} == uint64_t{kExtraBytes} * (main_bytes / kDataBytes)
                   ? main_bytes / kDataBytes
                   : 0;
    }

    static uint8_t* Unit(uint8_t* page, uint32_t u) { return page + UnitOffset(u); }
    static const uint8_t* Unit(const uint8_t* page, uint32_t u) { return page + UnitOffset(u); }

    // dst in this layout from src in data-then-spare order (all data bytes,
    // then the extra bytes of unit 0, 1, ...). dst may be src when units is
    // at most kMaxInPlaceUnits; false (nothing written) otherwise.
    static bool ToSectorLayout(uint8_t* dst, const uint8_t* src, uint32_t units);
    // The reverse.
    static bool FromSectorLayout(uint8_t* dst, const uint8_t* src, uint32_t units);
};

// The 528-byte sector layout.
struct SectorLayout528 : SectorUnits<16> {};

// The 538-byte layout: a unit's code covers its first 524 bytes and lies in
// bytes 524..537.
struct SectorLayout538 : SectorUnits<26> {
    static constexpr uint32_t kCoveredBytes = 524;
    static constexpr uint32_t kCodeOffset = 524;
    static constexpr uint32_t kCodeBytes = 14;
};

extern template struct SectorUnits<16>;
extern template struct SectorUnits<26>;

}  // namespace bbm
