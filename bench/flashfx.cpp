// The FlashFX sector code over 512 bytes beside a plain XOR pass over the
// same bytes, both in this one executable so one run measures the pair.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bbm/schemes/flashfx_monahans/FlashFxMapPage.h"

namespace {

std::vector<uint8_t> Data(size_t n) {
    std::mt19937 gen(777);
    std::vector<uint8_t> d(n);
    for (auto& b : d) b = static_cast<uint8_t>(gen() >> 24);
    return d;
}

void BM_DclEccGenerate(benchmark::State& state) {
    const auto d = Data(512);
    for (auto _ : state) {
        uint32_t r = bbm::DclEccGenerate(d.data(), 512);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 512);
}
BENCHMARK(BM_DclEccGenerate);

void BM_XorPass512(benchmark::State& state) {
    const auto d = Data(512);
    for (auto _ : state) {
        uint8_t x = 0;
        for (uint8_t b : d) x = static_cast<uint8_t>(x ^ b);
        benchmark::DoNotOptimize(x);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 512);
}
BENCHMARK(BM_XorPass512);

}  // namespace

BENCHMARK_MAIN();
