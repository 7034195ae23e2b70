// Systematic binary BCH encoder over GF(2^m): parity = m(x) * x^r mod g(x),
// g the product of the distinct minimal polynomials of alpha, alpha^3, ...,
// alpha^(2t-1), optionally times (x + 1). Byte-wise remainder table, built
// once by Init (four bytes a step); encoding allocates nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class Bch {
public:
    // Which bit of a message byte is the higher power of x.
    enum class Order : uint8_t { kMsbFirst, kLsbFirst };
    // How the r parity coefficients become bytes.
    enum class Packing : uint8_t {
        kHighFirstMsb,  // x^(r-1) at byte 0 bit 7, then downwards
        kHighFirstLsb,  // x^(r-1) at byte 0 bit 0, then downwards
        kLowFirstLsb,   // byte j bit k = x^(8j+k)
    };
    // Message adaptors, combined with |.
    enum Adapt : uint32_t {
        kPlain = 0,
        kSwapPairs = 1,   // bytes 2i and 2i+1 fed in exchanged order
        kComplement = 2,  // every message bit inverted
    };

    static constexpr int kWords = 4;
    static constexpr int kMaxParityBits = 64 * kWords - 1;

    struct State {
        uint64_t w[kWords];
    };

    Bch() = default;
    // False (and not ready) when the parameters give no code: m outside
    // 2..15, a field polynomial that is not primitive of degree m, or a
    // generator beyond kMaxParityBits or below 8 bits.
    bool Init(int m, uint32_t field_poly, int t, bool times_x_plus_1, Order order);

    bool Ready() const { return m_r != 0; }
    int ParityBits() const { return m_r; }
    int ParityBytes() const { return (m_r + 7) / 8; }
    Order InputOrder() const { return m_order; }
    // Coefficient of x^i of g, i = 0..r.
    bool GeneratorCoef(int i) const;

    void Begin(State& s) const;
    void Feed(State& s, const uint8_t* p, size_t n, uint32_t adapt = kPlain) const;
    // Coefficient of x^i of the remainder so far, i = 0..r-1.
    bool RemainderCoef(const State& s, int i) const;
    // Writes ParityBytes() bytes; bits past the r coefficients are 0.
    void Pack(const State& s, Packing packing, uint8_t* out) const;

    void Encode(const uint8_t* msg, size_t n, uint32_t adapt, Packing packing, uint8_t* out) const;

private:
    int m_r = 0;
    int m_nw = 0;
    Order m_order = Order::kMsbFirst;
    std::array<uint64_t, kWords> m_gen{};  // bit i = coefficient of x^i
    // Slice k, row v: the register after feeding byte v and then k zero
    // bytes into a zero register, in the register's own alignment
    // (MSB-first: x^(r-1) at the top bit of word 0; LSB-first: x^(r-1) at
    // bit 0 of word 0). Four slices take four message bytes a step.
    static constexpr int kSlices = 4;
    std::array<uint64_t, kSlices * 256 * kWords> m_table{};
};
