#include "bbm/schemes/boot/BBMgr_Skip_MX51_code.h"

#include "bbm/codes/Bch.h"

namespace {

// The encoders' tables live outside every scheme object and are built once.
const Bch& Encoder(int t) {
    static Bch t8;
    static Bch t4;
    static const bool ready = t8.Init(13, 0x201B, 8, false, Bch::Order::kMsbFirst) &&
                              t4.Init(13, 0x201B, 4, false, Bch::Order::kMsbFirst);
    (void)ready;
    return t == 8 ? t8 : t4;
}

void WordCode(const Bch& bch, const uint8_t* data, uint32_t len, uint8_t* code, uint32_t code_bytes) {
    uint8_t rem[(Bch::kMaxParityBits + 7) / 8];
    bch.Encode(data, len, Bch::kSwapPairs | Bch::kComplement, Bch::Packing::kHighFirstMsb, rem);
    // The remainder's bits complemented, highest first, then ones.
    const int r = bch.ParityBits();
    for (uint32_t i = 0; i < code_bytes; ++i) code[i] = 0xFF;
    for (int i = 0; i < r; ++i) {
        if ((rem[i / 8] >> (7 - i % 8)) & 1) code[i / 8] = static_cast<uint8_t>(code[i / 8] & ~(0x80u >> (i % 8)));
    }
    // Each 16-bit word low byte first.
    for (uint32_t i = 0; i + 1 < code_bytes; i += 2) {
        const uint8_t hi = code[i];
        code[i] = code[i + 1];
        code[i + 1] = hi;
    }
}

}  // namespace

void ECC_Skip_MX51_14BYTE(const uint8_t* data, uint8_t* code) { WordCode(Encoder(8), data, 524, code, 14); }

void ECC_Skip_iMX51_8BYTE(const uint8_t* data, uint8_t* code) { WordCode(Encoder(4), data, 520, code, 8); }
