// What the FlashFX scheme tests share: the map page as the target reads it,
// written here from the format (header bytes given, entries by block), and
// the pages a scheme hands out for its map blocks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/bbm/schemes/flashfx_monahans/MonahansTestUtil.h"

namespace ffxtest {

using montest::Bytes;
using montest::Geometry;
using montest::SchemeHarness;

// Header bytes 0..31 of copy 0 on this device (1000 user blocks, 24 reserved).
inline Bytes ThisDeviceHeader(int copy) {
    Bytes h = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C, 0xE8, 0x03, 0x00, 0x80, 0x11, 0x80, 0x00, 0x00,
               0xE8, 0x03, 0x00, 0x80, 0x11, 0x80, 0x00, 0x08, 0xFF, 0xFF, 0x18, 0x80, 0x18, 0x80, 0xFF, 0xFF};
    if (copy == 1) h[14] = h[15] = 0xFF;
    return h;
}

// A map page in target order: header, the entries given by index (all
// others free), spare 0xFF.
inline Bytes MapPage(const Bytes& header, uint32_t page_bytes, uint32_t main_bytes,
                     const std::map<uint32_t, uint32_t>& entries) {
    Bytes p(page_bytes, 0xFF);
    std::copy(header.begin(), header.end(), p.begin());
    for (const auto& e : entries) {
        const uint32_t at = 32 + 4 * e.first;
        if (at + 4 > main_bytes) continue;
        for (int i = 0; i < 4; ++i) p[at + i] = static_cast<uint8_t>(e.second >> (8 * i));
    }
    return p;
}

// The page the scheme hands DUT d for page 0 of map copy `copy` (empty when null).
inline Bytes HandedMapPage(SchemeHarness& h, uint32_t map_log_block, int d, int copy) {
    return montest::PageOut(h, map_log_block + static_cast<uint32_t>(copy), 0).page[d];
}

inline std::unique_ptr<SchemeHarness> Make(uint32_t id, const std::string& settings = "", const Geometry& g = montest::Device(),
                                           host::HostConfig cfg = {}) {
    return montest::Make(id, settings, g, {}, cfg);
}

}  // namespace ffxtest

namespace ffxtest {

// Header bytes 0..31 from its fields, parity bits counted here.
inline Bytes Header(uint32_t users, uint32_t size_code, uint32_t page_field, uint32_t rba, int copy) {
    auto odd = [](uint32_t v, int bit) {
        const uint32_t rest = v & ~(1u << bit);
        return __builtin_popcount(rest) % 2 == 0 ? rest | (1u << bit) : rest;
    };
    const uint32_t u = odd(users, 31);
    const uint32_t s = odd(size_code, 15);
    const uint32_t r = odd(rba, 15);
    Bytes h = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
    auto le = [&h](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) h.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    le(u, 4);
    le(s, 2);
    le(copy == 0 ? 0 : 0xFFFF, 2);
    le(u, 4);
    le(s, 2);
    le(page_field, 2);
    le(0xFFFF, 2);
    le(r, 2);
    le(r, 2);
    le(0xFFFF, 2);
    return h;
}

// The reserved-area rule written out for one socket of `n` blocks with
// `rba` reserved: the map pair and each bad user block's replacement.
struct FxMap {
    uint32_t lower = 0;                      // the lower map block
    std::map<uint32_t, uint32_t> entries;    // index -> value (free ones left out)
    std::map<uint32_t, uint32_t> replaced;   // bad user block -> replacement
};

inline FxMap ExpectedMap(uint32_t n, uint32_t rba, const std::vector<uint32_t>& bad) {
    FxMap m;
    std::vector<bool> used(rba, false);
    for (uint32_t b : bad) {
        if (b >= n - rba && b < n) {
            m.entries[n - 1 - b] = 0x7FFFFFFE;
            used[n - 1 - b] = true;
        }
    }
    for (uint32_t k = 0; k + 2 < rba; ++k) {
        if (!used[k] && !used[k + 1]) {
            used[k] = used[k + 1] = true;
            m.entries[k] = m.entries[k + 1] = 0x7FFFFFFF;
            m.lower = n - 2 - k;
            break;
        }
    }
    uint32_t k = 0;
    std::vector<uint32_t> sorted = bad;
    std::sort(sorted.begin(), sorted.end());
    for (uint32_t b : sorted) {
        if (b >= n - rba) continue;
        while (used[k]) ++k;
        used[k] = true;
        m.entries[k] = 0x80000000u | b;
        m.replaced[b] = n - 1 - k;
    }
    return m;
}

}  // namespace ffxtest
