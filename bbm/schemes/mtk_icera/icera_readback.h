// What a read-back ICERA bitmap page gives: a copy passes when every chunk's
// stored code matches the one recomputed over the page; its set bits then
// join the per-block socket masks (the union over the copies).
#pragma once

#include <cstdint>

#include "bbm/schemes/mtk_icera/icera_codes.h"

namespace bbm {
namespace icera {

struct IceraReadBack {
    // The page in target byte order (recoded in place): true when it passes.
    static bool Passes(uint8_t* page, uint32_t main_bytes, uint32_t page_bytes, ChunkCode code);
    // Sets bit `dut` of info[b] for every set bit b of the main area below
    // dev_blocks; info holds dev_blocks bytes.
    static void Record(const uint8_t* page, uint32_t main_bytes, uint32_t dev_blocks, int dut, uint8_t* info);
};

}  // namespace icera
}  // namespace bbm
