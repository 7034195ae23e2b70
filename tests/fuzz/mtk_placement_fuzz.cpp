// The MTK FS placement table and the bad-block lists: the input gives the
// FS logical block count, the table entries and each socket's bad blocks.
// Whatever they hold, power-up either refuses the image or maps every
// socket inside the device, each FS block inside one region, no two
// logical blocks on one block, and no block onto a listed bad block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "bbm/schemes/mtk_icera/BBMgr_MTK.h"
#include "tests/support/SchemeHarness.h"

namespace {

constexpr uint32_t kF = 8;
constexpr uint32_t kRegions = 2;

std::string Settings(uint32_t logical) {
    std::string s = "Bad block handling type=99\n";
    const uint32_t parts[2][4] = {{0, 4, 1, 1}, {kF, 256 * kRegions, 0, logical}};
    for (uint32_t j = 0; j < 16; ++j) {
        const uint32_t none[4] = {0xFFFFFFFFu, 0, 1, 0};
        const uint32_t* v = j < 2 ? parts[j] : none;
        const char* what[4] = {"Start", "Size", "CodeFlag", "MFlag"};
        for (int i = 0; i < 4; ++i)
            s += "MTK Partition " + std::to_string(j + 1) + " " + what[i] + "=" + std::to_string(v[i]) + "\n";
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    bbmtest::Geometry g;
    g.dev_blocks = 600;
    g.img_blocks = 600;
    g.blk_bad_max = 40;
    g.pages_per_blk = 1;
    g.page_size = 512;
    g.spare_size = 16;
    const uint32_t logical = (data[0] | data[1] << 8) % (244 * kRegions + 1);
    size_t pos = 2;
    // Entries: small steps from the previous one, a byte each, so tables
    // mostly fit and sometimes run past the slots.
    std::vector<uint8_t> image(static_cast<size_t>(g.img_blocks) * g.BlockBytes(), 0xFF);
    const size_t at = static_cast<size_t>(kF + logical + kRegions) * g.BlockBytes();
    uint32_t v = 0;
    for (uint32_t i = 0; i < logical && at + 4 * i + 4 <= image.size(); ++i) {
        const uint8_t step = pos < size ? data[pos++] : 1;
        v = (step & 0x80) ? v + (step & 0x7F) * 16u : v + (step & 3);
        if (step == 0xFF) v = data[0] * 3u;  // now and then decreasing
        for (int b = 0; b < 4; ++b) image[at + 4 * i + b] = static_cast<uint8_t>(v >> (8 * b));
    }
    // The rest: pairs (block low byte, DUT mask and block high bits).
    std::set<uint32_t> bad[MAX_SOCKET_NUM];
    for (; pos + 1 < size; pos += 2) {
        const uint32_t block = (data[pos] | (data[pos + 1] & 0x3) << 8) % g.dev_blocks;
        for (int d = 0; d < MAX_SOCKET_NUM; ++d)
            if ((data[pos + 1] >> (4 + d)) & 1) bad[d].insert(block);
    }
    std::vector<std::pair<uint32_t, uint8_t>> list;
    for (uint32_t b = 1; b < g.dev_blocks; ++b) {
        uint8_t mask = 0;
        for (int d = 0; d < MAX_SOCKET_NUM; ++d)
            if (bad[d].count(b) && bad[d].size() <= g.blk_bad_max) mask |= static_cast<uint8_t>(1u << d);
        if (mask != 0) list.push_back({b, mask});
    }
    bbmtest::SchemeHarness h(g, Settings(logical));
    h.Build();
    h.LoadImage(image);
    const auto raised = bbmtest::Raised([&] { h.PowerUp(list); });
    if (raised.has_value()) {
        if (raised->code != 553) std::abort();
        return 0;
    }
    auto& mtk = static_cast<BBMgr_MTK&>(*h.Scheme());
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        std::set<uint32_t> used;
        for (uint32_t lb = 0; lb < g.dev_blocks; ++lb) {
            const uint32_t p = mtk.MapAt(d, lb);
            if (p == NO_BLOCK) continue;
            if (p >= g.dev_blocks || !used.insert(p).second) std::abort();
            for (const auto& e : list)
                if (e.first == p && ((e.second >> d) & 1)) std::abort();
            const bool fs_block = lb >= kF && lb < kF + logical + kRegions;
            if (fs_block != (p >= kF && p < kF + 256 * kRegions)) std::abort();
        }
    }
    return 0;
}
