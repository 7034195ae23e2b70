// What the "MTK File Trans format" tests share: the partition settings, an
// image whose every page differs and which carries the FS placement table,
// the mapping worked out from the format directly, and the page a scheme
// hands out per socket.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/bbm/codes/code_reference.h"
#include "tests/support/SchemeHarness.h"

namespace mtktest {

using bbmtest::Geometry;
using bbmtest::SchemeHarness;
using ref::Bytes;

constexpr uint32_t kNone = 0xFFFFFFFFu;

struct Part {
    uint32_t start = kNone;
    uint32_t size = 0;
    uint32_t code = 1;
    uint32_t mflag = 0;
};

// The 64 settings; partitions not given are undefined code partitions.
inline std::string Settings(const std::vector<Part>& parts, int leave_out = -1) {
    std::string s = "Bad block handling type=99\n";
    int k = 0;
    for (uint32_t j = 0; j < 16; ++j) {
        const Part p = j < parts.size() ? parts[j] : Part{};
        const uint32_t v[4] = {p.start, p.size, p.code, p.mflag};
        const char* what[4] = {"Start", "Size", "CodeFlag", "MFlag"};
        for (int i = 0; i < 4; ++i, ++k) {
            if (k == leave_out) continue;
            s += "MTK Partition " + std::to_string(j + 1) + " " + what[i] + "=" + std::to_string(v[i]) + "\n";
        }
    }
    return s;
}

// 1024 blocks of 8 pages of 512 + 16 bytes: 128 map entries per page.
inline Geometry Small(uint32_t pages = 8) {
    Geometry g;
    g.pages_per_blk = pages;
    g.page_size = 512;
    g.spare_size = 16;
    return g;
}

struct Fs {
    uint32_t start, regions, logical;
    uint64_t TableOffset(const Geometry& g) const { return uint64_t{start + logical + regions} * g.BlockBytes(); }
};

// Every page distinct; the placement table at its place.
inline Bytes Image(const Geometry& g, const Fs& fs, const std::vector<uint32_t>& table) {
    Bytes img = ref::Random(uint64_t{g.img_blocks} * g.BlockBytes(), 1234);
    const uint64_t at = fs.TableOffset(g);
    for (size_t i = 0; i < table.size() && at + 4 * i + 4 <= img.size(); ++i) {
        for (int b = 0; b < 4; ++b) img[at + 4 * i + b] = static_cast<uint8_t>(table[i] >> (8 * b));
    }
    return img;
}

inline std::vector<uint32_t> Counting(uint32_t n, uint32_t from = 0) {
    std::vector<uint32_t> t(n);
    for (uint32_t i = 0; i < n; ++i) t[i] = from + i;
    return t;
}

// logical -> physical of one socket as the format places it, written out
// from the description: the code area on good blocks from 0, each region's
// good blocks in order (the first the pattern block), a table entry naming
// a slot of the regions laid end to end.
inline std::map<uint32_t, uint32_t> Expected(const Geometry& g, const Fs& fs, const std::set<uint32_t>& bad,
                                             const std::vector<uint32_t>& table) {
    std::map<uint32_t, uint32_t> m;
    uint32_t phys = 0;
    for (uint32_t b = 0; b < fs.start; ++b) {
        while (bad.count(phys)) ++phys;
        if (phys < fs.start) m[b] = phys;
        ++phys;
    }
    std::vector<std::vector<uint32_t>> goods(fs.regions);
    std::vector<uint32_t> slots_before(fs.regions + 1, 0);
    for (uint32_t r = 0; r < fs.regions; ++r) {
        for (uint32_t b = fs.start + 256 * r; b < fs.start + 256 * (r + 1); ++b)
            if (!bad.count(b)) goods[r].push_back(b);
        const uint32_t bad_in = 256 - static_cast<uint32_t>(goods[r].size());
        slots_before[r + 1] = slots_before[r] + 244 - bad_in;
        m[fs.start + fs.logical + r] = goods[r][0];
    }
    uint32_t region = 0, used = 0;
    for (uint32_t i = 0; i < fs.logical; ++i) {
        uint32_t target = 0;
        while (target + 1 < fs.regions && slots_before[target + 1] <= table[i]) ++target;
        if (target > region) {
            region = target;
            used = 0;
        }
        m[fs.start + i] = goods[region][++used];
    }
    (void)g;
    return m;
}

struct Handed {
    BadBlockMgr::DATA_MODE_E mode;
    std::vector<Bytes> page;  // per DUT; empty where the pointer is null
};

inline Handed PageOut(SchemeHarness& h, uint32_t block, uint32_t page) {
    ImagePageInfo win = h.Window(0, h.Geo().img_blocks);
    Handed out{BadBlockMgr::DATA_MODE_GANG, std::vector<Bytes>(MAX_SOCKET_NUM)};
    uint8_t* ptr[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
    h.Scheme()->PageDataGet(block, page, out.mode, ptr, win);
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        const uint8_t* p = out.mode == BadBlockMgr::DATA_MODE_GANG ? ptr[0] : ptr[d];
        if (p != nullptr) out.page[d] = Bytes(p, p + h.Geo().PageBytes());
    }
    return out;
}

inline Bytes ImagePage(const Bytes& img, const Geometry& g, uint32_t block, uint32_t page) {
    const uint64_t at = uint64_t{block} * g.BlockBytes() + uint64_t{page} * g.PageBytes();
    return Bytes(img.begin() + static_cast<long>(at), img.begin() + static_cast<long>(at + g.PageBytes()));
}

// The 512-byte sector code written from its bit definition.
inline Bytes SectorCode(const uint8_t* d) {
    int cp[6] = {0, 0, 0, 0, 0, 0};
    int x[9] = {0}, y[9] = {0};
    const int masks[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};
    for (int i = 0; i < 512; ++i) {
        const int par = __builtin_parity(d[i]);
        for (int c = 0; c < 6; ++c) cp[c] ^= __builtin_parity(d[i] & masks[c]);
        for (int k = 0; k < 9; ++k) ((i >> k) & 1 ? x[k] : y[k]) ^= par;
    }
    auto word = [&](const int* l, int a, int b, int c) {
        uint32_t w = static_cast<uint32_t>(cp[a] | cp[b] << 1 | cp[c] << 2);
        for (int k = 0; k < 9; ++k) w |= static_cast<uint32_t>(l[k]) << (3 + k);
        return w;
    };
    const uint32_t yw = word(y, 0, 2, 4), xw = word(x, 1, 3, 5);
    return {static_cast<uint8_t>(yw), static_cast<uint8_t>(yw >> 8), static_cast<uint8_t>(xw),
            static_cast<uint8_t>(xw >> 8)};
}

// The spare of a generated 512 + 16 page: normal (code at 8, sum at 14) or
// pattern (code at 0, value at 12).
inline void SmallSpare(Bytes& page, bool pattern, uint32_t value) {
    const Bytes c = SectorCode(page.data());
    uint8_t* s = page.data() + 512;
    std::copy(c.begin(), c.end(), s + (pattern ? 0 : 8));
    if (pattern) {
        for (int b = 0; b < 4; ++b) s[12 + b] = static_cast<uint8_t>(value >> (8 * b));
        return;
    }
    uint32_t sum = 0;
    for (int i = 0; i < 14; i += 2) sum += s[i] | s[i + 1] << 8;
    s[14] = static_cast<uint8_t>(sum);
    s[15] = static_cast<uint8_t>(sum >> 8);
}

// The same on a 2048 + 64 page: normal (codes at 44 + 4i, sum at 62),
// pattern (codes of sectors 0, 1 at 8 and 24, value at 4).
inline void LargeSpare(Bytes& page, bool pattern, uint32_t value) {
    uint8_t* s = page.data() + 2048;
    for (int i = 0; i < (pattern ? 2 : 4); ++i) {
        const Bytes c = SectorCode(page.data() + 512 * i);
        std::copy(c.begin(), c.end(), s + (pattern ? 16 * i + 8 : 44 + 4 * i));
    }
    if (pattern) {
        for (int b = 0; b < 4; ++b) s[4 + b] = static_cast<uint8_t>(value >> (8 * b));
        return;
    }
    uint32_t sum = 0;
    for (int i = 0; i < 62; i += 2) sum += s[i] | s[i + 1] << 8;
    s[62] = static_cast<uint8_t>(sum);
    s[63] = static_cast<uint8_t>(sum >> 8);
}

inline void PutLe(Bytes& b, size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline bool Logged(SchemeHarness& h, const std::string& line) {
    for (const auto& l : h.Log())
        if (l == line) return true;
    return false;
}

}  // namespace mtktest
