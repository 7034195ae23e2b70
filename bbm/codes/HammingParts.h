// The one pass every Hamming-type spare code shares: line parities over the
// unit index and column parities over the XOR of all bytes. Each code is this
// pass plus its own packing.
#pragma once

#include <cstdint>

struct HammingParts {
    // Bit k = XOR of the parities of the bytes whose index has bit k set.
    uint32_t lines = 0;
    // XOR of all bytes.
    uint8_t col = 0;
    // Parity of every bit of the input.
    bool parity = false;

    HammingParts() = default;
    HammingParts(const uint8_t* data, uint32_t n);

    uint32_t x(int k) const { return (lines >> k) & 1u; }
    // The bytes with index bit k clear: all bytes minus those with it set.
    uint32_t y(int k) const { return x(k) ^ (parity ? 1u : 0u); }
    // CP0..CP5 over the masks 0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0.
    uint32_t cp(int i) const;
    // CP0..CP5 as bits 0..5.
    uint8_t cpBits() const;
    // [x(k+3) y(k+3) x(k+2) y(k+2) x(k+1) y(k+1) x(k) y(k)], most significant first.
    uint8_t pairByte(int k) const;
    // x_k (or y_k) for k < index_bits as bits 0..index_bits-1.
    uint32_t xWord(int index_bits) const { return lines & ((1u << index_bits) - 1u); }
    uint32_t yWord(int index_bits) const {
        return (lines ^ (parity ? ~0u : 0u)) & ((1u << index_bits) - 1u);
    }
};

inline uint32_t Parity8(uint8_t v) {
    v = static_cast<uint8_t>(v ^ (v >> 4));
    v = static_cast<uint8_t>(v ^ (v >> 2));
    v = static_cast<uint8_t>(v ^ (v >> 1));
    return v & 1u;
}
