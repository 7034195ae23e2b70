// The boot-ROM BCH code: a 16-bit-correcting BCH code over GF(2^15)
// (x^15 + x + 1), 30 parity bytes per 2080-byte message (main area and the
// first 32 spare bytes of a 2112-byte page).
#pragma once

#include <array>
#include <cstdint>

#include "bbm/codes/Bch.h"

class BCH {
public:
    // Exponent form: e < 32767 stands for alpha^e, kZero for the zero element.
    static constexpr int32_t kZero = 0x7FFF;

    // Entry i = alpha^i as a 15-bit integer; entry 32767 = 0.
    static const std::array<int32_t, 32768> exp2IntConversionTable;
    // The 240 exponents of the cyclotomic cosets of 1, 3, ..., 31, ascending.
    static const std::array<int32_t, 240> root;

    BCH();

    int32_t multiply(int32_t a, int32_t b) const;
    int32_t add(int32_t a, int32_t b) const;
    void polyMult(const int32_t* p1, int32_t deg1, const int32_t* p2, int32_t deg2, int32_t* out) const;
    // Remainder of msg (msgDeg + 1 coefficients 0/1) by gen over GF(2), one
    // coefficient per step; rem gets genDeg coefficients.
    void findRemainderGF2(const int32_t* msg, int32_t msgDeg, const int32_t* gen, int32_t genDeg,
                          int32_t* rem) const;

    // The byte-wise encoder of the same generator, message bytes least
    // significant bit first.
    const Bch& Engine() const { return m_engine; }

    // Inverse of exp2IntConversionTable; entry 0 = kZero.
    int32_t int2ExpConversionTable[32768];
    // g(x) over GF(2), entry i = coefficient of x^i.
    int32_t generatorPoly[241];

private:
    Bch m_engine;
};

// The instance CalBootRomEcc uses, built on the first call of either.
const BCH& BootRomBch();

// in[0..2079] -> out[0..29]: in[j] bit k is the coefficient of
// x^(16879 - 8j - k); out[j] bit 7 = x^(8j), bit 0 = x^(8j + 7).
void CalBootRomEcc(const uint8_t* in, uint8_t* out);

// Stores the 30 bytes reversed, as the target reads them after the message:
// dst[i] = out[29 - i]; for a buffer of 16-bit words held high byte first,
// dst[2k] = out[28 - 2k], dst[2k + 1] = out[29 - 2k].
void BootRomParityStore(const uint8_t* out, uint8_t* dst, bool buffer16);
