// Shared set-ups of the skip-variant scheme tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "tests/support/SchemeHarness.h"

namespace skipvar {

using Phys = std::array<uint32_t, MAX_SOCKET_NUM>;
using BadList = std::vector<std::pair<uint32_t, uint8_t>>;

inline std::string Select(uint32_t id) { return "Bad block handling type=" + std::to_string(id) + "\n"; }

// A device with small pages, so that whole images stay small.
inline bbmtest::Geometry SmallPages(uint32_t blocks = 64, uint32_t pages = 4) {
    bbmtest::Geometry g;
    g.dev_blocks = blocks;
    g.img_blocks = blocks;
    g.pages_per_blk = pages;
    g.blk_bad_max = 8;
    g.page_size = 512;
    g.spare_size = 16;
    return g;
}

// The skip placement worked out independently: logical k on the k-th good
// block of the socket, good meaning not among `bad`.
inline uint32_t KthGood(const std::vector<uint32_t>& bad, uint32_t k) {
    uint32_t b = 0;
    for (uint32_t good = 0;; ++b) {
        bool is_bad = false;
        for (uint32_t x : bad) is_bad = is_bad || x == b;
        if (is_bad) continue;
        if (good == k) return b;
        ++good;
    }
}

// The bad blocks of DUT s in a power-up list.
inline std::vector<uint32_t> BadOf(const BadList& bad, int s) {
    std::vector<uint32_t> out;
    for (const auto& b : bad) {
        if ((b.second >> s) & 1u) out.push_back(b.first);
    }
    return out;
}

// The host's stop answer for every failure report.
inline host::HostConfig StopHost() {
    host::HostConfig cfg;
    cfg.miscompare.kind = host::MisCompareConfig::kStop;
    return cfg;
}

inline bool LogHas(bbmtest::SchemeHarness& h, const std::string& line) {
    for (const auto& l : h.Log()) {
        if (l == line) return true;
    }
    return false;
}

inline bool LogMentions(bbmtest::SchemeHarness& h, const std::string& part) {
    for (const auto& l : h.Log()) {
        if (l.find(part) != std::string::npos) return true;
    }
    return false;
}

}  // namespace skipvar
