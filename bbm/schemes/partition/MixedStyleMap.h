// The mixed-style on-device bad-block map: pages in the 528-byte sector
// layout, two bits per block in each unit's 512 data bytes, each unit
// protected by an 8-root Reed-Solomon code over GF(2^10) (x^10 + x^3 + 1,
// roots alpha^1..alpha^8) whose ten parity bytes sit at unit bytes 518..527.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// GF(2^10) arithmetic of the map code, on the shared engine's tables.
class BinaryGaloisField {
public:
    BinaryGaloisField();
    BinaryGaloisField(const BinaryGaloisField&) = default;
    BinaryGaloisField& operator=(const BinaryGaloisField&) = default;

    uint32_t Polynomial() const { return 0x409; }
    uint32_t Primitive() const { return 2; }
    uint32_t Size() const { return 1024; }
    uint32_t Multiply(uint32_t a, uint32_t b) const;
    // alpha^(i mod 1023).
    uint32_t AlphaFromIndex(uint32_t i) const;
    // Index of the highest set bit; -1 for 0 (no bit set), 31 for a negative v.
    static int Order(int32_t v);
};

namespace mixed_style {

constexpr uint32_t kParityBytes = 10;
constexpr uint32_t kBlocksPerUnit = 2048;

// r[i] = coefficient of x^i of the remainder of the unit's 512 bytes.
void RsSymbols(const uint8_t* data, uint16_t r[8]);
// The ten packed parity bytes: r0 + r1 * 2^10 + ... + r7 * 2^70, low byte first.
void RsParity(const uint8_t* data, uint8_t out[kParityBytes]);

struct MapGeometry {
    uint32_t main_bytes;  // M
    uint32_t units;       // 528-byte units per page
    uint32_t blocks;      // N
    // Map pages per table block: ceil(N / 4M).
    uint32_t PagesPerBlock() const;
    // First block of unit j of map page p.
    uint64_t UnitStart(uint32_t p, uint32_t j) const {
        return uint64_t{kBlocksPerUnit} * j + uint64_t{4} * main_bytes * p;
    }
};

// Turns the image page in page (main plus spare bytes) into map page p of the
// table block whose untranslated number is table_block, marking the listed
// bad blocks. False (page untouched) when p is not a map page of the device.
bool BuildMapPage(uint8_t* page, const MapGeometry& g, uint32_t p, uint32_t table_block, const uint32_t* bad,
                  size_t bad_count);

// Checks map page p (signature in unit 0, parity of every unit read) and only
// then sets mark_bit in info[b] for every block b < N the map holds bad.
// info holds N bytes. False when the page is rejected (info untouched).
bool ReadMapPage(const uint8_t* page, const MapGeometry& g, uint32_t p, uint8_t* info, uint8_t mark_bit);

}  // namespace mixed_style
