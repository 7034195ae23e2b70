// The two pages an ICERA header copy block carries: the header page (device
// size, the boot copies' physical starts, a checksum) and the bad-block
// bitmap page. Both are composed in target byte order, coded per chunk,
// then pair-exchanged for a 16-bit device.
#pragma once

#include <cstdint>

#include "bbm/schemes/mtk_icera/icera_codes.h"

namespace bbm {
namespace icera {

struct IceraPages {
    // Over the image page: checksum, device blocks, copy index (low 8
    // bits), the four boot starts; `last_boot` (the 4-bit variant's field
    // at 56..59) when not null. Needs a main area of at least 60 bytes.
    static void Header(uint8_t* page, uint32_t dev_blocks, uint32_t copy, const uint32_t boot[4],
                       const uint32_t* last_boot);
    // Main area 0 with bit b % 8 of byte b / 8 for each listed block inside
    // the bitmap's reach, spare 0xFF.
    static void Bitmap(uint8_t* page, uint32_t main_bytes, uint32_t page_bytes, const uint32_t* bad, uint32_t n);
    // The code fields, then the exchange of every 16-bit word when wide.
    static void Finish(uint8_t* page, uint32_t main_bytes, uint32_t page_bytes, ChunkCode code, bool wide);
    // Swaps the two bytes of every 16-bit word in place.
    static void ExchangePairs(uint8_t* page, uint32_t bytes);
};

}  // namespace icera
}  // namespace bbm
