// Plain references for the code tests, written from the definitions: one bit
// or one symbol per step, no tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace ref {

using Bytes = std::vector<uint8_t>;

inline Bytes Hex(const std::string& text) {
    Bytes out;
    unsigned v = 0;
    int digits = 0;
    for (char c : text) {
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (d < 0) continue;
        v = v * 16 + static_cast<unsigned>(d);
        if (++digits == 2) {
            out.push_back(static_cast<uint8_t>(v));
            v = 0;
            digits = 0;
        }
    }
    return out;
}

inline std::string ToHex(const uint8_t* p, size_t n) {
    std::string s;
    char buf[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, i + 1 < n ? "%02X " : "%02X", p[i]);
        s += buf;
    }
    return s;
}
inline std::string ToHex(const Bytes& b) { return ToHex(b.data(), b.size()); }

inline Bytes Random(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    Bytes b(n);
    for (auto& v : b) v = static_cast<uint8_t>(gen() >> 24);
    return b;
}

inline Bytes Fill(size_t n, uint8_t v) { return Bytes(n, v); }
inline Bytes With(Bytes b, size_t i, uint8_t v) {
    b.at(i) = v;
    return b;
}

// Test name from a row's description: index, then letters and digits.
inline std::string RowName(size_t index, const char* what) {
    std::string s = std::to_string(index) + "_";
    for (const char* p = what; *p; ++p) {
        const char c = *p;
        s += ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) ? c : '_';
    }
    return s;
}

// ---- GF(2^m) and binary polynomials (vector index = power of x) ----

using Poly = std::vector<uint8_t>;  // GF(2) coefficients

inline uint32_t GfMul(uint32_t a, uint32_t b, int m, uint32_t poly) {
    uint32_t r = 0;
    for (int i = m - 1; i >= 0; --i) {
        r <<= 1;
        if (r >> m) r ^= poly;
        if ((b >> i) & 1u) r ^= a;
    }
    return r;
}

inline uint32_t GfAlpha(uint32_t e, int m, uint32_t poly) {
    uint32_t v = 1;
    for (uint32_t i = 0; i < e; ++i) v = GfMul(v, 2, m, poly);
    return v;
}

// Minimal polynomial of alpha^i: prod (x + alpha^j) over the coset of i.
inline Poly MinimalPoly(uint32_t i, int m, uint32_t fpoly) {
    const uint32_t n = (1u << m) - 1;
    std::vector<uint32_t> c{1};
    uint32_t j = i % n;
    do {
        const uint32_t a = GfAlpha(j, m, fpoly);
        std::vector<uint32_t> next(c.size() + 1, 0);
        for (size_t k = 0; k < c.size(); ++k) {
            next[k + 1] ^= c[k];
            next[k] ^= GfMul(c[k], a, m, fpoly);
        }
        c = next;
        j = (j * 2) % n;
    } while (j != i % n);
    Poly p;
    for (uint32_t v : c) p.push_back(static_cast<uint8_t>(v));  // 0 or 1 by theory
    return p;
}

inline Poly PolyMul(const Poly& a, const Poly& b) {
    Poly r(a.size() + b.size() - 1, 0);
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i])
            for (size_t j = 0; j < b.size(); ++j) r[i + j] ^= b[j];
    return r;
}

// Product of the distinct minimal polynomials of alpha, alpha^3, ..., alpha^(2t-1).
inline Poly BchGenerator(int m, uint32_t fpoly, int t, bool times_x_plus_1) {
    Poly g{1};
    std::vector<Poly> used;
    for (int i = 1; i < 2 * t; i += 2) {
        Poly mp = MinimalPoly(static_cast<uint32_t>(i), m, fpoly);
        bool seen = false;
        for (auto& u : used) seen = seen || u == mp;
        if (seen) continue;
        used.push_back(mp);
        g = PolyMul(g, mp);
    }
    if (times_x_plus_1) g = PolyMul(g, Poly{1, 1});
    return g;
}

// Polynomial from a hex number, bit i = x^i.
inline Poly PolyFromHex(const std::string& hex) {
    Poly p;
    for (auto it = hex.rbegin(); it != hex.rend(); ++it) {
        const char c = *it;
        int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : c - 'a' + 10;
        for (int b = 0; b < 4; ++b) p.push_back(static_cast<uint8_t>((d >> b) & 1));
    }
    while (!p.empty() && p.back() == 0) p.pop_back();
    return p;
}

// ---- message bit sequences, first bit = highest power ----

