/*
 * Builds the logarithm tables and generator polynomial of a binary BCH code and delivers its
 * parity bytes in the target's order. The constructor inverts the power table, multiplies one
 * factor per root in exponent form, then rewrites the product as plain 0/1 coefficients.
 * CalBootRomEcc takes its parity from the engine member, not from generatorPoly, and
 * BootRomParityStore lays that result out in the buffer.
 */
#include "bbm/codes/Monahans_BCH.h"

#include "platform/ose/ose.h"

namespace {

constexpr std::array<int32_t, 32768> MakeExp() {
    std::array<int32_t, 32768> t{};
    int32_t v = 1;
    for (int i = 0; i < 32767; ++i) {
        t[i] = v;
        v <<= 1;
        // Bit 15 stands for x^15, which reduces to x + 1: entry 14 is 0x4000, doubling gives
        // 0x8000, and the XOR leaves 3 as entry 15.
        if (v & 0x8000) {
            v ^= 0x8003;
        }
    }
    t[32767] = 0;
    return t;
}

constexpr std::array<int32_t, 240> MakeRoots() {
    std::array<int32_t, 240> r{};
    int n = 0;
    for (int32_t s = 1; s <= 31; s += 2) {
        int32_t v = s;
        for (int j = 0; j < 15; ++j) {
            // insertion in ascending order
            int k = n;
            while (k > 0 && r[k - 1] > v) {
                r[k] = r[k - 1];
                --k;
            }
            r[k] = v;
            ++n;
            // Doubling an exponent squares the root, so whole cosets go in and the product has
            // only 0/1 coefficients; from s = 1 the run is 1, 2, 4 .. 16384, and one more step
            // would return to 1.
            v = (v * 2) % 32767;
        }
    }
    return r;
}

constexpr int kMessageBytes = 2080;
constexpr int kParityBytes = 30;

}  // namespace

const std::array<int32_t, 32768> BCH::exp2IntConversionTable = MakeExp();
const std::array<int32_t, 240> BCH::root = MakeRoots();

BCH::BCH() {
    // This must come before the first polyMult, whose add reads the inverse table.
    for (int32_t i = 0; i <= 32767; ++i) {
        int2ExpConversionTable[exp2IntConversionTable[i]] = i;
    }
    int32_t scratch[241];
    for (int i = 0; i < 241; ++i) {
        generatorPoly[i] = kZero;
        scratch[i] = kZero;
    }
    generatorPoly[0] = 0;
    for (int k = 0; k < 240; ++k) {
        const int32_t factor[2] = {root[k], 0};
        // The product goes to scratch because polyMult clears its output before it reads its
        // inputs.
        polyMult(factor, 1, generatorPoly, k, scratch);
        for (int i = 0; i <= k + 1; ++i) {
            generatorPoly[i] = scratch[i];
        }
    }
    for (int i = 0; i < 241; ++i) {
        if (generatorPoly[i] == 0) {
            generatorPoly[i] = 1;
        } else if (generatorPoly[i] == kZero) {
            generatorPoly[i] = 0;
        } else {
            dbgwrite("BCH constructor error!\n");
        }
    }
    m_engine.Init(15, 0x8003, 16, false, Bch::Order::kLsbFirst);
}

int32_t BCH::multiply(int32_t a, int32_t b) const {
    if (a == kZero || b == kZero) {
        return kZero;
    }
    return (a + b) % 32767;
}

int32_t BCH::add(int32_t a, int32_t b) const {
    // Sums need the integer form, where addition is XOR; equal operands give 0, which maps back to
    // kZero.
    return int2ExpConversionTable[exp2IntConversionTable[a & 0x7FFF] ^ exp2IntConversionTable[b & 0x7FFF]];
}

void BCH::polyMult(const int32_t* p1, int32_t deg1, const int32_t* p2, int32_t deg2, int32_t* out) const {
    for (int32_t i = 0; i <= deg1 + deg2; ++i) {
        out[i] = kZero;
    }
    for (int32_t i = 0; i <= deg1; ++i) {
        for (int32_t j = 0; j <= deg2; ++j) {
            out[i + j] = add(out[i + j], multiply(p1[i], p2[j]));
        }
    }
}

void BCH::findRemainderGF2(const int32_t* msg, int32_t msgDeg, const int32_t* gen, int32_t genDeg,
                           int32_t* rem) const {
    const int32_t n = msgDeg;
    const int32_t r = genDeg;
    for (int32_t i = 0; i < r; ++i) {
        rem[i] = 0;
    }
    if (n < r) {
        for (int32_t i = 0; i <= n; ++i) {
            rem[i] = msg[i];
        }
        return;
    }
    for (int32_t i = 0; i < r; ++i) {
        rem[i] = msg[n - r + 1 + i];
    }
    // Each step shifts the register up one power, takes in msg[j] and subtracts gen when a 1 falls
    // out: x^3 by x^2 + x + 1 runs x, x + 1, 1. gen[0] and gen[genDeg] are taken as 1 without
    // being read.
    for (int32_t j = n - r; j >= 0; --j) {
        const int32_t b = rem[r - 1];
        for (int32_t i = r - 1; i >= 1; --i) {
            rem[i] = gen[i] == 1 ? rem[i - 1] ^ b : rem[i - 1];
        }
        rem[0] = msg[j] ^ b;
    }
}

const BCH& BootRomBch() {
    static const BCH instance;
    return instance;
}

void CalBootRomEcc(const uint8_t* in, uint8_t* out) {
    // The reflected engine emits x^239 at bit 0 of its first byte; out runs
    // from x^0 upwards with the low degree in bit 7, so it is the engine's
    // bytes in reverse order.
    uint8_t stream[kParityBytes];
    BootRomBch().Engine().Encode(in, kMessageBytes, Bch::kPlain, Bch::Packing::kHighFirstLsb, stream);
    for (int j = 0; j < kParityBytes; ++j) {
        out[j] = stream[kParityBytes - 1 - j];
    }
}

void BootRomParityStore(const uint8_t* out, uint8_t* dst, bool buffer16) {
    for (int i = 0; i < kParityBytes; ++i) {
        // i ^ 1 swaps the bytes of each 16-bit word and stays within 0..29 because the count is
        // even.
        const int target = buffer16 ? (i ^ 1) : i;
        dst[target] = out[kParityBytes - 1 - i];
    }
}
