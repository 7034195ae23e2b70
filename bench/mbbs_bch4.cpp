// The MBBS table page's BCH-4 parity over one 512-byte sector beside a
// bit-serial division of the same code, in one run so their ratio is read
// off directly (the target: at least 16 times the serial one).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "bbm/schemes/partition/Bch4m13_code.h"

namespace {

std::vector<uint8_t> Sector() {
    std::mt19937 gen(249);
    std::vector<uint8_t> d(512);
    for (auto& b : d) b = static_cast<uint8_t>(gen() >> 24);
    return d;
}

uint64_t SerialRemainder(const std::vector<uint8_t>& msg) {
    const uint64_t g = 0x1381A10BDA2D8Full & ((1ull << 52) - 1);
    uint64_t reg = 0;
    for (uint8_t byte : msg) {
        for (int k = 7; k >= 0; --k) {
            const uint64_t fb = ((reg >> 51) ^ (byte >> k)) & 1u;
            reg = (reg << 1) & ((1ull << 52) - 1);
            if (fb) reg ^= g;
        }
    }
    return reg;
}

void BM_BCH_4bits_m13(benchmark::State& state) {
    const auto d = Sector();
    uint8_t parity[8];
    for (auto _ : state) {
        BCH_4bits_m13(d.data(), parity, 512, 8);
        benchmark::DoNotOptimize(parity);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 512);
}
BENCHMARK(BM_BCH_4bits_m13);

void BM_BitSerialReference(benchmark::State& state) {
    const auto d = Sector();
    for (auto _ : state) benchmark::DoNotOptimize(SerialRemainder(d));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 512);
}
BENCHMARK(BM_BitSerialReference);

// Both in one run: the speed-up of the parity over the serial division.
void BM_SpeedUpOverSerial(benchmark::State& state) {
    const auto d = Sector();
    uint8_t parity[8];
    using Clock = std::chrono::steady_clock;
    double fast = 0;
    double serial = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < 64; ++i) {
            BCH_4bits_m13(d.data(), parity, 512, 8);
            benchmark::DoNotOptimize(parity);
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < 4; ++i) benchmark::DoNotOptimize(SerialRemainder(d));
        const auto t2 = Clock::now();
        fast += std::chrono::duration<double>(t1 - t0).count() / 64;
        serial += std::chrono::duration<double>(t2 - t1).count() / 4;
    }
    state.counters["speedup_ratio"] = fast > 0 ? serial / fast : 0;
    state.counters["speedup_target_min"] = 16;
}
BENCHMARK(BM_SpeedUpOverSerial);

}  // namespace

BENCHMARK_MAIN();
