// What the tests of the replacement schemes with their own tables share:
// the two BCH references written from the definitions, the PocketMory area
// settings, and the PocketMory spare as the target reads it.
#pragma once

#include <array>
#include <cstring>
#include <utility>
#include <cstdint>
#include <string>
#include <vector>

#include "core/include/ByteOrder.h"
#include "tests/bbm/codes/code_reference.h"
#include "tests/support/SchemeHarness.h"
#include <gtest/gtest.h>

namespace owntables {

using Bytes = std::vector<uint8_t>;

// 53 parity bits of g = (x + 1) m1 m3 m5 m7 over GF(2^13), one bit a step.
inline Bytes PocketMoryParity(const Bytes& msg) {
    static const ref::Poly g = ref::BchGenerator(13, 0x201B, 4, true);
    return ref::PackHighFirstMsb(ref::BitSerialRemainder(ref::BitsMsbFirst(msg), g));
}

// 56 parity bits of m1 m3 m5 m7 over GF(2^14) (0x5803), one bit a step.
inline Bytes Brcm14Parity(const Bytes& msg) {
    static const ref::Poly g = ref::BchGenerator(14, 0x5803, 4, false);
    return ref::PackHighFirstMsb(ref::BitSerialRemainder(ref::BitsMsbFirst(msg), g));
}

// One area: Start, End, Length, Option.
using Area = std::array<uint32_t, 4>;
using Layout = std::array<Area, 7>;

// One bank of 1024 blocks: area 1 block 0, TOC 1..3, pairs 4..9, area 4
// 10..17, four units 18..25, reserve 26..45, area 7 46..1023.
inline Layout OneBank() {
    return {{{0, 0, 1, 0}, {1, 3, 1, 0}, {4, 9, 4, 0}, {10, 17, 8, 0}, {18, 25, 8, 0}, {26, 45, 20, 0},
             {46, 1023, 978, 0}}};
}
// The same areas in two banks of 512 blocks.
inline Layout TwoBanks() {
    Layout l = OneBank();
    l[0][3] = 0x01000000;
    l[6][1] = 511;
    l[6][2] = 466;
    return l;
}

inline std::string Settings(const Layout& l) {
    const char* const fields[4] = {" Start=", " End=", " Length=", " Option="};
    std::string s = "Bad block handling type=111\n";
    for (int n = 0; n < 7; ++n) {
        for (int f = 0; f < 4; ++f) s += "PocketMory " + std::to_string(n + 1) + fields[f] + std::to_string(l[n][f]) + "\n";
    }
    return s;
}

// The 64 spare bytes of a generated 2048-byte page: FF 00 FF FF, the flag at
// byte 8, the four sector parities at 16.., the parity of spare 4..47 padded
// with 0xFF to 512 bytes at 48 and its copy at 56.
inline Bytes PocketMorySpare(const uint8_t* main, bool context_page) {
    Bytes sp(64, 0xFF);
    sp[1] = 0x00;
    sp[8] = context_page ? 0x00 : 0xFF;
    for (int i = 0; i < 4; ++i) {
        const Bytes p = PocketMoryParity(Bytes(main + 512 * i, main + 512 * (i + 1)));
        for (int k = 0; k < 7; ++k) sp[16 + 8 * i + k] = p[k];
        sp[23 + 8 * i] = 0;
    }
    Bytes w(512, 0xFF);
    for (int i = 4; i < 48; ++i) w[i - 4] = sp[i];
    const Bytes own = PocketMoryParity(w);
    for (int k = 0; k < 7; ++k) sp[48 + k] = sp[56 + k] = own[k];
    sp[55] = sp[63] = 0;
    return sp;
}

// The expected context, field by field as the target reads it.
struct Cxt {
    uint32_t bank = 0;
    uint16_t first_entry = 46;  // Start(7) / A
    uint32_t current = 3;
    uint16_t nbad = 0;
    uint16_t half = 0;
    std::vector<std::pair<uint32_t, uint16_t>> list;  // index, value
    std::vector<std::pair<uint32_t, uint8_t>> bitmap;  // byte, value
    std::array<uint8_t, 4> units{{0, 0, 0, 0}};

    Bytes Build() const {
        Bytes c(2012, 0xFF);
        store_le32(c.data(), bank);
        for (uint16_t i = 0; i < 10; ++i) store_le16(c.data() + 4 + 2 * i, static_cast<uint16_t>(first_entry + i));
        store_le16(c.data() + 134, 0);
        store_le32(c.data() + 140, current);
        store_le16(c.data() + 144, nbad);
        store_le16(c.data() + 146, 0);
        store_le16(c.data() + 148, 0);
        store_le16(c.data() + 150, half);
        std::memset(c.data() + 152, 0, 1600);
        for (const auto& e : list) store_le16(c.data() + 152 + 2 * e.first, e.second);
        for (const auto& b : bitmap) c[1752 + b.first] = b.second;
        for (int u = 0; u < 4; ++u) c[2008 + u] = units[u];
        return c;
    }
};

// A second Initialize takes no more memory and keeps the power-up's layout.
inline void ExpectSecondInitializeKeeps(const bbmtest::Geometry& g, const std::string& settings,
                                        const std::vector<std::pair<uint32_t, uint8_t>>& bad,
                                        const std::vector<uint32_t>& logical) {
    bbmtest::SchemeHarness h(g, settings);
    BadBlockMgr& s = h.Build();
    ASSERT_EQ(h.PowerUp(bad), 0);
    std::vector<std::array<uint32_t, MAX_SOCKET_NUM>> before;
    for (uint32_t b : logical) before.push_back(h.Translate(b));
    const uint64_t live = h.Host().memory().live_bytes();
    s.Initialize();
    EXPECT_EQ(h.Host().memory().live_bytes(), live);
    for (size_t i = 0; i < logical.size(); ++i) EXPECT_EQ(h.Translate(logical[i]), before[i]) << logical[i];
}

}  // namespace owntables