inline std::vector<uint8_t> BitsMsbFirst(const Bytes& b) {
    std::vector<uint8_t> bits;
    for (uint8_t v : b)
        for (int k = 7; k >= 0; --k) bits.push_back((v >> k) & 1);
    return bits;
}
inline std::vector<uint8_t> BitsLsbFirst(const Bytes& b) {
    std::vector<uint8_t> bits;
    for (uint8_t v : b)
        for (int k = 0; k < 8; ++k) bits.push_back((v >> k) & 1);
    return bits;
}

// The register of the definition: f = top ^ b; reg <<= 1; if f reg ^= g mod x^r.
// Returns rem[i] = coefficient of x^i of m(x) * x^r mod g(x).
inline std::vector<uint8_t> BitSerialRemainder(const std::vector<uint8_t>& bits, const Poly& g) {
    const size_t r = g.size() - 1;
    std::vector<uint8_t> reg(r, 0);
    for (uint8_t b : bits) {
        const uint8_t f = reg[r - 1] ^ b;
        for (size_t i = r - 1; i > 0; --i) reg[i] = reg[i - 1];
        reg[0] = 0;
        if (f)
            for (size_t i = 0; i < r; ++i) reg[i] ^= g[i];
    }
    return reg;
}

// Coefficients x^(r-1) downwards into bytes, most significant bit first.
inline Bytes PackHighFirstMsb(const std::vector<uint8_t>& rem) {
    const size_t r = rem.size();
    Bytes out((r + 7) / 8, 0);
    for (size_t i = 0; i < r; ++i)
        if (rem[r - 1 - i]) out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    return out;
}
// Coefficients x^(r-1) downwards into bytes, least significant bit first.
inline Bytes PackHighFirstLsb(const std::vector<uint8_t>& rem) {
    const size_t r = rem.size();
    Bytes out((r + 7) / 8, 0);
    for (size_t i = 0; i < r; ++i)
        if (rem[r - 1 - i]) out[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    return out;
}
// Byte j bit k = x^(8j+k).
inline Bytes PackLowFirstLsb(const std::vector<uint8_t>& rem) {
    Bytes out((rem.size() + 7) / 8, 0);
    for (size_t i = 0; i < rem.size(); ++i)
        if (rem[i]) out[i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    return out;
}

// ---- CRC, one bit per step ----

struct CrcModel {
    int width;
    uint32_t poly;
    uint32_t init;
    bool refin;
    bool refout;
    uint32_t xorout;
};

inline uint32_t BitwiseCrc(const CrcModel& c, const uint8_t* p, size_t n) {
    const uint32_t top = 1u << (c.width - 1);
    const uint32_t mask = c.width == 32 ? 0xFFFFFFFFu : (1u << c.width) - 1;
    uint32_t reg = c.init & mask;
    for (size_t i = 0; i < n; ++i) {
        for (int k = 0; k < 8; ++k) {
            const int bit = c.refin ? k : 7 - k;
            const uint32_t in = (p[i] >> bit) & 1u;
            const uint32_t f = ((reg & top) ? 1u : 0u) ^ in;
            reg = (reg << 1) & mask;
            if (f) reg ^= c.poly & mask;
        }
    }
    if (c.refout) {
        uint32_t r = 0;
        for (int i = 0; i < c.width; ++i) r |= ((reg >> i) & 1u) << (c.width - 1 - i);
        reg = r;
    }
    return (reg ^ c.xorout) & mask;
}

// ---- Reed-Solomon, one symbol per step with shift-and-add field products ----

struct RsRef {
    int m;
    uint32_t poly;
    std::vector<uint32_t> g;  // g[i] = coefficient of x^i, monic

    RsRef(int m_, uint32_t poly_, int fcr, int nroots) : m(m_), poly(poly_), g{1} {
        for (int i = 0; i < nroots; ++i) {
            const uint32_t root = GfAlpha(static_cast<uint32_t>(fcr + i), m, poly);
            std::vector<uint32_t> next(g.size() + 1, 0);
            for (size_t k = 0; k < g.size(); ++k) {
                next[k + 1] ^= g[k];
                next[k] ^= GfMul(g[k], root, m, poly);
            }
            g = next;
        }
    }
    // Long division of M(x) x^nroots by g; returns r[i] = coefficient of x^i.
    std::vector<uint32_t> Remainder(const std::vector<uint32_t>& msg) const {
        const size_t nr = g.size() - 1;
        std::vector<uint32_t> d(msg.size() + nr, 0);
        for (size_t i = 0; i < msg.size(); ++i) d[msg.size() + nr - 1 - i] = msg[i];
        for (size_t pos = d.size() - 1; pos >= nr; --pos) {
            const uint32_t c = d[pos];
            if (c)
                for (size_t k = 0; k <= nr; ++k) d[pos - nr + k] ^= GfMul(c, g[k], m, poly);
            if (pos == nr) break;
        }
        return std::vector<uint32_t>(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(nr));
    }
};

}  // namespace ref
