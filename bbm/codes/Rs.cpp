/*
 * Builds the field and generator tables of a Reed-Solomon encoder and runs symbols through its
 * shift register. Init has to succeed first, since the other methods depend on its tables. Encode
 * then clears a State, feeds the symbols in order and reads the remainder out through Parity and
 * Coef.
 */
#include "bbm/codes/Rs.h"

bool Rs::Init(int m, uint32_t field_poly, int fcr, int nroots) {
    // Cleared first, so a failed Init leaves Ready() false even if an earlier one had succeeded.
    m_roots = 0;
    if (m < 2 || m > kMaxBits || (field_poly >> m) != 1u || nroots < 1 || nroots > kMaxRoots) {
        return false;
    }
    const uint32_t n = (1u << m) - 1;
    uint32_t a = 1;
    for (uint32_t e = 0; e < n; ++e) {
        if (e != 0 && a == 1) {
            return false;  // alpha's order is below 2^m - 1
        }
        m_exp[e] = static_cast<uint16_t>(a);
        m_log[a] = static_cast<uint16_t>(e);
        a <<= 1;
        if (a & (1u << m)) {
            a ^= field_poly;
        }
    }
    // The powers must close the cycle: with m = 2 and polynomial 7 they run 1, 2, 3 and return to
    // 1.
    if (a != 1) {
        return false;
    }
    m_m = m;
    m_n = n;
    m_log[0] = 0;

    // g = prod (x + alpha^(fcr + i)); g[k] = coefficient of x^k.
    uint32_t g[kMaxRoots + 1] = {1};
    for (int i = 0; i < nroots; ++i) {
        // The second modulo lifts a negative remainder into range: exponent -1 with n = 3 becomes
        // 2.
        const uint32_t fcr_mod = static_cast<uint32_t>(((fcr + i) % static_cast<int>(n) + static_cast<int>(n)) % static_cast<int>(n));
        const uint32_t root = m_exp[fcr_mod];
        // Going downwards keeps g[k - 1] at its old value while g is multiplied in place; roots 1
        // and 2 in the field above give x^2 + 3x + 2.
        for (int k = i + 1; k >= 0; --k) {
            const uint32_t shifted = k > 0 ? g[k - 1] : 0;
            const uint32_t kept = k <= i ? Mul(g[k], root) : 0;
            g[k] = shifted ^ kept;
        }
    }
    for (int k = 0; k <= nroots; ++k) {
        m_gen[k] = static_cast<uint16_t>(g[k]);
    }
    // Lanes are aligned to the top so that Feed finds the leading coefficient in the high 16 bits
    // of hi for every nroots; with 4 roots lo stays zero.
    const int off = kMaxRoots - nroots;
    for (uint32_t f = 0; f <= n; ++f) {
        uint64_t lo = 0;
        uint64_t hi = 0;
        for (int j = 0; j < nroots; ++j) {
            const uint64_t v = Mul(f, g[j]);
            const int lane = j + off;
            if (lane < 4) {
                lo |= v << (16 * lane);
            } else {
                hi |= v << (16 * (lane - 4));
            }
        }
        m_table[2 * f] = lo;
        m_table[2 * f + 1] = hi;
    }
    m_roots = nroots;
    return true;
}

uint32_t Rs::Mul(uint32_t a, uint32_t b) const {
    if (a == 0 || b == 0) {
        return 0;
    }
    // Zero has no logarithm, hence the early return; the sum of two logarithms can pass m_n - 1
    // and is wrapped.
    return m_exp[(uint32_t{m_log[a]} + m_log[b]) % m_n];
}

uint32_t Rs::Coef(const State& s, int i) const {
    if (i < 0 || i >= m_roots) {
        return 0;
    }
    const int lane = i + kMaxRoots - m_roots;
    const uint64_t w = lane < 4 ? s.lo : s.hi;
    return static_cast<uint32_t>(w >> (16 * (lane % 4))) & 0xFFFFu;
}

void Rs::Parity(const State& s, uint16_t* parity) const {
    for (int i = 0; i < m_roots; ++i) {
        parity[i] = static_cast<uint16_t>(Coef(s, m_roots - 1 - i));
    }
}

void Rs::Encode(const uint16_t* symbols, size_t n, uint16_t* parity) const {
    State s;
    Begin(s);
    for (size_t i = 0; i < n; ++i) {
        Feed(s, symbols[i]);
    }
    Parity(s, parity);
}
