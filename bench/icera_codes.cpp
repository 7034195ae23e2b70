// The ICERA chunk codes beside their yardsticks, in one run so the ratios
// are read off directly: the 4-bit parity of a whole 2112-byte page against
// a bit-serial division of the same chunks (target: at least 16 times), and
// the 16-bit code over 528 bytes against a plain XOR pass (target: within 4
// times).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "bbm/schemes/mtk_icera/icera_codes.h"

namespace {

using bbm::icera::ChunkCode;
using bbm::icera::IceraChunkCoder;
using Clock = std::chrono::steady_clock;

std::vector<uint8_t> Random(size_t n) {
    std::mt19937 gen(240);
    std::vector<uint8_t> d(n);
    for (auto& b : d) b = static_cast<uint8_t>(gen() >> 24);
    return d;
}

// Message bits LSB first; the page's chunks chained as the coder does.
void SerialPage(std::vector<uint8_t>& page) {
    const uint64_t mask = (1ull << 52) - 1;
    // The mask drops the x^52 term of the generator; shifting the top bit out of r stands for it.
    const uint64_t g = 0x1000061B19E2E9ull & mask;
    for (uint32_t j = 0; j < 4; ++j) {
        // The fields start at 2056, 2072, 2088 and 2104. The last chunk covers bytes 1584..2103
        // and so takes in the first three fields, which is why the chunks must run in ascending
        // order.
        uint8_t* field = page.data() + 2048 + 8 + 16 * j;
        uint64_t r = 0;
        // The last chunk stops at 520 bytes, just before its own field at 1584 + 520 = 2104.
        for (uint32_t i = 0; i < (j == 3 ? 520u : 528u); ++i) {
            const uint8_t byte = page[528 * j + i];
            for (int b = 0; b < 8; ++b) {
                // The message bit joins at the top of the register, so the remainder is complete
                // after the last bit without feeding 52 zero bits.
                const uint64_t fb = ((byte >> b) ^ (r >> 51)) & 1u;
                r = (r << 1) & mask;
                if (fb) r ^= g;
            }
        }
        // The bits are only ORed in below, so the old contents must go first.
        for (int k = 0; k < 8; ++k) field[k] = 0;
        for (int k = 0; k < 52; ++k) {
            // The highest coefficient comes first, into the lowest bit of each byte: k = 0 puts
            // r's bit 51 into bit 0 of field[0], and k = 51 puts r's bit 0 into bit 3 of field[6].
            // The remaining twelve bits stay zero.
            if ((r >> (51 - k)) & 1u) field[k / 8] = static_cast<uint8_t>(field[k / 8] | (1u << (k % 8)));
        }
    }
}

uint8_t XorPass(const std::vector<uint8_t>& d) {
    uint8_t x = 0;
    for (uint8_t b : d) x = static_cast<uint8_t>(x ^ b);
    return x;
}

void BM_Bch4Page(benchmark::State& state) {
    auto page = Random(2112);
    const IceraChunkCoder coder{ChunkCode::Bch4};
    for (auto _ : state) {
        coder.Code(page.data(), 2048, 2112);
        benchmark::DoNotOptimize(page.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2112);
}
BENCHMARK(BM_Bch4Page);

void BM_Bch4PageSpeedUpOverSerial(benchmark::State& state) {
    auto page = Random(2112);
    const IceraChunkCoder coder{ChunkCode::Bch4};
    double fast = 0;
    double serial = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // One page is short beside the cost of reading the clock, so a batch is timed. The slower
        // serial code gets by with 4 rounds.
        for (int i = 0; i < 64; ++i) {
            coder.Code(page.data(), 2048, 2112);
            benchmark::DoNotOptimize(page.data());
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < 4; ++i) {
            SerialPage(page);
            benchmark::DoNotOptimize(page.data());
        }
        const auto t2 = Clock::now();
        // Dividing by the rounds gives time per page: 64 us for 64 fast pages and 80 us for 4
        // serial ones give a ratio of 20.
        fast += std::chrono::duration<double>(t1 - t0).count() / 64;
        serial += std::chrono::duration<double>(t2 - t1).count() / 4;
    }
    state.counters["speedup_ratio"] = fast > 0 ? serial / fast : 0;
    // The target is only reported next to the ratio; missing it does not fail the run.
    state.counters["speedup_target_min"] = 16;
}
BENCHMARK(BM_Bch4PageSpeedUpOverSerial);

void BM_Ecc16OverXorPass(benchmark::State& state) {
    const auto d = Random(528);
    double ecc = 0;
    double plain = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // Both batches have 256 rounds over the same 528 bytes, so the sums can be divided without
        // scaling.
        for (int i = 0; i < 256; ++i) benchmark::DoNotOptimize(bbm::icera::mphalnand_ECCCalculate(d.data(), 528));
        const auto t1 = Clock::now();
        for (int i = 0; i < 256; ++i) benchmark::DoNotOptimize(XorPass(d));
        const auto t2 = Clock::now();
        ecc += std::chrono::duration<double>(t1 - t0).count();
        plain += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio_to_xor"] = plain > 0 ? ecc / plain : 0;
    state.counters["ratio_target_max"] = 4;
}
BENCHMARK(BM_Ecc16OverXorPass);

}  // namespace

BENCHMARK_MAIN();
