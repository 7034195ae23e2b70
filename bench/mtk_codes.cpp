// The MediaTek sector codes over one 512-byte sector beside a plain XOR pass
// over the same bytes, in one run: GetECCVal and the two 256-byte half codes
// are to stay within 4x the XOR pass.
#include <benchmark/benchmark.h>

#include <chrono>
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

// All in one run: the time of GetECCVal and of the two half codes of a
// sector, each over that of the XOR pass, against the target of 4.
void BM_Mtk_CodesVsXor(benchmark::State& state) {
    const std::vector<uint8_t> d = Sector();
    using Clock = std::chrono::steady_clock;
    Clock::duration xor_time{}, ecc_time{}, ecc2_time{};
    constexpr int kReps = 256;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int r = 0; r < kReps; ++r) {
            uint8_t x = 0;
            for (uint8_t b : d) x ^= b;
            benchmark::DoNotOptimize(x);
        }
        const auto t1 = Clock::now();
        for (int r = 0; r < kReps; ++r) {
            uint8_t out[4];
            bbm::mtk::GetECCVal(d.data(), out);
            benchmark::DoNotOptimize(out);
        }
        const auto t2 = Clock::now();
        for (int r = 0; r < kReps; ++r) {
            uint8_t out[6];
            bbm::mtk::make_ecc_256_ECC2(out, d.data());
            bbm::mtk::make_ecc_256_ECC2(out + 3, d.data() + 256);
            benchmark::DoNotOptimize(out);
        }
        const auto t3 = Clock::now();
        xor_time += t1 - t0;
        ecc_time += t2 - t1;
        ecc2_time += t3 - t2;
    }
    const double x = std::chrono::duration<double>(xor_time).count();
    auto ratio = [x](Clock::duration t) { return x > 0 ? std::chrono::duration<double>(t).count() / x : 0.0; };
    state.counters["GetECCVal_ratio"] = ratio(ecc_time);
    state.counters["GetECCVal_target_max"] = 4;
    state.counters["ecc2_halves_ratio"] = ratio(ecc2_time);
    state.counters["ecc2_halves_target_max"] = 4;
}
BENCHMARK(BM_Mtk_CodesVsXor);

}  // namespace

BENCHMARK_MAIN();
