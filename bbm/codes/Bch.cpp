#include "bbm/codes/Bch.h"

#include <cstring>

#include "core/include/ByteOrder.h"

namespace {

uint32_t GfMul(uint32_t a, uint32_t b, int m, uint32_t poly) {
    uint32_t r = 0;
    while (b != 0) {
        if (b & 1u) {
            r ^= a;
        }
        b >>= 1;
        a <<= 1;
        if (a & (1u << m)) {
            a ^= poly;
        }
    }
    return r;
}

uint32_t GfAlphaPow(uint32_t e, int m, uint32_t poly) {
    uint32_t result = 1;
    uint32_t base = 2;
    while (e != 0) {
        if (e & 1u) {
            result = GfMul(result, base, m, poly);
        }
        base = GfMul(base, base, m, poly);
        e >>= 1;
    }
    return result;
}

bool IsPrimitive(int m, uint32_t poly) {
    const uint32_t n = (1u << m) - 1;
    uint32_t a = 1;
    for (uint32_t k = 1; k <= n; ++k) {
        a <<= 1;
        if (a & (1u << m)) {
            a ^= poly;
        }
        if (a == 1) {
            return k == n;
        }
    }
    return false;
}

// Smallest member of the cyclotomic coset of s modulo n.
uint32_t CosetRep(uint32_t s, uint32_t n) {
    uint32_t rep = s;
    uint32_t v = s;
    do {
        v = (v * 2) % n;
        if (v < rep) {
            rep = v;
        }
    } while (v != s);
    return rep;
}

// Minimal polynomial of alpha^s as a bit mask (bit i = x^i); 0 on failure.
uint32_t MinimalPoly(uint32_t s, int m, uint32_t poly) {
    const uint32_t n = (1u << m) - 1;
    uint32_t coef[17] = {1};  // coefficients in GF(2^m), degree <= m
    int deg = 0;
    uint32_t v = s;
    do {
        const uint32_t root = GfAlphaPow(v, m, poly);
        // coef *= (x + root)
        for (int k = deg + 1; k >= 0; --k) {
            const uint32_t shifted = k > 0 ? coef[k - 1] : 0;
            const uint32_t kept = k <= deg ? GfMul(coef[k], root, m, poly) : 0;
            coef[k] = shifted ^ kept;
        }
        ++deg;
        v = (v * 2) % n;
    } while (v != s && deg <= m);
    uint32_t mask = 0;
    for (int k = 0; k <= deg; ++k) {
        if (coef[k] > 1) {
            return 0;
        }
        mask |= coef[k] << k;
    }
    return mask;
}

using Bits = std::array<uint64_t, Bch::kWords>;

int Degree(const Bits& b) {
    for (int i = 64 * Bch::kWords - 1; i >= 0; --i) {
        if ((b[i / 64] >> (i % 64)) & 1u) {
            return i;
        }
    }
    return -1;
}

// b * p (p of degree < 32); false when the product has no room.
bool MulSmall(Bits& b, uint32_t p) {
    const int db = Degree(b);
    int dp = 31;
    while (dp >= 0 && !((p >> dp) & 1u)) {
        --dp;
    }
    if (db + dp >= 64 * Bch::kWords) {
        return false;
    }
    Bits r{};
    for (int i = 0; i <= db; ++i) {
        if (!((b[i / 64] >> (i % 64)) & 1u)) {
            continue;
        }
        for (int j = 0; j <= dp; ++j) {
            if ((p >> j) & 1u) {
                r[(i + j) / 64] ^= uint64_t{1} << ((i + j) % 64);
            }
        }
    }
    b = r;
    return true;
}

// Bit position in the register of the coefficient of x^j.
inline void MsbPos(int j, int r, int nw, int& word, int& bit) {
    const int p = j + (64 * nw - r);
    word = nw - 1 - p / 64;
    bit = p % 64;
}
inline void LsbPos(int j, int r, int& word, int& bit) {
    const int q = r - 1 - j;
    word = q / 64;
    bit = q % 64;
}

// Message bytes through the adaptor, four at a time where they last.
struct Source {
    const uint8_t* p;
    size_t n;
    uint8_t x;
    bool swap;
    uint8_t At(size_t i) const { return static_cast<uint8_t>((swap && (i ^ 1) < n ? p[i ^ 1] : p[i]) ^ x); }
};

// Register as NW 64-bit words. MSB-first: word 0 holds the highest powers;
// LSB-first (reflected): word 0 holds x^(r-1) at bit 0.
template <int NW>
void FeedMsb(uint64_t* st, const uint64_t* table, const Source& src) {
    constexpr size_t kSlice = 256 * NW;
    uint64_t w[NW];
    for (int i = 0; i < NW; ++i) {
        w[i] = st[i];
    }
    size_t i = 0;
    for (; i + 4 <= src.n; i += 4) {
        const uint32_t u = static_cast<uint32_t>(w[0] >> 32) ^
                           ((uint32_t{src.At(i)} << 24) | (uint32_t{src.At(i + 1)} << 16) |
                            (uint32_t{src.At(i + 2)} << 8) | src.At(i + 3));
        const uint64_t* r3 = table + 3 * kSlice + NW * (u >> 24);
        const uint64_t* r2 = table + 2 * kSlice + NW * ((u >> 16) & 0xFF);
        const uint64_t* r1 = table + 1 * kSlice + NW * ((u >> 8) & 0xFF);
        const uint64_t* r0 = table + NW * (u & 0xFF);
        for (int k = 0; k + 1 < NW; ++k) {
            w[k] = ((w[k] << 32) | (w[k + 1] >> 32)) ^ r3[k] ^ r2[k] ^ r1[k] ^ r0[k];
        }
        w[NW - 1] = (w[NW - 1] << 32) ^ r3[NW - 1] ^ r2[NW - 1] ^ r1[NW - 1] ^ r0[NW - 1];
    }
    for (; i < src.n; ++i) {
        const uint64_t* row = table + NW * ((w[0] >> 56) ^ src.At(i));
        for (int k = 0; k + 1 < NW; ++k) {
            w[k] = ((w[k] << 8) | (w[k + 1] >> 56)) ^ row[k];
        }
        w[NW - 1] = (w[NW - 1] << 8) ^ row[NW - 1];
    }
    for (int k = 0; k < NW; ++k) {
        st[k] = w[k];
    }
}

template <int NW>
void FeedLsb(uint64_t* st, const uint64_t* table, const Source& src) {
    constexpr size_t kSlice = 256 * NW;
    uint64_t w[NW];
    for (int i = 0; i < NW; ++i) {
        w[i] = st[i];
    }
    size_t i = 0;
    for (; i + 4 <= src.n; i += 4) {
        const uint32_t u = static_cast<uint32_t>(w[0]) ^
                           (src.At(i) | (uint32_t{src.At(i + 1)} << 8) | (uint32_t{src.At(i + 2)} << 16) |
                            (uint32_t{src.At(i + 3)} << 24));
        const uint64_t* r3 = table + 3 * kSlice + NW * (u & 0xFF);
        const uint64_t* r2 = table + 2 * kSlice + NW * ((u >> 8) & 0xFF);
        const uint64_t* r1 = table + 1 * kSlice + NW * ((u >> 16) & 0xFF);
        const uint64_t* r0 = table + NW * (u >> 24);
        for (int k = 0; k + 1 < NW; ++k) {
            w[k] = ((w[k] >> 32) | (w[k + 1] << 32)) ^ r3[k] ^ r2[k] ^ r1[k] ^ r0[k];
        }
        w[NW - 1] = (w[NW - 1] >> 32) ^ r3[NW - 1] ^ r2[NW - 1] ^ r1[NW - 1] ^ r0[NW - 1];
    }
    for (; i < src.n; ++i) {
        const uint64_t* row = table + NW * ((w[0] ^ src.At(i)) & 0xFF);
        for (int k = 0; k + 1 < NW; ++k) {
            w[k] = ((w[k] >> 8) | (w[k + 1] << 56)) ^ row[k];
        }
        w[NW - 1] = (w[NW - 1] >> 8) ^ row[NW - 1];
    }
    for (int k = 0; k < NW; ++k) {
        st[k] = w[k];
    }
}

}  // namespace

