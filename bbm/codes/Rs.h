// Systematic Reed-Solomon encoder over GF(2^m), m = 2..10, with the roots
// alpha^fcr .. alpha^(fcr + nroots - 1) of the generator (alpha = x):
// parity = M(x) * x^nroots mod g(x). The parity registers are 16-bit lanes of
// two 64-bit words, one table row per feedback value; built once by Init.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class Rs {
public:
    static constexpr int kMaxRoots = 8;
    static constexpr int kMaxBits = 10;

    struct State {
        uint64_t lo;
        uint64_t hi;
    };

    Rs() = default;
    // False when m is outside 2..10, the polynomial is not primitive of
    // degree m, or nroots is outside 1..8.
    bool Init(int m, uint32_t field_poly, int fcr, int nroots);

    bool Ready() const { return m_roots != 0; }
    int Roots() const { return m_roots; }
    int SymbolBits() const { return m_m; }
    // alpha^(e mod (2^m - 1)).
    uint32_t Alpha(uint32_t e) const { return m_exp[e % m_n]; }
    // Logarithm of v, -1 for 0.
    int Log(uint32_t v) const { return v == 0 ? -1 : m_log[v & m_n]; }
    uint32_t Mul(uint32_t a, uint32_t b) const;
    // Coefficient of x^i of g, i = 0..nroots.
    uint32_t GeneratorCoef(int i) const { return i >= 0 && i <= m_roots ? m_gen[i] : 0; }

    void Begin(State& s) const { s.lo = s.hi = 0; }
    // One message symbol, highest power first.
    void Feed(State& s, uint32_t symbol) const {
        const uint32_t f = (static_cast<uint32_t>(s.hi >> 48) ^ symbol) & m_n;
        s.hi = (s.hi << 16) | (s.lo >> 48);
        s.lo <<= 16;
        s.lo ^= m_table[2 * f];
        s.hi ^= m_table[2 * f + 1];
    }
    // Coefficient of x^i of the remainder, i = 0..nroots-1.
    uint32_t Coef(const State& s, int i) const;
    // parity[0] = coefficient of x^(nroots-1) ... parity[nroots-1] = x^0.
    void Parity(const State& s, uint16_t* parity) const;
    void Encode(const uint16_t* symbols, size_t n, uint16_t* parity) const;

private:
    int m_m = 0;
    uint32_t m_n = 0;  // 2^m - 1, also the symbol mask
    int m_roots = 0;
    std::array<uint16_t, 1u << kMaxBits> m_exp{};
    std::array<uint16_t, 1u << kMaxBits> m_log{};
    std::array<uint16_t, kMaxRoots + 1> m_gen{};
    // Row f: f * g_j for j < nroots, coefficient x^j in lane j + 8 - nroots.
    std::array<uint64_t, 2u << kMaxBits> m_table{};
};
