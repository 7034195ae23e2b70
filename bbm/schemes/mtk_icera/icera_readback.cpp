#include "bbm/schemes/mtk_icera/icera_readback.h"

namespace bbm {
namespace icera {

bool IceraReadBack::Passes(uint8_t* page, uint32_t main_bytes, uint32_t page_bytes, ChunkCode code) {
    const IceraChunkCoder coder{code};
    return coder.Fits(main_bytes, page_bytes) && coder.FirstMismatch(page, main_bytes, page_bytes) < 0;
}

void IceraReadBack::Record(const uint8_t* page, uint32_t main_bytes, uint32_t dev_blocks, int dut, uint8_t* info) {
    const uint8_t bit = static_cast<uint8_t>(1u << dut);
    for (uint32_t u = 0; u < main_bytes && uint64_t{u} * 8 < dev_blocks; ++u) {
        if (page[u] == 0) continue;
        for (uint32_t k = 0; k < 8; ++k) {
            const uint32_t b = 8 * u + k;
            if (b < dev_blocks && ((page[u] >> k) & 1u) != 0) info[b] = static_cast<uint8_t>(info[b] | bit);
        }
    }
}

}  // namespace icera
}  // namespace bbm
