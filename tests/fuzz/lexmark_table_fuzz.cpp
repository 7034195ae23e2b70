// The Lexmark RBA table read back from devices: the input is the page each
// socket returns (as 16-bit read words), on the 2048- or 512-byte layout the
// first byte picks. Whatever the page holds, the bad-block information names
// blocks of the device only and the next power-up translates inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bbm/schemes/replacement/BBMgr_Lexmark_RBA.h"
#include "tests/support/SchemeHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    bbmtest::Geometry g;
    g.dev_blocks = 256;
    g.img_blocks = 256;
    g.pages_per_blk = (data[0] & 1) ? 32 : 64;
    g.data_width = (data[0] & 2) ? 16 : 8;
    const uint32_t word = g.data_width / 8;
    g.page_size = ((data[0] & 1) ? 512 : 2048) / word;
    g.spare_size = ((data[0] & 1) ? 16 : 64) / word;
    const std::string settings =
        "Bad block handling type=222\nLex: Manufactory ID=173\nLex: Device ID=218\nLex: Number of Reserved blocks=32\n"
        "Lex: Data Swap Mode=" + std::to_string((data[0] >> 2) & 3) + "\n";
    bbmtest::SchemeHarness h(g, settings);
    BadBlockMgr& s = h.Build();
    const uint32_t words = g.page_size + g.spare_size;
    std::vector<std::vector<uint8_t>> pages(4, std::vector<uint8_t>(2 * words, 0xFF));
    for (size_t i = 1; i < size; ++i) pages[(i - 1) % 4][((i - 1) / 4) % (2 * words)] = data[i];
    uint8_t* p[4] = {pages[0].data(), pages[1].data(), pages[2].data(), pages[3].data()};
    s.BB_InitialHandleBBMark();
    int block = -1;
    int page = -1;
    if (s.BB_TableQueryPage(0, block, page) != 1 || block != 0) std::abort();
    s.BB_TableAnalyzeResult(0, p);
    std::vector<uint8_t> info(g.dev_blocks + 16, 0xA5);
    if (s.BB_GetBadBlockInfo(info.data()) != 1) std::abort();
    for (uint32_t b = g.dev_blocks; b < info.size(); ++b)
        if (info[b] != 0xA5) std::abort();
    std::vector<std::pair<uint32_t, uint8_t>> bad;
    for (uint32_t b = 1; b < g.dev_blocks; ++b)
        if (info[b] & 0xF) bad.push_back({b, static_cast<uint8_t>(info[b] & 0xF)});
    h.PowerUp(bad);
    for (uint32_t b = 0; b < s.NumBlocksProgGet(); ++b) {
        const auto phys = h.Translate(b);
        for (uint32_t v : phys)
            if (v != NO_BLOCK && v >= g.dev_blocks) std::abort();
    }
    return 0;
}