bool Bch::Init(int m, uint32_t field_poly, int t, bool times_x_plus_1, Order order) {
    m_r = 0;
    m_nw = 0;
    if (m < 2 || m > 15 || t < 1 || (field_poly >> m) != 1u || !IsPrimitive(m, field_poly)) {
        return false;
    }
    const uint32_t n = (1u << m) - 1;
    if (static_cast<uint32_t>(2 * t - 1) >= n) {
        return false;
    }
    Bits g{};
    g[0] = 1;
    uint32_t reps[64];
    int nreps = 0;
    for (int i = 1; i <= 2 * t - 1; i += 2) {
        const uint32_t rep = CosetRep(static_cast<uint32_t>(i), n);
        bool seen = false;
        for (int k = 0; k < nreps; ++k) {
            seen = seen || reps[k] == rep;
        }
        if (seen) {
            continue;
        }
        if (nreps == 64) {
            return false;
        }
        reps[nreps++] = rep;
        const uint32_t mp = MinimalPoly(rep, m, field_poly);
        if (mp == 0 || !MulSmall(g, mp)) {
            return false;
        }
    }
    if (times_x_plus_1 && !MulSmall(g, 3u)) {
        return false;
    }
    const int r = Degree(g);
    if (r < 8 || r > kMaxParityBits) {
        return false;
    }
    m_gen = g;
    m_order = order;
    m_nw = (r + 63) / 64;

    // g mod x^r in register alignment.
    uint64_t galign[kWords] = {};
    for (int j = 0; j < r; ++j) {
        if (!((g[j / 64] >> (j % 64)) & 1u)) {
            continue;
        }
        int word = 0;
        int bit = 0;
        if (order == Order::kMsbFirst) {
            MsbPos(j, r, m_nw, word, bit);
        } else {
            LsbPos(j, r, word, bit);
        }
        galign[word] |= uint64_t{1} << bit;
    }
    for (uint32_t v = 0; v < 256; ++v) {
        uint64_t w[kWords] = {};
        for (int b = 0; b < 8; ++b) {
            if (order == Order::kMsbFirst) {
                const uint32_t in = (v >> (7 - b)) & 1u;
                const uint32_t f = static_cast<uint32_t>(w[0] >> 63) ^ in;
                for (int i = 0; i + 1 < m_nw; ++i) {
                    w[i] = (w[i] << 1) | (w[i + 1] >> 63);
                }
                w[m_nw - 1] <<= 1;
                if (f) {
                    for (int i = 0; i < m_nw; ++i) {
                        w[i] ^= galign[i];
                    }
                }
            } else {
                const uint32_t in = (v >> b) & 1u;
                const uint32_t f = static_cast<uint32_t>(w[0] & 1u) ^ in;
                for (int i = 0; i + 1 < m_nw; ++i) {
                    w[i] = (w[i] >> 1) | (w[i + 1] << 63);
                }
                w[m_nw - 1] >>= 1;
                if (f) {
                    for (int i = 0; i < m_nw; ++i) {
                        w[i] ^= galign[i];
                    }
                }
            }
        }
        for (int i = 0; i < m_nw; ++i) {
            m_table[m_nw * v + i] = w[i];
        }
    }
    // Slice k = slice k-1 followed by one zero byte.
    const size_t slice = 256 * static_cast<size_t>(m_nw);
    for (int k = 1; k < kSlices; ++k) {
        for (uint32_t v = 0; v < 256; ++v) {
            const uint64_t* prev = &m_table[(k - 1) * slice + m_nw * v];
            uint64_t* cur = &m_table[k * slice + m_nw * v];
            if (order == Order::kMsbFirst) {
                const uint64_t* row = &m_table[m_nw * (prev[0] >> 56)];
                for (int i = 0; i + 1 < m_nw; ++i) {
                    cur[i] = ((prev[i] << 8) | (prev[i + 1] >> 56)) ^ row[i];
                }
                cur[m_nw - 1] = (prev[m_nw - 1] << 8) ^ row[m_nw - 1];
            } else {
                const uint64_t* row = &m_table[m_nw * (prev[0] & 0xFF)];
                for (int i = 0; i + 1 < m_nw; ++i) {
                    cur[i] = ((prev[i] >> 8) | (prev[i + 1] << 56)) ^ row[i];
                }
                cur[m_nw - 1] = (prev[m_nw - 1] >> 8) ^ row[m_nw - 1];
            }
        }
    }
    m_r = r;
    return true;
}

