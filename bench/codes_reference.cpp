// The bit-serial BCH references the engines are measured against: the
// tests' own register of the definition, one message bit per step, over the
// same variants and message lengths as bench_codes' BM_Bch (same names, so
// bench/run pairs them).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "tests/bbm/codes/code_reference.h"

namespace {

std::vector<uint8_t> Data(size_t n) {
    std::mt19937 gen(12345);
    std::vector<uint8_t> d(n);
    for (auto& b : d) b = static_cast<uint8_t>(gen() >> 24);
    return d;
}

void BM_BchBitSerial(benchmark::State& state, int m, uint32_t poly, int t, bool x1, bool msb_first, size_t len) {
    const ref::Poly g = ref::BchGenerator(m, poly, t, x1);
    const auto d = Data(len);
    for (auto _ : state) {
        const auto bits = msb_first ? ref::BitsMsbFirst(d) : ref::BitsLsbFirst(d);
        const auto rem = ref::BitSerialRemainder(bits, g);
        benchmark::DoNotOptimize(rem.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(len));
}
BENCHMARK_CAPTURE(BM_BchBitSerial, m13_t8_201B_512_msb, 13, 0x201B, 8, false, true, 512);
BENCHMARK_CAPTURE(BM_BchBitSerial, m13_t4_201B_520_msb, 13, 0x201B, 4, false, true, 520);
BENCHMARK_CAPTURE(BM_BchBitSerial, m13_t4_201B_520_lsb, 13, 0x201B, 4, false, false, 520);
BENCHMARK_CAPTURE(BM_BchBitSerial, m13_t4x1_201B_512_msb, 13, 0x201B, 4, true, true, 512);
BENCHMARK_CAPTURE(BM_BchBitSerial, m13_t4_2E91_512_msb, 13, 0x2E91, 4, false, true, 512);
BENCHMARK_CAPTURE(BM_BchBitSerial, m13_t4_25AF_528_lsb, 13, 0x25AF, 4, false, false, 528);
BENCHMARK_CAPTURE(BM_BchBitSerial, m14_t4_5803_521_msb, 14, 0x5803, 4, false, true, 521);
BENCHMARK_CAPTURE(BM_BchBitSerial, m15_t16_8003_2080_lsb, 15, 0x8003, 16, false, false, 2080);

}  // namespace

BENCHMARK_MAIN();
