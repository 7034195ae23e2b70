// What the Monahans scheme tests share: a harness on a geometry with an
// image whose block 0 ends in a page the test chooses, the table page a
// scheme hands out per socket, the relocation table as the format gives
// it, the target's view of a buffer and the boot-ROM codeword check by the
// tests' own bit-serial division.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/bbm/codes/code_reference.h"
#include "tests/bbm/schemes/table_page/TablesTestUtil.h"
#include "tests/support/SchemeHarness.h"

namespace montest {

using bbmtest::Geometry;
using bbmtest::SchemeHarness;
using tablestest::BadList;
using tablestest::Bytes;
using tablestest::Phys;

// A power-up of DUT 0 and what its table and translation must show.
struct TableCase {
    const char* name;
    std::string settings;
    BadList bad;
    std::vector<std::pair<uint32_t, uint32_t>> table;         // (block, replacement)
    std::vector<std::pair<uint32_t, uint32_t>> translations;  // logical -> DUT 0's block
};

// 1024 blocks of 64 pages; 16-bit: 1024 + 32 words per page.
inline Geometry Device(bool x16 = false) {
    Geometry g;
    if (x16) {
        g.data_width = 16;
        g.page_size = 1024;
        g.spare_size = 32;
    }
    return g;
}

// Every byte different, spare bytes too, so a kept image byte shows.
inline Bytes DistinctPage(uint32_t bytes, uint32_t seed = 7) { return ref::Random(bytes, seed); }

// The harness with the image's block 0 ending in `last_page` (the rest 0xFF).
inline std::unique_ptr<SchemeHarness> Make(uint32_t id, const std::string& settings, const Geometry& g = Device(),
                                           const Bytes& last_page = {}, host::HostConfig cfg = {}) {
    auto h = std::make_unique<SchemeHarness>(g, cfg, tablestest::Sel(id) + settings);
    h->Host().set_device(nullptr, g.dev_blocks);
    Bytes image(g.BlockBytes(), 0xFF);
    if (!last_page.empty()) {
        std::copy(last_page.begin(), last_page.end(), image.begin() + (g.pages_per_blk - 1) * g.PageBytes());
    }
    h->LoadImage(image);
    return h;
}

struct Handed {
    BadBlockMgr::DATA_MODE_E mode;
    std::vector<Bytes> page;  // per DUT; empty where the pointer is null
};

// The page data of (block, page) per DUT as the core would take it.
inline Handed PageOut(SchemeHarness& h, uint32_t block, uint32_t page) {
    ImagePageInfo win = h.Window(block, 1);
    Handed out{BadBlockMgr::DATA_MODE_GANG, std::vector<Bytes>(MAX_SOCKET_NUM)};
    uint8_t* ptr[MAX_SOCKET_NUM] = {nullptr, nullptr, nullptr, nullptr};
    h.Scheme()->PageDataGet(block, page, out.mode, ptr, win);
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        const uint8_t* p = out.mode == BadBlockMgr::DATA_MODE_GANG ? ptr[0] : ptr[d];
        if (p != nullptr) out.page[d] = Bytes(p, p + h.Geo().PageBytes());
    }
    return out;
}

inline Bytes TablePage(SchemeHarness& h, int dut) { return PageOut(h, 0, h.Geo().pages_per_blk - 1).page[dut]; }

// The relocation table of R entries in target order: (block, replacement).
inline Bytes Table(uint32_t reserved, const std::vector<std::pair<uint32_t, uint32_t>>& entries) {
    Bytes t(4 + 4 * reserved, 0xFF);
    t[0] = 0x4E;
    t[1] = 0x52;
    t[2] = static_cast<uint8_t>(entries.size());
    t[3] = static_cast<uint8_t>(entries.size() >> 8);
    for (size_t k = 0; k < entries.size(); ++k) {
        for (int i = 0; i < 2; ++i) {
            t[4 + 4 * k + i] = static_cast<uint8_t>(entries[k].first >> (8 * i));
            t[6 + 4 * k + i] = static_cast<uint8_t>(entries[k].second >> (8 * i));
        }
    }
    return t;
}

// A buffer of 16-bit words held high byte first, as the target reads it
// (and back: the exchange is its own inverse).
inline Bytes Exchanged(Bytes b) {
    for (size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
    return b;
}

inline Bytes Slice(const Bytes& b, size_t from, size_t n) {
    return Bytes(b.begin() + static_cast<long>(from), b.begin() + static_cast<long>(from + n));
}

// The boot-ROM generator (checked against its construction by the code tests).
inline const ref::Poly& BootRomGenerator() {
    static const ref::Poly g =
        ref::PolyFromHex("1464A5F88435B6FF6EB11FABF673F6AE2F02BF3ECBE322A13B6F3E9EE7741");
    return g;
}

// The 30 parity bytes as stored after the 2080-byte message: coefficients
// x^239 downwards, least significant bit first.
inline Bytes BootRomStoredParity(const Bytes& message2080) {
    return ref::PackHighFirstLsb(
        ref::BitSerialRemainder(ref::BitsLsbFirst(Slice(message2080, 0, 2080)), BootRomGenerator()));
}

// The first 2110 bytes, read least significant bit first, are a codeword.
inline bool BootRomCodeword(const Bytes& page) {
    for (uint8_t v : ref::BitSerialRemainder(ref::BitsLsbFirst(Slice(page, 0, 2110)), BootRomGenerator())) {
        if (v != 0) return false;
    }
    return true;
}

inline std::vector<std::string> Offs(SchemeHarness& h) {
    std::vector<std::string> out;
    for (const auto& c : h.Host().selection().calls()) {
        if (c.kind == host::Selection::Call::kCommit) {
            out.push_back("commit");
        } else {
            out.push_back(std::to_string(c.group) + (c.value ? "+" : "-") + std::to_string(c.block));
        }
    }
    return out;
}

// "1-a" .. "1-b" for a run of blocks taken out of group 1.
inline std::vector<std::string> OffRun(uint32_t a, uint32_t b) {
    std::vector<std::string> out;
    for (uint32_t x = a; x <= b; ++x) out.push_back("1-" + std::to_string(x));
    return out;
}

}  // namespace montest