bool Bch::GeneratorCoef(int i) const {
    if (i < 0 || i >= 64 * kWords) {
        return false;
    }
    return (m_gen[i / 64] >> (i % 64)) & 1u;
}

void Bch::Begin(State& s) const {
    for (auto& w : s.w) {
        w = 0;
    }
}

void Bch::Feed(State& s, const uint8_t* p, size_t n, uint32_t adapt) const {
    const uint64_t* t = m_table.data();
    const Source src{p, n, static_cast<uint8_t>((adapt & kComplement) ? 0xFF : 0x00), (adapt & kSwapPairs) != 0};
    if (m_order == Order::kMsbFirst) {
        switch (m_nw) {
            case 1: FeedMsb<1>(s.w, t, src); break;
            case 2: FeedMsb<2>(s.w, t, src); break;
            case 3: FeedMsb<3>(s.w, t, src); break;
            case 4: FeedMsb<4>(s.w, t, src); break;
            default: break;
        }
    } else {
        switch (m_nw) {
            case 1: FeedLsb<1>(s.w, t, src); break;
            case 2: FeedLsb<2>(s.w, t, src); break;
            case 3: FeedLsb<3>(s.w, t, src); break;
            case 4: FeedLsb<4>(s.w, t, src); break;
            default: break;
        }
    }
}

