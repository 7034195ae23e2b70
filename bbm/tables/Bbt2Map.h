// The two-bit bad-block map: four blocks per byte, block b in bit pair
// b mod 4 of byte b / 4 from the least significant bits; 11 good, 00 bad.
#pragma once

#include <cstdint>

namespace bbm {

struct Bbt2Map {
    // Marks block b bad; the caller keeps b inside the map.
    static void Clear(uint8_t* map, uint32_t b) {
        map[b / 4] = static_cast<uint8_t>(map[b / 4] & ~(3u << (2 * (b % 4))));
    }
    // The two bits of block b (3 good, 0 bad).
    static uint32_t Get(const uint8_t* map, uint32_t b) { return (map[b / 4] >> (2 * (b % 4))) & 3u; }
    // Sets the two bits of block b to status (0..3).
    static void Set(uint8_t* map, uint32_t b, uint32_t status) {
        const uint32_t shift = 2 * (b % 4);
        map[b / 4] = static_cast<uint8_t>((map[b / 4] & ~(3u << shift)) | ((status & 3u) << shift));
    }
};

}  // namespace bbm
