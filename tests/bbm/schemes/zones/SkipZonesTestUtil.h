// Shared bits of the zone, boot-area and special-block scheme tests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/HostConfig.h"
#include "tests/support/SchemeHarness.h"

namespace skipzones {

using Phys = std::array<uint32_t, 4>;
using BadList = std::vector<std::pair<uint32_t, uint8_t>>;

// `more` goes straight after the type line, so each setting in it must bring its own line end, as
// the partition length settings of the Phoenix tests do.
inline std::string Select(uint32_t id, const std::string& more = "") {
    return "Bad block handling type=" + std::to_string(id) + "\n" + more;
}

// Compares whole entries, not substrings: if the logged line ends in a newline, `line` must end in
// one too.
inline int Count(const std::vector<std::string>& log, const std::string& line) {
    int n = 0;
    for (const auto& l : log) n += l == line ? 1 : 0;
    return n;
}

// A host that answers every failure report with 0 (stop).
inline host::HostConfig StopHost(uint8_t sockets = 0xF) {
    host::HostConfig cfg;
    cfg.sockets = sockets;
    cfg.miscompare.kind = host::MisCompareConfig::kStop;
    return cfg;
}

// Range(100, 20, m) lists blocks 100 to 119; a count of 0 gives an empty list.
inline BadList Range(uint32_t first, uint32_t count, uint8_t mask) {
    BadList out;
    for (uint32_t b = first; b < first + count; ++b) out.push_back({b, mask});
    return out;
}

inline BadList Join(BadList a, const BadList& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace skipzones
