// The synthetic geometries of the replacement-area schemes (the device
// simulators model this device only), and what the GBBM tests share: the
// area settings, the expected layout of a socket and a bit-by-bit reference of
// the 512-byte Hamming code the PCB spares carry.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/include/ByteOrder.h"
#include "tests/support/SchemeHarness.h"

namespace replgeo {

inline bbmtest::Geometry Make(uint32_t blocks, uint32_t pages, uint32_t main, uint32_t spare, uint8_t width) {
    bbmtest::Geometry g;
    g.dev_blocks = blocks;
    g.img_blocks = blocks;
    g.pages_per_blk = pages;
    g.page_size = main;
    g.spare_size = spare;
    g.data_width = width;
    return g;
}

// 512-byte pages on an 8-bit bus.
inline bbmtest::Geometry G512() { return Make(1024, 32, 512, 16, 8); }
// 1 KB pages on a 16-bit bus (512 + 16 words).
inline bbmtest::Geometry G1K16() { return Make(1024, 32, 512, 16, 16); }
// 2 KB pages on a 16-bit bus (1024 + 32 words).
inline bbmtest::Geometry G2K16() { return Make(1024, 64, 1024, 32, 16); }
// 2048 blocks of 2 KB pages on an 8-bit bus.
inline bbmtest::Geometry G2048() { return Make(2048, 64, 2048, 64, 8); }
// 128 pages per block.
inline bbmtest::Geometry G128P() { return Make(1024, 128, 2048, 64, 8); }

}  // namespace replgeo

