// Shared pieces of the boot-structure scheme tests: harness set-up, writing
// into the host's image, collecting page data, and references of the codes
// written from their definitions.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "core/include/ByteOrder.h"
#include "tests/bbm/codes/code_reference.h"
#include "tests/support/SchemeHarness.h"

namespace boottest {

using Bytes = std::vector<uint8_t>;
using Phys = std::array<uint32_t, MAX_SOCKET_NUM>;
using BadList = std::vector<std::pair<uint32_t, uint8_t>>;

inline std::string Select(uint32_t id) { return "Bad block handling type=" + std::to_string(id) + "\n"; }

inline host::HostConfig Config(uint32_t work_space = host::kDefaultWorkSpaceBytes) {
    host::HostConfig cfg;
    cfg.work_space_bytes = work_space;
    return cfg;
}

// Writes bytes into the host's image at block, page and offset.
inline void WriteImage(bbmtest::SchemeHarness& h, uint32_t block, uint32_t page, uint32_t offset,
                       const Bytes& bytes) {
    ImagePageInfo w = h.Window(block, 1);
    std::memcpy(w.beg_data_p + uint64_t{page} * h.Geo().PageBytes() + offset, bytes.data(), bytes.size());
}
inline void WriteLe32(bbmtest::SchemeHarness& h, uint32_t block, uint32_t page, uint64_t offset, uint32_t v) {
    uint8_t b[4];
    store_le32(b, v);
    WriteImage(h, block, page, static_cast<uint32_t>(offset), Bytes(b, b + 4));
}
// The image's page.
inline Bytes ImagePage(bbmtest::SchemeHarness& h, uint32_t block, uint32_t page) {
    ImagePageInfo w = h.Window(block, 1);
    const uint8_t* p = w.beg_data_p + uint64_t{page} * h.Geo().PageBytes();
    return Bytes(p, p + h.Geo().PageBytes());
}

// The page data a scheme gives for a page, one copy per socket.
struct PageData {
    BadBlockMgr::DATA_MODE_E mode;
    std::array<uint8_t*, MAX_SOCKET_NUM> ptr;
    std::array<Bytes, MAX_SOCKET_NUM> bytes;
};
inline PageData GetPage(bbmtest::SchemeHarness& h, uint32_t block, uint32_t page) {
    PageData d{};
    ImagePageInfo w = h.Window(block, 1);
    d.mode = BadBlockMgr::DATA_MODE_SET;
    d.ptr = {nullptr, nullptr, nullptr, nullptr};
    h.Scheme()->PageDataGet(block, page, d.mode, d.ptr.data(), w);
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) {
        uint8_t* p = d.mode == BadBlockMgr::DATA_MODE_GANG ? d.ptr[0] : d.ptr[s];
        if (p != nullptr) d.bytes[s].assign(p, p + h.Geo().PageBytes());
    }
    return d;
}
inline uint8_t* ImagePtr(bbmtest::SchemeHarness& h, uint32_t block, uint32_t page) {
    return h.Window(block, 1).beg_data_p + uint64_t{page} * h.Geo().PageBytes();
}

inline uint32_t Le32(const Bytes& b, uint64_t off) { return load_le32(b.data() + off); }
inline Bytes Slice(const Bytes& b, uint64_t off, size_t n) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(off), b.begin() + static_cast<std::ptrdiff_t>(off + n));
}

// ---- code references from the definitions ----

inline int Parity(uint32_t v) {
    v ^= v >> 16;
    v ^= v >> 8;
    v ^= v >> 4;
    v ^= v >> 2;
    v ^= v >> 1;
    return static_cast<int>(v & 1);
}

// The NFC24 layout value of 512 bytes: the complemented line and column parities.
inline uint32_t Nfc24Ref(const uint8_t* d) {
    int x[9] = {};
    int y[9] = {};
    uint32_t col = 0;
    for (uint32_t i = 0; i < 512; ++i) {
        col ^= d[i];
        const int p = Parity(d[i]);
        for (int k = 0; k < 9; ++k) ((i >> k) & 1 ? x[k] : y[k]) ^= p;
    }
    const int cp[6] = {Parity(col & 0x55), Parity(col & 0xAA), Parity(col & 0x33),
                       Parity(col & 0xCC), Parity(col & 0x0F), Parity(col & 0xF0)};
    const int hi[8] = {x[0], y[0], cp[5], cp[4], cp[3], cp[2], cp[1], cp[0]};
    const int mid[8] = {x[8], y[8], x[7], y[7], x[6], y[6], x[5], y[5]};
    const int lo[8] = {x[4], y[4], x[3], y[3], x[2], y[2], x[1], y[1]};
    uint32_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 1) | static_cast<uint32_t>(hi[i]);
    for (int i = 0; i < 8; ++i) v = (v << 1) | static_cast<uint32_t>(mid[i]);
    for (int i = 0; i < 8; ++i) v = (v << 1) | static_cast<uint32_t>(lo[i]);
    return ~v & 0xFFFFFFu;
}
inline Bytes Nfc24Bytes(const uint8_t* d) {
    const uint32_t v = Nfc24Ref(d);
    return Bytes{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)};
}

