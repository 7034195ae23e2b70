// A full-device job (erase, program, verify of a 1024-block image on four
// sockets) on the processor path (standard FPGA), the state-machine path
// (accelerated FPGA) and the streaming path (streaming FPGA, image stream),
// with the host's window and stream checksums off, and the state-machine and
// streaming jobs once more with them on (*WindowChecks). Each job runs in a
// child of its own (one job per module life) and reports:
//   host_cpu_s      processor time of the erase, program and verify operations
//   floor_cpu_s     copying the image into four device arrays and comparing it back
//   cpu_ratio       host_cpu_s / floor_cpu_s (targets: state machine <= 6, processor <= 60)
//   virtual_s       virtual device time of the three operations
//   datasheet_s     the datasheet floor from the simulator's own counters and timings
//   virtual_ratio   virtual_s / datasheet_s (target for the state machine: <= 1.15)
//   peak_MiB        peak resident memory of the job's process
//   peak_limit_MiB  4 device arrays + 2 x the image + 64 MiB
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/HostConfig.h"
#include "platform/host/JobRunner.h"
#include "platform/host/SimPlatform.h"
#include "platform/nand/NandDevice.h"

namespace {

constexpr uint32_t kBlocks = 1024;
constexpr uint64_t kImageBytes = uint64_t{kBlocks} * host::kDefaultBlockBytes;
constexpr double kCycleNs = 62.5;

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double PeakMiB() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

// Varied data that leaves the factory mark position of pages 0 and 1 erased.
std::vector<uint8_t> MakeImage() {
    std::vector<uint8_t> img(kImageBytes);
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (size_t k = 0; k + 8 <= img.size(); k += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(&img[k], &x, 8);
    }
    for (uint32_t b = 0; b < kBlocks; ++b)
        for (uint32_t p = 0; p < 2; ++p) img[uint64_t{b} * host::kDefaultBlockBytes + p * 2112 + 2048] = 0xFF;
    return img;
}

struct Result {
    double host_cpu_s = 0;
    double floor_cpu_s = 0;
    double virtual_s = 0;
    double datasheet_s = 0;
    double peak_mib = 0;
    int status = -1;  // 0: every operation passed
};

// The datasheet time of one operation from the counters it moved.
double Floor(const nand::Counters& before, const nand::Counters& after) {
    const double e = static_cast<double>(after.erases - before.erases) * nand::kTEraseNs;
    const double p = static_cast<double>(after.programs - before.programs) * nand::kTProgNs;
    const double r = static_cast<double>(after.page_loads - before.page_loads) * nand::kTReadNs;
    const double bytes = static_cast<double>((after.words_in - before.words_in) + (after.words_out - before.words_out));
    return e + p + r + bytes * kCycleNs;
}

Result RunJobInThisProcess(const std::string& fpga, bool stream, bool checks) {
    Result res;
    host::HostConfig cfg;
    cfg.ops = {"initialize", "powerup", "erase", "program", "verify", "powerdown"};
    cfg.settings_text = "Bad block handling type=0\n";
    cfg.fpga_kind = fpga;
    cfg.stream = stream;
    // The image comes from a file, as in production: the host holds one copy.
    char path[] = "/tmp/bench_dataops_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return res;
    {
        const std::vector<uint8_t> image = MakeImage();
        size_t done = 0;
        while (done < image.size()) {
            const ssize_t n = write(fd, image.data() + done, image.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
    }
    close(fd);
    cfg.image_file = path;
    cfg.check_windows = checks;
    const size_t opCount = cfg.ops.size();
    host::SimPlatformFactory factory;
    // The runner keeps the only copy of the configuration (and of the image).
    host::JobRunner runner(std::move(cfg), &factory);
    nand::Counters snap[4];
    double cpu0 = 0;
    double floorNs = 0;
    runner.set_after_operation([&](const host::OperationRecord& rec, host::ReplacementHost&) {
        nand::NandArray& d = factory.last()->devices();
        const bool measured = rec.name == "erase" || rec.name == "program" || rec.name == "verify";
        if (measured) {
            // The sockets run in parallel: the slowest one counts.
            double op = 0;
            for (int i = 0; i < 4; ++i) op = std::max(op, Floor(snap[i], d.dut(i).counters()));
            floorNs += op;
            res.virtual_s += static_cast<double>(rec.device_time_us) * 1e-6;
        }
        if (rec.name == "powerup") cpu0 = CpuSeconds();
        if (rec.name == "verify") res.host_cpu_s = CpuSeconds() - cpu0;
        for (int i = 0; i < 4; ++i) snap[i] = d.dut(i).counters();
    });
    const host::JobReport r = runner.run();
    unlink(path);
    res.datasheet_s = floorNs * 1e-9;
    res.status = 0;
    for (const host::OperationRecord& o : r.operations)
        if (!o.passed) res.status = 1;
    if (r.operations.size() != opCount) res.status = 1;
    res.peak_mib = PeakMiB();
    return res;
}

// Moving the image's bytes into four fresh device arrays (as the simulated
// devices take fresh storage) and comparing them back.
double DataMovementFloor() {
    const std::vector<uint8_t> image = MakeImage();
    const double t0 = CpuSeconds();
    std::vector<std::unique_ptr<uint8_t[]>> arrays;
    for (int i = 0; i < 4; ++i) arrays.emplace_back(new uint8_t[kImageBytes]);
    for (auto& a : arrays) std::memcpy(a.get(), image.data(), image.size());
    int diff = 0;
    for (auto& a : arrays) diff |= std::memcmp(a.get(), image.data(), image.size());
    benchmark::DoNotOptimize(diff);
    return CpuSeconds() - t0;
}

template <typename F>
bool InChild(F body, void* out, size_t bytes) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        body(out);
        ssize_t w = write(fds[1], out, bytes);
        (void)w;
        _exit(0);
    }
    close(fds[1]);
    size_t got = 0;
    while (got < bytes) {
        const ssize_t n = read(fds[0], static_cast<char*>(out) + got, bytes - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    return got == bytes && WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

void FullJob(benchmark::State& state, const char* fpga, bool stream = false, bool checks = false) {
    for (auto _ : state) {
        Result res;
        const bool ok = InChild([&](void* p) { *static_cast<Result*>(p) = RunJobInThisProcess(fpga, stream, checks); }, &res,
                                sizeof res);
        double floor = 0;
        InChild([](void* p) { *static_cast<double*>(p) = DataMovementFloor(); }, &floor, sizeof floor);
        if (!ok || res.status != 0) {
            state.SkipWithError("the job did not pass");
            return;
        }
        state.SetIterationTime(res.host_cpu_s);
        const double imageMiB = static_cast<double>(kImageBytes) / (1024.0 * 1024.0);
        state.counters["host_cpu_s"] = res.host_cpu_s;
        state.counters["floor_cpu_s"] = floor;
        state.counters["cpu_ratio"] = floor > 0 ? res.host_cpu_s / floor : 0;
        state.counters["virtual_s"] = res.virtual_s;
        state.counters["datasheet_s"] = res.datasheet_s;
        state.counters["virtual_ratio"] = res.datasheet_s > 0 ? res.virtual_s / res.datasheet_s : 0;
        state.counters["peak_MiB"] = res.peak_mib;
        state.counters["peak_limit_MiB"] = 4 * imageMiB + 2 * imageMiB + 64;
        if (stream && !checks) {
            // The streaming path's targets.
            state.counters["cpu_target_max"] = 6;
            state.counters["virtual_target_max"] = 1.10;
        }
    }
}

BENCHMARK_CAPTURE(FullJob, StateMachine, "accelerated")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
// The image through the FPGA image stream.
BENCHMARK_CAPTURE(FullJob, Streaming, "streaming", true)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(FullJob, Processor, "standard")->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
// The same jobs with the host's checksums of every window and of the stream on.
BENCHMARK_CAPTURE(FullJob, StateMachineWindowChecks, "accelerated", false, true)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(FullJob, StreamingWindowChecks, "streaming", true, true)
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
