#include "bbm/schemes/partition/Bch4m13_code.h"

#include <cstring>

namespace bch4m13 {

const Bch& Engine() {
    static Bch bch;
    static const bool ready = bch.Init(13, 0x2E91, 4, false, Bch::Order::kMsbFirst);
    (void)ready;
    return bch;
}

}  // namespace bch4m13

void BCH_4bits_m13(const unsigned char* data, unsigned char* parity, int length, int parity_length) {
    if (parity == nullptr || parity_length <= 0) return;
    std::memset(parity, 0, static_cast<size_t>(parity_length));
    const Bch& bch = bch4m13::Engine();
    uint8_t out[bch4m13::kParityBytes] = {};
    const size_t n = length > 0 && data != nullptr ? static_cast<size_t>(length) & ~size_t{1} : 0;
    bch.Encode(data, n, Bch::kPlain, Bch::Packing::kHighFirstMsb, out);
    const int k = parity_length < bch4m13::kParityBytes ? parity_length : bch4m13::kParityBytes;
    std::memcpy(parity, out, static_cast<size_t>(k));
}
