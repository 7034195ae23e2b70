// What a program job does with a scheme, without the core: every selected
// logical block translated, every page's data taken as the scheme hands it
// out, written per socket into a record of the devices' blocks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "tests/support/SchemeHarness.h"

namespace tablestest {

using Bytes = std::vector<uint8_t>;
using Phys = std::array<uint32_t, MAX_SOCKET_NUM>;
using BadList = std::vector<std::pair<uint32_t, uint8_t>>;

struct Device {
    std::map<uint32_t, uint32_t> owner;                   // physical block -> logical block
    std::map<std::pair<uint32_t, uint32_t>, Bytes> pages;  // (physical block, page) -> bytes
};

struct ProgramRun {
    std::array<Device, MAX_SOCKET_NUM> dut;
    std::vector<std::string> faults;  // a bad block written, two blocks into one

    const Bytes* Page(int s, uint32_t block, uint32_t page) const {
        auto it = dut[s].pages.find({block, page});
        return it == dut[s].pages.end() ? nullptr : &it->second;
    }
};

// bad: the blocks listed bad per DUT mask, as the scan reports them.
inline ProgramRun RunProgram(bbmtest::SchemeHarness& h, const BadList& bad,
                             const std::function<bool(uint32_t, uint32_t)>& keep = nullptr) {
    BadBlockMgr& s = *h.Scheme();
    const auto& g = h.Geo();
    ImagePageInfo win = h.Window(0, g.img_blocks);
    ProgramRun run;
    const uint32_t n = s.NumBlocksProgGet();
    const uint32_t page_bytes = g.PageBytes();
    for (uint32_t lb = 0; lb < n; ++lb) {
        if (!h.Host().SectorEnableGet(1, lb)) continue;
        const Phys phys = h.Translate(lb);
        for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
            if (((h.Host().sockets().active_mask() >> d) & 1u) == 0) continue;
            const uint32_t p = phys[d];
            if (p >= g.dev_blocks) continue;
            for (const auto& b : bad) {
                if (b.first == p && (b.second >> d) & 1u) {
                    run.faults.push_back("DUT " + std::to_string(d) + " bad block " + std::to_string(p) +
                                         " programmed with logical " + std::to_string(lb));
                }
            }
            auto it = run.dut[d].owner.find(p);
            if (it != run.dut[d].owner.end()) {
                run.faults.push_back("DUT " + std::to_string(d) + " block " + std::to_string(p) + " holds logical " +
                                     std::to_string(it->second) + " and " + std::to_string(lb));
            }
            run.dut[d].owner[p] = lb;
        }
        for (uint32_t pg = 0; pg < g.pages_per_blk; ++pg) {
            BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
            uint8_t* ptr[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
            s.PageDataGet(lb, pg, mode, ptr, win);
            for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
                if (((h.Host().sockets().active_mask() >> d) & 1u) == 0) continue;
                const uint32_t p = phys[d];
                if (p >= g.dev_blocks) continue;
                const uint8_t* data = mode == BadBlockMgr::DATA_MODE_GANG ? ptr[0] : ptr[d];
                if (data == nullptr) continue;
                if (keep && !keep(p, pg)) continue;
                run.dut[d].pages[{p, pg}] = Bytes(data, data + page_bytes);
            }
        }
    }
    return run;
}

// The image page (block, page) of the harness's pattern image.
inline Bytes PatternPage(const bbmtest::Geometry& g, uint32_t block, uint32_t page) {
    Bytes b(g.PageBytes(), 0xFF);
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(block >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(page >> (24 - 8 * i));
    return b;
}

inline bool Logged(bbmtest::SchemeHarness& h, const std::string& line) {
    for (const auto& l : h.Log()) {
        if (l == line) return true;
    }
    return false;
}

inline std::string Sel(uint32_t id) { return "Bad block handling type=" + std::to_string(id) + "\n"; }

}  // namespace tablestest