namespace gbbmtest {

using Bytes = std::vector<uint8_t>;

// The four area settings.
struct AreaSet {
    uint32_t uba = 4;
    uint32_t rba_start = 1000;
    uint32_t rba_blocks = 24;
    uint32_t unlocked = 500;
};

inline std::string AreaText(const AreaSet& a) {
    return "UBA area: Start block=" + std::to_string(a.uba) + "\nRBA area: Start block=" + std::to_string(a.rba_start) +
           "\nRBA area: Number of blocks=" + std::to_string(a.rba_blocks) +
           "\nUnlocked area: Start block=" + std::to_string(a.unlocked) + "\n";
}

inline std::string Gbbm2Settings(const AreaSet& a) {
    return "Bad block handling type=33\n" + AreaText(a) + "OS: Start block=0\nOS: Number of blocks=10\n";
}

inline std::string Gbbm22Settings(const AreaSet& a, const std::string& extra = "") {
    return "Bad block handling type=95\n" + AreaText(a) +
           "NumOfPartEntry=1\nPartition 1 ID=256\nPartition 1 Attribute=512\nPartition 1 Start=0\n"
           "Partition 1 Length=5\nEPIAID=305419896\nEPIASize=4096\n" +
           extra;
}

inline std::unique_ptr<bbmtest::SchemeHarness> Harness(const bbmtest::Geometry& g, const std::string& settings,
                                                       host::HostConfig cfg = {}) {
    auto h = std::make_unique<bbmtest::SchemeHarness>(g, cfg, settings);
    h->Host().set_device(nullptr, g.dev_blocks);
    h->LoadPatternImage();
    return h;
}

// One map entry: the bad block and its replacement.
using Entries = std::vector<std::pair<uint32_t, uint32_t>>;

// A block map as its format gives it: `sectors` sectors of FE FC 01 00, then
// 127 entries each (block, replacement - RBA start, LE16), FF after them.
inline Bytes MapSectors(const Entries& e, uint32_t rba_start, uint32_t sectors) {
    Bytes m(512 * sectors, 0xFF);
    for (uint32_t s = 0; s < sectors; ++s) {
        m[512 * s] = 0xFE;
        m[512 * s + 1] = 0xFC;
        m[512 * s + 2] = 0x01;
        m[512 * s + 3] = 0x00;
    }
    for (size_t i = 0; i < e.size() && i < 127u * sectors; ++i) {
        uint8_t* at = m.data() + 512 * (i / 127) + 4 + 4 * (i % 127);
        store_le16(at, static_cast<uint16_t>(e[i].first));
        store_le16(at + 2, static_cast<uint16_t>(e[i].second - rba_start));
    }
    return m;
}

// Header page content: signature, 01 00, block LE16, eight zeros, FF to 511.
inline Bytes Header(bool locked, uint32_t block) {
    Bytes h(512, 0xFF);
    const char* sig = locked ? "LOCKPCHD" : "ULOCKPCH";
    for (int i = 0; i < 8; ++i) h[i] = static_cast<uint8_t>(sig[i]);
    h[8] = 0x01;
    h[9] = 0x00;
    h[10] = static_cast<uint8_t>(block);
    h[11] = static_cast<uint8_t>(block >> 8);
    for (int i = 12; i < 20; ++i) h[i] = 0x00;
    return h;
}

// The 24-bit code of 512 bytes, bit by bit: x_k / y_k the parity of every bit
// of the bytes whose index has bit k set / clear, the column parities over
// bit positions; packed [x3 y3 .. x0 y0] [x7 y7 .. x4 y4] [CP5 .. CP0 x8 y8].
inline Bytes PairCode(const uint8_t* d, bool complemented) {
    int x[9] = {}, y[9] = {}, cp[6] = {};
    for (int i = 0; i < 512; ++i) {
        for (int b = 0; b < 8; ++b) {
            const int bit = (d[i] >> b) & 1;
            for (int k = 0; k < 9; ++k) ((i >> k) & 1 ? x[k] : y[k]) ^= bit;
            cp[(b & 1) ? 1 : 0] ^= bit;
            cp[(b & 2) ? 3 : 2] ^= bit;
            cp[(b & 4) ? 5 : 4] ^= bit;
        }
    }
    Bytes out(3, 0);
    for (int k = 0; k < 4; ++k) {
        out[0] = static_cast<uint8_t>(out[0] | (x[k] << (2 * k + 1)) | (y[k] << (2 * k)));
        out[1] = static_cast<uint8_t>(out[1] | (x[k + 4] << (2 * k + 1)) | (y[k + 4] << (2 * k)));
    }
    out[2] = static_cast<uint8_t>((cp[5] << 7) | (cp[4] << 6) | (cp[3] << 5) | (cp[2] << 4) | (cp[1] << 3) |
                                  (cp[0] << 2) | (x[8] << 1) | y[8]);
    if (complemented)
        for (uint8_t& v : out) v = static_cast<uint8_t>(~v);
    return out;
}

inline Bytes Slice(const uint8_t* p, size_t from, size_t n) { return Bytes(p + from, p + from + n); }

// Every 16-bit word's two bytes exchanged.
inline Bytes Swapped(Bytes b) {
    for (size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
    return b;
}

// XSR partition page content: records of {ID, attribute, start, length}.
inline Bytes XsrPage(const std::vector<std::vector<uint32_t>>& recs) {
    Bytes p(512, 0xFF);
    const char* sig = "XSRPARTI";
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(sig[i]);
    store_le32(p.data() + 8, 0x00011000);
    store_le32(p.data() + 12, static_cast<uint32_t>(recs.size()));
    for (size_t i = 0; i < recs.size(); ++i)
        for (int f = 0; f < 4; ++f) store_le32(p.data() + 16 + 16 * i + 4 * f, recs[i][f]);
    return p;
}

// EPIA page content: ID, size, the two text fields.
inline Bytes EpiaPage(uint32_t id, uint32_t size, const std::string& inf1, const std::string& inf2) {
    Bytes p(512, 0x00);
    store_le32(p.data(), id);
    store_le32(p.data() + 4, size);
    for (size_t i = 0; i < inf1.size() && i < 252; ++i) p[8 + i] = static_cast<uint8_t>(inf1[i]);
    for (size_t i = 0; i < inf2.size() && i < 252; ++i) p[260 + i] = static_cast<uint8_t>(inf2[i]);
    return p;
}

// A composed 2 KB v2.2 page: four sectors, each group FF FF FF FF FF FE FF FF
// (its words exchanged when `swap`) with the complemented code of its sector,
// or all FF for a blank sector.
inline Bytes V22Page(const std::vector<Bytes>& sectors, bool swap, uint32_t spare_bytes = 64) {
    Bytes p;
    for (const Bytes& s : sectors) p.insert(p.end(), s.begin(), s.end());
    for (const Bytes& s : sectors) {
        const bool blank = s == Bytes(512, 0xFF);
        Bytes g = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        if (blank) g[5] = 0xFF;
        if (swap && !blank) g = Swapped(g);
        if (!blank) {
            const Bytes code = PairCode(s.data(), true);
            g[8] = code[0];
            g[9] = code[1];
            g[10] = code[2];
        }
        p.insert(p.end(), g.begin(), g.end());
    }
    p.resize(2048 + spare_bytes, 0xFF);
    return p;
}

// Settings text as the job rig takes it: one NAME=VALUE per line.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        out.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

}  // namespace gbbmtest
