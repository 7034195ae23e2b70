// The MBBS table pages read back from devices: the input gives the device's
// block count and the pages each socket returns from the window. Whatever
// the pages hold, the bad-block information names blocks of the device only,
// and the next power-up translates inside it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bbm/schemes/partition/BBMgr_MBBS_MPF_BCH4.h"
#include "tests/support/SchemeHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    bbmtest::Geometry g;
    // 97..160 blocks: most counts are not a multiple of four.
    g.dev_blocks = 97 + (data[0] & 63);
    g.img_blocks = g.dev_blocks;
    g.pages_per_blk = 2;
    g.blk_bad_max = g.dev_blocks;
    g.data_width = (data[1] & 1) ? 16 : 8;
    const uint32_t word = g.data_width / 8;
    g.page_size = 2048 / word;
    g.spare_size = 64 / word;
    const std::string settings =
        "Bad block handling type=249\nALG_MBBS: Partition 0 Start=0\nALG_MBBS: Partition 0 Length=6\n"
        "ALG_MBBS: Partition 0 Size=6\nALG_MBBS: Partition 1 Start=6\nALG_MBBS: Partition 1 Length=40\n"
        "ALG_MBBS: Partition 1 Size=80\n";
    bbmtest::SchemeHarness h(g, settings);
    BadBlockMgr& s = h.Build();
    const uint32_t bytes = 2 * (g.page_size + g.spare_size);
    const int n = s.BB_TableGetNumPages();
    std::vector<std::vector<uint8_t>> pages(4 * n, std::vector<uint8_t>(bytes, 0xFF));
    // The signatures where the fuzzer leaves them alone, so tables are found.
    for (auto& p : pages) {
        const uint8_t sig[4] = {'B', 'b', 't', '0'};
        for (int k = 0; k < 4; ++k) {
            if (word == 2) {
                p[2104 + (k ^ 1)] = sig[k];
            } else {
                p[2 * (2104 + k) + 1] = sig[k];
            }
        }
    }
    for (size_t i = 2; i < size; ++i) pages[(i - 2) % pages.size()][((i - 2) / pages.size()) % bytes] = data[i];
    s.BB_InitialHandleBBMark();
    for (int i = 0; i < n; ++i) {
        int block = -1;
        int page = -1;
        s.BB_TableQueryPage(i, block, page);
        if (block < 0 || static_cast<uint32_t>(block) >= g.dev_blocks || page != 0) std::abort();
        uint8_t* p[4] = {pages[4 * i].data(), pages[4 * i + 1].data(), pages[4 * i + 2].data(), pages[4 * i + 3].data()};
        if (s.BB_TableAnalyzeResult(i, p) == 0) break;
    }
    std::vector<uint8_t> info(g.dev_blocks + 16, 0);
    const int taken = s.BB_GetBadBlockInfo(info.data());
    for (uint32_t b = 0; b < info.size(); ++b) {
        if ((info[b] & 0xF0) != 0 || (b >= g.dev_blocks && info[b] != 0)) std::abort();
        if (taken == 0 && info[b] != 0) std::abort();
    }
    std::vector<std::pair<uint32_t, uint8_t>> bad;
    for (uint32_t b = 1; b < g.dev_blocks; ++b)
        if (info[b] != 0) bad.push_back({b, info[b]});
    h.PowerUp(bad);
    for (uint32_t b = 0; b < s.NumBlocksProgGet(); ++b) {
        for (uint32_t v : h.Translate(b))
            if (v != NO_BLOCK && v >= g.dev_blocks) std::abort();
    }
    return 0;
}
