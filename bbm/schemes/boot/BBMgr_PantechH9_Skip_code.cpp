#include "bbm/schemes/boot/BBMgr_PantechH9_Skip_code.h"

#include "bbm/codes/Rs.h"

namespace {

constexpr uint32_t kMessageBytes = 520;
constexpr int kRoots = 6;

Rs& Code() {
    static Rs rs;
    return rs;
}

uint8_t BitReverse(uint8_t v) {
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i) r = static_cast<uint8_t>(r | (((v >> i) & 1u) << (7 - i)));
    return r;
}

}  // namespace

void init_gf_table() {
    static const bool ready = Code().Init(10, 0x409, 0, kRoots);
    (void)ready;
}

void ecc_gen_ecc(const uint8_t* in, uint8_t* out) {
    init_gf_table();
    const Rs& rs = Code();
    Rs::State st;
    rs.Begin(st);
    for (uint32_t g = 0; g < kMessageBytes; g += 4) {
        // The whole group is read before it is written, so out may be in.
        const uint8_t group[4] = {in[g + 3], in[g + 2], in[g + 1], in[g]};
        for (uint32_t k = 0; k < 4; ++k) {
            out[g + k] = group[k];
            // The byte's bits reversed into the symbol's top eight bits.
            rs.Feed(st, uint32_t{BitReverse(group[k])} << 2);
        }
    }
    uint16_t r[kRoots];
    rs.Parity(st, r);
    // A 64-bit stream: four zero bits, then each register least significant bit first.
    uint64_t stream = 0;
    int pos = 4;
    for (int i = 0; i < kRoots; ++i) {
        for (int b = 0; b < 10; ++b, ++pos) {
            if ((r[i] >> b) & 1u) stream |= uint64_t{1} << (63 - pos);
        }
    }
    for (int i = 0; i < 8; ++i) out[kMessageBytes + i] = static_cast<uint8_t>(stream >> (56 - 8 * i));
}

void shm_gen_ecc520(const uint8_t* in, uint8_t* out) {
    init_gf_table();
    ecc_gen_ecc(in, out);
}