bool Bch::RemainderCoef(const State& s, int i) const {
    if (i < 0 || i >= m_r) {
        return false;
    }
    int word = 0;
    int bit = 0;
    if (m_order == Order::kMsbFirst) {
        MsbPos(i, m_r, m_nw, word, bit);
    } else {
        LsbPos(i, m_r, word, bit);
    }
    return (s.w[word] >> bit) & 1u;
}

void Bch::Pack(const State& s, Packing packing, uint8_t* out) const {
    const int nbytes = ParityBytes();
    uint8_t buf[8 * kWords] = {};
    if (packing == Packing::kHighFirstMsb && m_order == Order::kMsbFirst) {
        for (int i = 0; i < m_nw; ++i) {
            store_be64(buf + 8 * i, s.w[i]);
        }
    } else if (packing == Packing::kHighFirstLsb && m_order == Order::kLsbFirst) {
        for (int i = 0; i < m_nw; ++i) {
            store_le64(buf + 8 * i, s.w[i]);
        }
    } else {
        for (int i = 0; i < m_r; ++i) {
            int coef = 0;
            int pos = 0;
            switch (packing) {
                case Packing::kHighFirstMsb: coef = m_r - 1 - i; pos = 8 * (i / 8) + 7 - i % 8; break;
                case Packing::kHighFirstLsb: coef = m_r - 1 - i; pos = i; break;
                case Packing::kLowFirstLsb: coef = i; pos = i; break;
            }
            if (RemainderCoef(s, coef)) {
                buf[pos / 8] = static_cast<uint8_t>(buf[pos / 8] | (1u << (pos % 8)));
            }
        }
    }
    std::memcpy(out, buf, static_cast<size_t>(nbytes));
}

void Bch::Encode(const uint8_t* msg, size_t n, uint32_t adapt, Packing packing, uint8_t* out) const {
    State s;
    Begin(s);
    Feed(s, msg, n, adapt);
    Pack(s, packing, out);
}
