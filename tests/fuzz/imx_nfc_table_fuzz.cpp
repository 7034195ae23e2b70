// The i.MX table page read back from a device: the input is a page of 16-bit
// read words on a device whose block count and width its first bytes pick.
// Whatever the words hold, the decode writes bits of device blocks only, each
// the socket's own bit, and never the page's own block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bbm/tables/ImxNfcTablePage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint32_t dev = 1 + ((uint32_t{data[0]} << 8 | data[1]) % bbm::ImxNfcTablePage::kMaxBlocks);
    const bool width16 = (data[2] & 1) != 0;
    const int s = (data[2] >> 1) & 3;
    const uint32_t main_bytes = (data[2] & 8) ? 512 : 2048;
    const uint32_t page_bytes = main_bytes + main_bytes / 32;
    const uint32_t n_words = page_bytes / (width16 ? 2 : 1);
    std::vector<uint8_t> words(2 * n_words, 0xFF);
    for (size_t i = 3; i < size && i - 3 < words.size(); ++i) words[i - 3] = data[i];
    // The reader's buffer is at least the layout's size; room after it shows a stray write.
    const uint32_t buf = page_bytes < bbm::ImxNfcTablePage::kBytes ? bbm::ImxNfcTablePage::kBytes : page_bytes;
    std::vector<uint8_t> page(buf);
    bbm::ImxNfcTablePage::Read(words.data(), n_words, width16, page.data(), buf);
    const uint32_t own = dev - 1;
    std::vector<uint8_t> bits(dev + 64, 0);
    bbm::ImxNfcTablePage::Decode(page.data(), buf, main_bytes, dev, own, bits.data(), s);
    for (uint32_t b = 0; b < bits.size(); ++b) {
        if (bits[b] == 0) continue;
        if (b >= dev || b == own || bits[b] != (1u << s)) std::abort();
    }
    return 0;
}
