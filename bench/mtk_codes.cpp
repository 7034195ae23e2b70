// The MediaTek sector codes over one 512-byte sector beside a plain XOR pass
// over the same bytes, in one run: GetECCVal and the two 256-byte half codes
// are to stay within 4x the XOR pass.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bbm/schemes/mtk_icera/MtkCodes.h"

namespace {

std::vector<uint8_t> Sector() {
    std::mt19937 gen(2024);
    std::vector<uint8_t> d(512);
    for (auto& b : d) b = static_cast<uint8_t>(gen() >> 24);
    return d;
}

void BM_Mtk_XorPass512(benchmark::State& state) {
    const std::vector<uint8_t> d = Sector();
    for (auto _ : state) {
        uint8_t x = 0;
        for (uint8_t b : d) x ^= b;
        benchmark::DoNotOptimize(x);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 512);
}
BENCHMARK(BM_Mtk_XorPass512);

void BM_Mtk_GetECCVal(benchmark::State& state) {
    const std::vector<uint8_t> d = Sector();
    uint8_t out[4];
    for (auto _ : state) {
        bbm::mtk::GetECCVal(d.data(), out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 512);
}
BENCHMARK(BM_Mtk_GetECCVal);

void BM_Mtk_Ecc2Halves(benchmark::State& state) {
    const std::vector<uint8_t> d = Sector();
    uint8_t out[6];
    for (auto _ : state) {
        bbm::mtk::make_ecc_256_ECC2(out, d.data());
        bbm::mtk::make_ecc_256_ECC2(out + 3, d.data() + 256);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 512);
}
BENCHMARK(BM_Mtk_Ecc2Halves);

}  // namespace

BENCHMARK_MAIN();