// The NFC 3-byte code, bit by bit from its table.
inline Bytes Nfc3Bytes(const uint8_t* b) {
    const uint32_t all = uint32_t{b[0]} ^ b[1] ^ b[2];
    const int bit[10] = {Parity(uint32_t{b[0]} ^ b[1]), Parity(b[2]),  Parity(all & 0x55), Parity(all & 0xAA),
                         Parity(all & 0x33),            Parity(all & 0xCC), Parity(all & 0x0F), Parity(all & 0xF0),
                         Parity(uint32_t{b[0]} ^ b[2]), Parity(b[1])};
    uint32_t v = 0;
    for (int i = 0; i < 10; ++i) v |= static_cast<uint32_t>(!bit[i]) << i;
    return Bytes{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}

// The i.MX51 word codes: message bytes pair-swapped and complemented, MSB
// first; the remainder complemented, ones appended, each 16-bit word LE.
inline Bytes ImxWordsRef(const uint8_t* msg, size_t n, int t, size_t out_bytes) {
    static const ref::Poly g8 = ref::BchGenerator(13, 0x201B, 8, false);
    static const ref::Poly g4 = ref::BchGenerator(13, 0x201B, 4, false);
    Bytes m(msg, msg + n);
    for (size_t i = 0; i + 1 < n; i += 2) std::swap(m[i], m[i + 1]);
    for (auto& v : m) v = static_cast<uint8_t>(~v);
    const auto rem = ref::BitSerialRemainder(ref::BitsMsbFirst(m), t == 8 ? g8 : g4);
    Bytes v(out_bytes, 0xFF);
    const size_t r = rem.size();
    for (size_t i = 0; i < r; ++i) {
        if (rem[r - 1 - i]) v[i / 8] = static_cast<uint8_t>(v[i / 8] & ~(0x80u >> (i % 8)));
    }
    for (size_t i = 0; i + 1 < out_bytes; i += 2) std::swap(v[i], v[i + 1]);
    return v;
}

// The BCH-8 parity of 512 bytes, MSB first, not complemented.
inline Bytes Bch8Ref(const uint8_t* msg) {
    static const ref::Poly g = ref::BchGenerator(13, 0x201B, 8, false);
    return ref::PackHighFirstMsb(ref::BitSerialRemainder(ref::BitsMsbFirst(Bytes(msg, msg + 512)), g));
}

// The Avaya header page on 2048 + 64-byte pages of 64-page blocks: entry j
// for blocks starts[j] .. starts[j + 1] - 1 holding lengths[j] blocks, placed
// where `phys` (the socket's skip walk) puts the logical blocks.
inline Bytes AvayaHeaderPage(const std::function<uint32_t(uint32_t)>& phys, const uint32_t starts[10],
                             const uint32_t lengths[9]) {
    static const char* const names[9] = {"boot1", "boot2", "ctrl", "nvdata", "k0", "k1", "root0", "root1", "AvayaFS"};
    const uint64_t bsize = 64 * 2048;
    Bytes want(2112, 0xFF);
    std::memset(want.data(), 0, 428);
    const uint8_t magic[8] = {0xAD, 0xF1, 0x05, 0xB0, 0x09, 0x00, 0x00, 0x00};
    std::memcpy(want.data(), magic, 8);
    uint64_t start = phys(0) * bsize;
    for (uint32_t j = 0; j < 9; ++j) {
        const uint64_t extent = (phys(starts[j + 1] - 1) - start / bsize + 1) * bsize;
        store_le32(want.data() + 8 + 28 * j, static_cast<uint32_t>(start));
        store_le32(want.data() + 12 + 28 * j, static_cast<uint32_t>(lengths[j] * bsize));
        store_le32(want.data() + 16 + 28 * j, static_cast<uint32_t>(extent));
        std::memcpy(want.data() + 20 + 28 * j, names[j], std::strlen(names[j]));
        start += extent;
    }
    want[2049] = 0x85;
    want[2050] = 0x19;
    for (uint32_t q = 0; q < 4; ++q) {
        const Bytes code = Bch8Ref(want.data() + 512 * q);
        std::copy(code.begin(), code.end(), want.begin() + 2051 + 16 * q);
    }
    return want;
}

inline bool LogHas(bbmtest::SchemeHarness& h, const std::string& line) {
    for (const auto& l : h.Log()) {
        if (l == line) return true;
    }
    return false;
}

}  // namespace boottest

namespace boottest {
inline std::string ToHexOf(const Bytes& b) { return ref::ToHex(b); }
}  // namespace boottest
