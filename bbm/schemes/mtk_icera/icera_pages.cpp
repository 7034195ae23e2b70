#include "bbm/schemes/mtk_icera/icera_pages.h"

#include <cstring>

#include "core/include/ByteOrder.h"

namespace bbm {
namespace icera {

void IceraPages::Header(uint8_t* page, uint32_t dev_blocks, uint32_t copy, const uint32_t boot[4],
                        const uint32_t* last_boot) {
    store_le32(page + 16, dev_blocks);
    page[20] = static_cast<uint8_t>(copy & 0xFFu);
    page[21] = page[22] = page[23] = 0;
    for (int k = 0; k < 4; ++k) store_le32(page + 24 + 4 * k, boot[k]);
    if (last_boot != nullptr) store_le32(page + 56, *last_boot);
    store_le32(page, CalculateChecksumI4(page + 4, 56));
}

void IceraPages::Bitmap(uint8_t* page, uint32_t main_bytes, uint32_t page_bytes, const uint32_t* bad, uint32_t n) {
    std::memset(page, 0, main_bytes);
    std::memset(page + main_bytes, 0xFF, page_bytes - main_bytes);
    const uint64_t reach = uint64_t{main_bytes} * 8;
    for (uint32_t i = 0; i < n; ++i) {
        if (bad[i] < reach) page[bad[i] / 8] = static_cast<uint8_t>(page[bad[i] / 8] | (1u << (bad[i] % 8)));
    }
}

void IceraPages::Finish(uint8_t* page, uint32_t main_bytes, uint32_t page_bytes, ChunkCode code, bool wide) {
    IceraChunkCoder{code}.Code(page, main_bytes, page_bytes);
    if (wide) ExchangePairs(page, page_bytes);
}

void IceraPages::ExchangePairs(uint8_t* page, uint32_t bytes) {
    for (uint32_t i = 0; i + 1 < bytes; i += 2) {
        const uint8_t t = page[i];
        page[i] = page[i + 1];
        page[i + 1] = t;
    }
}

}  // namespace icera
}  // namespace bbm
