/*
 * Divides a message by a fixed generator through one shared encoder; SectorParity chains two Feed
 * calls on one State, so the constant tail needs no joined buffer.
 */
#include "bbm/codes/Bch4m14_code.h"

namespace bch4m14 {

const Bch& Engine() {
    static Bch bch;
    // The static initializer runs Init once, on the first call.
    static const bool ready = bch.Init(14, 0x5803, 4, false, Bch::Order::kMsbFirst);
    (void)ready;
    return bch;
}

void Parity(const uint8_t* msg, size_t n, uint8_t out[kParityBytes]) {
    Engine().Encode(msg, n, Bch::kPlain, Bch::Packing::kHighFirstMsb, out);
}

void SectorParity(const uint8_t* sector, uint8_t out[kParityBytes]) {
    static const uint8_t kFill[kFillBytes] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const Bch& bch = Engine();
    Bch::State st;
    bch.Begin(st);
    bch.Feed(st, sector, kSectorBytes);
    bch.Feed(st, kFill, kFillBytes);
    bch.Pack(st, Bch::Packing::kHighFirstMsb, out);
}

}  // namespace bch4m14
