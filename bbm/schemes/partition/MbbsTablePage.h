// The MBBS table page: a socket's bad blocks as a two-bit map of 2048 bytes
// (blocks 0..8191), a BCH-4 parity per 512-byte sector, a signature and a
// version in the spare. Logical form: map, the four parities, the rest of
// the spare. Physical form (as on the device): each sector followed by its
// parity, then the spare from byte 32 on unchanged.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbm {

class MbbsTablePage {
public:
    static constexpr uint32_t kMapBytes = 2048;
    static constexpr uint32_t kMapBlocks = 4 * kMapBytes;
    static constexpr uint32_t kSectors = 4;
    static constexpr uint32_t kSectorBytes = 512;
    static constexpr uint32_t kParityBytes = 8;
    static constexpr uint32_t kSignatureAt = 2104;
    static constexpr uint32_t kVersionAt = 2108;
    static constexpr uint32_t kMinSpare = 61;  // the signature and the version
    // Index 0 the main table, 1 the mirror.
    static const uint8_t kSignature[2][4];

    // The page is mgr.PageBytes() long; a null pointer is 553.
    static void ToPhysical(const BadBlockMgr& mgr, const uint8_t* logical, uint8_t* physical, const char* file);
    static void ToLogical(const BadBlockMgr& mgr, uint8_t* logical, const uint8_t* physical, const char* file);
    // The signature and the four parities of a logical page.
    static void Seal(uint8_t* logical, int signature);
    // 0 or 1 for a page carrying that signature, -1 for none.
    static int SignatureOf(const uint8_t* logical);
    static void Clear(uint8_t* logical, uint32_t b);
    // Bad only where the map says so and b lies on the device.
    static bool IsBad(const uint8_t* logical, uint32_t b, uint32_t dev_blocks);
};

}  // namespace bbm
