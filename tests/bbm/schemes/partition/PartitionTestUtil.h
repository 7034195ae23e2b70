// Shared pieces of the partition scheme tests: the settings of a partition
// table, the harness geometry and reading back maps and selection calls.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "tests/support/SchemeHarness.h"

namespace parttest {

using BadList = std::vector<std::pair<uint32_t, uint8_t>>;

struct Part {
    uint32_t start, end, length;
};
constexpr uint32_t kNone = 0xFFFFFFFFu;

inline std::string Select(uint32_t id) { return "Bad block handling type=" + std::to_string(id) + "\n"; }

// All 16 partitions' settings under `prefix`: the given ones, the rest not in
// use. `skip` leaves one setting out.
inline std::string Table(const std::vector<Part>& parts, const std::string& prefix = "QMP Partition",
                         const std::string& skip = "") {
    std::string s;
    for (uint32_t n = 1; n <= 16; ++n) {
        const Part p = n <= parts.size() ? parts[n - 1] : Part{kNone, kNone, 0};
        const std::string base = prefix + " " + std::to_string(n) + " ";
        const std::pair<const char*, uint32_t> f[3] = {{"Start", p.start}, {"End", p.end}, {"Length", p.length}};
        for (const auto& kv : f) {
            if (base + kv.first == skip) continue;
            s += base + kv.first + "=" + std::to_string(kv.second) + "\n";
        }
    }
    return s;
}

// The table of the edge cases: {0, 9, 8} and {10, 99, 80}.
inline std::vector<Part> TwoParts() { return {{0, 9, 8}, {10, 99, 80}}; }

// 128 blocks of 4 pages of 2048 + 64 bytes, up to 8 bad blocks a socket.
inline bbmtest::Geometry Small(uint32_t pages = 4) {
    bbmtest::Geometry g;
    g.dev_blocks = 128;
    g.img_blocks = 128;
    g.pages_per_blk = pages;
    g.blk_bad_max = 8;
    return g;
}

inline std::string SchemeOf(uint32_t id) { return id == 136 ? "IMP Partition" : "QMP Partition"; }

// Each socket's map of logical blocks first..last.
inline std::array<std::vector<uint32_t>, 4> Maps(bbmtest::SchemeHarness& h, uint32_t first, uint32_t last) {
    std::array<std::vector<uint32_t>, 4> m;
    for (uint32_t l = first; l <= last; ++l) {
        const auto p = h.Translate(l);
        for (int s = 0; s < 4; ++s) m[s].push_back(p[s]);
    }
    return m;
}

// The selection calls as text: "-127" off, "+5" on, "C" a commit.
inline std::vector<std::string> Calls(bbmtest::SchemeHarness& h) {
    std::vector<std::string> out;
    for (const auto& c : h.Host().selection().calls()) {
        if (c.kind == host::Selection::Call::kCommit) {
            out.push_back("C");
        } else {
            out.push_back((c.group == 1 ? "" : "g0 ") + std::string(c.value ? "+" : "-") + std::to_string(c.block));
        }
    }
    return out;
}

inline std::vector<std::string> Off(uint32_t from, uint32_t down_to) {
    std::vector<std::string> v;
    for (uint32_t b = from + 1; b-- > down_to;) v.push_back("-" + std::to_string(b));
    return v;
}
inline std::vector<std::string> Span(uint32_t first, uint32_t last, bool on) {
    std::vector<std::string> v;
    for (uint32_t b = first; b <= last; ++b) v.push_back((on ? "+" : "-") + std::to_string(b));
    return v;
}
inline void Append(std::vector<std::string>& a, const std::vector<std::string>& b) { a.insert(a.end(), b.begin(), b.end()); }

inline std::string RowName(size_t i, const char* what) {
    std::string s = std::to_string(i) + "_";
    for (const char* p = what; *p; ++p) s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return s;
}

}  // namespace parttest
