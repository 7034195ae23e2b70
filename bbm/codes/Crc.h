// CRC by the usual parameters (width, polynomial, initial value, input and
// output reflection, final XOR), table-driven; the reflected 32-bit form
// takes sixteen bytes a step. Tables are built once by Init.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class Crc {
public:
    struct Params {
        int width;         // 8..32
        uint32_t poly;     // normal (unreflected) form, without the x^width term
        uint32_t init;     // initial register, unreflected
        bool refin;
        bool refout;
        uint32_t xorout;
    };

    // The parameter sets the schemes use.
    static constexpr Params kCrc32 = {32, 0x04C11DB7u, 0xFFFFFFFFu, true, true, 0xFFFFFFFFu};      // zlib
    static constexpr Params kCrc32NoFinal = {32, 0x04C11DB7u, 0xFFFFFFFFu, true, true, 0};         // UBI headers
    static constexpr Params kCrc32Bzip2 = {32, 0x04C11DB7u, 0xFFFFFFFFu, false, false, 0xFFFFFFFFu};
    static constexpr Params kCrc32Hcc = {32, 0x00011021u, 0x80000000u, true, true, 0};
    static constexpr Params kCrc16Btss = {16, 0x8005u, 0x4F4Eu, false, false, 0};
    static constexpr Params kCrc16Mcrf4xx = {16, 0x1021u, 0xFFFFu, true, true, 0};

    Crc() = default;
    explicit Crc(const Params& p) { Init(p); }
    // False for a width outside 8..32.
    bool Init(const Params& p);
    bool Ready() const { return m_width != 0; }

    // Register form: Begin, any number of Update calls, Finish.
    uint32_t Begin() const { return m_start; }
    uint32_t Update(uint32_t reg, const uint8_t* p, size_t n) const;
    uint32_t Finish(uint32_t reg) const;

    uint32_t Compute(const uint8_t* p, size_t n) const { return Finish(Update(Begin(), p, n)); }

private:
    int m_width = 0;
    bool m_refin = false;
    bool m_refout = false;
    uint32_t m_xorout = 0;
    uint32_t m_start = 0;
    // Reflected: table[k][v] = byte v followed by k zero bytes, for the
    // sixteen-byte step; otherwise only table[0], with the register aligned
    // to the top of 32 bits.
    static constexpr int kSlices = 16;
    std::array<std::array<uint32_t, 256>, kSlices> m_table{};
};
