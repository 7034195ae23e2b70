#include "bbm/schemes/partition/RsSector_code.h"

#include "bbm/codes/Rs.h"

namespace {

struct Rs9Code {
    Rs rs;
    Rs9Code() { rs.Init(9, 0x211, 1, 8); }
};

const Rs& Code() {
    static const Rs9Code code;
    return code.rs;
}

constexpr int kMessageBytes = 519;

// 2n symbols of 9 bits, each least significant bit first, into bytes least
// significant bit first, each byte complemented.
void PackSymbols(int n, const uint32_t* symbols, uint8_t* out) {
    uint32_t acc = 0;
    int bits = 0;
    int o = 0;
    for (int i = 0; i < 2 * n; ++i) {
        acc |= (symbols[i] & 0x1FFu) << bits;
        bits += 9;
        while (bits >= 8) {
            out[o++] = static_cast<uint8_t>(~acc);
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0) {
        out[o] = static_cast<uint8_t>(~acc);
    }
}

}  // namespace

void Rs9SectorSymbols(const uint8_t* sector, uint16_t r[8]) {
    const Rs& rs = Code();
    Rs::State s;
    rs.Begin(s);
    // The complemented bytes as one bit stream, least significant bit first,
    // cut into 9-bit symbols; the last takes the 3 bits left.
    uint32_t acc = 0;
    int bits = 0;
    for (int j = 0; j < kMessageBytes; ++j) {
        acc |= uint32_t{static_cast<uint8_t>(~sector[j])} << bits;
        bits += 8;
        if (bits >= 9) {
            rs.Feed(s, acc & 0x1FFu);
            acc >>= 9;
            bits -= 9;
        }
    }
    rs.Feed(s, acc);
    rs.Parity(s, r);
}

void Rs9SectorParity(const uint8_t* sector, uint8_t out[9]) {
    uint16_t r[8];
    Rs9SectorSymbols(sector, r);
    uint32_t sym[8];
    for (int i = 0; i < 8; ++i) {
        sym[i] = r[i];
    }
    PackSymbols(4, sym, out);
}

int calc_ecc(const uint8_t* sector, uint8_t* spare) {
    Rs9SectorParity(sector, spare + 7);
    return 0;
}

void calc_spare(char flag, int n, const uint32_t* symbols, uint8_t* out) {
    if (flag == 0) {
        calc_spare(n, symbols, out);
    }
}

void calc_spare(int n, const uint32_t* symbols, uint8_t* out) {
    PackSymbols(n, symbols, out + 519);
}

void ComputeNFC_ECC(const uint8_t* page, uint8_t* parity, int offset) {
    Rs9SectorParity(page + offset, parity);
}
