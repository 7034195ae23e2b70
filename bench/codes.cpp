// Throughput of the code engines over the message lengths the schemes use,
// beside zlib's crc32 and libfec's generic Reed-Solomon encoder.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

extern "C" {
#include <fec.h>
}

#include "bbm/codes/Bch.h"
#include "bbm/codes/Crc.h"
#include "bbm/codes/EccGen.h"
#include "bbm/codes/Rs.h"
#include "bbm/codes/Monahans_BCH.h"
#include "bbm/codes/Bch8Spare_code.h"
#include "bbm/schemes/partition/RsSector_code.h"
#include "bbm/schemes/partition/MixedStyleMap.h"

namespace {

// The fixed seed gives the same bytes on every call, so engines asked for the same length work on
// the same message.
std::vector<uint8_t> Data(size_t n) {
    std::mt19937 gen(12345);
    std::vector<uint8_t> d(n);
    for (auto& b : d) b = static_cast<uint8_t>(gen() >> 24);
    return d;
}

// Must be called after the timing loop, when iterations() is the final count. The rate counts
// message bytes only, not the parity produced.
void Report(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// ---- BCH ----

void BM_Bch(benchmark::State& state, int m, uint32_t poly, int t, bool x1, Bch::Order order, size_t len) {
    Bch bch;
    // Init runs once outside the loop, so the set-up is not in the measured time. A refused
    // parameter set ends the benchmark with an error instead of a meaningless figure.
    if (!bch.Init(m, poly, t, x1, order)) {
        state.SkipWithError("init");
        return;
    }
    const auto d = Data(len);
    // The parity of a BCH code has at most m * t bits; the largest case below needs 15 * 16 = 240
    // bits, which is 30 bytes.
    uint8_t out[32];
    const auto packing = order == Bch::Order::kMsbFirst ? Bch::Packing::kHighFirstMsb : Bch::Packing::kHighFirstLsb;
    for (auto _ : state) {
        bch.Encode(d.data(), d.size(), Bch::kPlain, packing, out);
        // Keeps the compiler from dropping work whose result is never read; the other loops need
        // it for the same reason.
        benchmark::DoNotOptimize(out);
    }
    Report(state, len);
}
BENCHMARK_CAPTURE(BM_Bch, m13_t8_201B_512_msb, 13, 0x201B, 8, false, Bch::Order::kMsbFirst, 512);
BENCHMARK_CAPTURE(BM_Bch, m13_t4_201B_520_msb, 13, 0x201B, 4, false, Bch::Order::kMsbFirst, 520);
// Differs from the case before it only in bit order and the packing that goes with it, so the pair
// shows what that choice costs.
BENCHMARK_CAPTURE(BM_Bch, m13_t4_201B_520_lsb, 13, 0x201B, 4, false, Bch::Order::kLsbFirst, 520);
BENCHMARK_CAPTURE(BM_Bch, m13_t4x1_201B_512_msb, 13, 0x201B, 4, true, Bch::Order::kMsbFirst, 512);
BENCHMARK_CAPTURE(BM_Bch, m13_t4_2E91_512_msb, 13, 0x2E91, 4, false, Bch::Order::kMsbFirst, 512);
BENCHMARK_CAPTURE(BM_Bch, m13_t4_25AF_528_lsb, 13, 0x25AF, 4, false, Bch::Order::kLsbFirst, 528);
BENCHMARK_CAPTURE(BM_Bch, m14_t4_5803_521_msb, 14, 0x5803, 4, false, Bch::Order::kMsbFirst, 521);
BENCHMARK_CAPTURE(BM_Bch, m15_t16_8003_2080_lsb, 15, 0x8003, 16, false, Bch::Order::kLsbFirst, 2080);

void BM_bch_compute_checks(benchmark::State& state) {
    codeparams cp{};
    decparams dp{};
    // The parameters are prepared once here, so the loop times the check computation alone.
    initialize_BCH(&cp, &dp);
    const auto d = Data(512);
    uint8_t out[13];
    for (auto _ : state) {
        bch_compute_checks(&cp, d.data(), out);
        benchmark::DoNotOptimize(out);
    }
    Report(state, 512);
}
BENCHMARK(BM_bch_compute_checks);

void BM_Ecc_13B_BCH(benchmark::State& state) {
    const auto d = Data(515);
    uint8_t out[13];
    for (auto _ : state) {
        Ecc_13B_BCH(d.data(), out, 515);
        benchmark::DoNotOptimize(out);
    }
    Report(state, 515);
}
BENCHMARK(BM_Ecc_13B_BCH);

void BM_CalBootRomEcc(benchmark::State& state) {
    const auto d = Data(2080);
    uint8_t out[30];
    for (auto _ : state) {
        CalBootRomEcc(d.data(), out);
        benchmark::DoNotOptimize(out);
    }
    Report(state, 2080);
}
BENCHMARK(BM_CalBootRomEcc);

// ---- Reed-Solomon ----

void BM_calc_ecc(benchmark::State& state) {
    const auto d = Data(528);
    uint8_t out[9];
    for (auto _ : state) {
        Rs9SectorParity(d.data(), out);
        benchmark::DoNotOptimize(out);
    }
    // Counts 519 message bytes although the buffer holds 528. BM_libfec_calc_ecc_code reports the
    // same number, so the two rates compare directly.
    Report(state, 519);
}
BENCHMARK(BM_calc_ecc);

void BM_libfec_calc_ecc_code(benchmark::State& state) {
    // A full code over 9-bit symbols has 511 of them; less 8 parity and 41 padding symbols, 462
    // remain. They hold 462 * 9 = 4158 bits, just enough for the 519 * 8 = 4152 bits of a message.
    void* rs = init_rs_int(9, 0x211, 1, 1, 8, 41);
    const auto d = Data(462 * 2);
    std::vector<unsigned> sym(462);
    // Joins two bytes and keeps nine bits, because libfec uses symbols as table indexes and a
    // value above 511 would be out of range. The symbols are not a packing of the message in
    // BM_calc_ecc, so only the speeds can be compared, not the parity.
    for (size_t i = 0; i < sym.size(); ++i) sym[i] = (d[2 * i] | (d[2 * i + 1] << 8)) & 0x1FF;
    std::vector<unsigned> parity(8);
    for (auto _ : state) {
        encode_rs_int(rs, sym.data(), parity.data());
        benchmark::DoNotOptimize(parity.data());
    }
    free_rs_int(rs);
    Report(state, 519);
}
BENCHMARK(BM_libfec_calc_ecc_code);

void BM_RsMixed512(benchmark::State& state) {
    Rs rs;
    rs.Init(10, 0x409, 1, 8);
    const auto d = Data(512);
    uint16_t parity[8];
    for (auto _ : state) {
        // A new state for each iteration keeps one message from running into the next; Begin and
        // Parity are therefore part of the measured time.
        Rs::State s;
        rs.Begin(s);
        for (uint8_t b : d) rs.Feed(s, b);
        rs.Parity(s, parity);
        benchmark::DoNotOptimize(parity);
    }
    Report(state, 512);
}
BENCHMARK(BM_RsMixed512);

void BM_libfec_mixed512(benchmark::State& state) {
    // 1023 - 8 - 503 leaves 512 data symbols of ten bits, one for each message byte.
    void* rs = init_rs_int(10, 0x409, 1, 1, 8, 503);
    const auto d = Data(512);
    // Widens each byte to the int-sized symbol libfec reads, ahead of the loop so that the
    // conversion is not timed.
    std::vector<unsigned> sym(d.begin(), d.end());
    std::vector<unsigned> parity(8);
    for (auto _ : state) {
        encode_rs_int(rs, sym.data(), parity.data());
        benchmark::DoNotOptimize(parity.data());
    }
    free_rs_int(rs);
    Report(state, 512);
}
BENCHMARK(BM_libfec_mixed512);

// The map unit's whole code as the map builder runs it: symbols and packing.
void BM_MixedStyleParity512(benchmark::State& state) {
    const auto d = Data(512);
    uint8_t parity[mixed_style::kParityBytes];
    for (auto _ : state) {
        mixed_style::RsParity(d.data(), parity);
        benchmark::DoNotOptimize(parity);
    }
    Report(state, 512);
}
BENCHMARK(BM_MixedStyleParity512);

// ---- CRC-32 ----

void BM_Crc32(benchmark::State& state) {
    const Crc crc(Crc::kCrc32);
    const auto d = Data(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(crc.Compute(d.data(), d.size()));
    }
    Report(state, d.size());
}

void BM_zlib_crc32(benchmark::State& state) {
    const auto d = Data(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // 0 is zlib's start value for a new checksum. The cast loses nothing at the sizes
        // registered below, at most 65536.
        benchmark::DoNotOptimize(crc32(0L, d.data(), static_cast<uInt>(d.size())));
    }
    Report(state, d.size());
}
// Each size of the engine right beside the same size of zlib, so the two
// sides of a figure run back to back.
BENCHMARK(BM_Crc32)->Arg(152);
BENCHMARK(BM_zlib_crc32)->Arg(152);
BENCHMARK(BM_Crc32)->Arg(2048);
BENCHMARK(BM_zlib_crc32)->Arg(2048);
BENCHMARK(BM_Crc32)->Arg(65536);
BENCHMARK(BM_zlib_crc32)->Arg(65536);

// ---- EccGen3 ----

void BM_EccGen3(benchmark::State& state) {
    const auto d = Data(512);
    uint8_t out[3];
    for (auto _ : state) {
        EccGen3To(d.data(), false, out);
        benchmark::DoNotOptimize(out);
    }
    Report(state, 512);
}
BENCHMARK(BM_EccGen3);

// The yardstick: one plain pass XOR-ing the 512 bytes together.
void BM_Xor512(benchmark::State& state) {
    const auto d = Data(512);
    for (auto _ : state) {
        uint8_t x = 0;
        for (uint8_t b : d) x = static_cast<uint8_t>(x ^ b);
        // Only the final value has to exist, so the compiler remains free to XOR many bytes at
        // once.
        benchmark::DoNotOptimize(x);
    }
    Report(state, 512);
}
BENCHMARK(BM_Xor512);

}  // namespace

BENCHMARK_MAIN();
