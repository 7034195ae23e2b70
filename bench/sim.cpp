// Host cost of the simulated hardware per page: a processor-path page write
// through the all-socket port, a processor-path verify page (gang reads
// against the compare register), a state-machine page program from block
// RAM, and the memcpy of the same bytes into four device arrays for scale.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/board/bus.h"
#include "platform/board/busmap.h"
#include "platform/fpga/AddressMap.h"
#include "platform/fpga/FpgaController.h"
#include "platform/nand/NandDevice.h"
#include "platform/ose/shell.h"

namespace {

constexpr uint32_t kPage = 2112;
constexpr uint32_t kBlocks = 4;  // blocks the page loops cycle through

struct Rig {
    nand::NandArray devs;
    fpga::FpgaController fpga{0xF111, 6, devs};
    bus::Reg16 gang{fpga::nand_addr(fpga::kGangData)};
    bus::Reg32 ctrl{fpga::resource_addr(4)};
    bus::Reg32 sm_ctrl{fpga::nand_addr(fpga::kSmCtrl)};
    bus::Reg32 sm_start{fpga::nand_addr(fpga::kSmStartAddr)};
    bus::Ram32 pb0{fpga::nand_addr(fpga::kPageBuf0), 2048};
    bus::Ram32 addr_ram{fpga::nand_addr(fpga::kAddrRam), 16};
    bus::Reg32 sw_data{fpga::nand_addr(fpga::kSwitchData)};
    bus::Reg16 cmp_data{fpga::nand_addr(fpga::kCompareData)};
    uint32_t block = 0, page = 0;

    Rig() {
        fpga.map();
        fpga.pins_init();
        fpga.set_pin_mode(188, 1, 0);
        fpga.set_pin_mode(189, 1, 0);
        fpga.set_pin_mode(8, 1, 1);
        fpga.set_pin_mode(10, 4, 1);
        fpga.set_pin_mode(187, 4, 1);
        fpga.set_pin_level(12, 1);
        fpga.set_supply(3, 170, false);
        fpga.set_supply(1, 180, false);
        fpga.set_supply(2, 800, true);
        fpga.set_drivers(true);
        fpga.set_pin_level(8, 0);
        cmd(0xFF);
        ose::vclock_advance(10000);
        // Touch every block once so the loops measure steady state.
        for (uint32_t b = 0; b < kBlocks; ++b) erase(b);
    }
    ~Rig() { fpga.unmap(); }
    void cmd(uint8_t c) {
        ctrl.write(ctrl.read() | fpga::kCleBit);
        gang.write(c);
        ctrl.write(ctrl.read() & ~fpga::kCleBit);
    }
    void addr(uint8_t a) {
        ctrl.write(ctrl.read() | fpga::kAleBit);
        gang.write(a);
        ctrl.write(ctrl.read() & ~fpga::kAleBit);
    }
    void erase(uint32_t b) {
        // The bus goes back to the processor for the erase, as between blocks.
        const uint32_t sw = sw_data.read();
        sw_data.write(0);
        cmd(0x60);
        addr(static_cast<uint8_t>(b * 64));
        addr(static_cast<uint8_t>((b * 64) >> 8));
        cmd(0xD0);
        ose::vclock_advance(2100000);
        cmd(0x70);
        (void)gang.read();
        sw_data.write(sw);
    }
    // A page through the all-socket port, as the module's page write does.
    void program(uint32_t row, const std::vector<uint8_t>& data) {
        cmd(0x80);
        addr(0);
        addr(0);
        addr(static_cast<uint8_t>(row));
        addr(static_cast<uint8_t>(row >> 8));
        gang.write_run(data.data(), static_cast<uint32_t>(data.size()), 1);
        cmd(0x10);
        ose::vclock_advance(250000);
        cmd(0x70);
        (void)gang.read();
    }
    // Next page in order; erases a block before its pages are reused.
    uint32_t next_row(benchmark::State& st) {
        if (page == 64) {
            page = 0;
            block = (block + 1) % kBlocks;
            st.PauseTiming();
            erase(block);
            st.ResumeTiming();
        }
        return block * 64 + page++;
    }
};

void BM_ProcessorPathPage(benchmark::State& st) {
    Rig r;
    std::vector<uint8_t> data(kPage);
    for (uint32_t i = 0; i < kPage; ++i) data[i] = static_cast<uint8_t>(i * 13 + 7);
    for (auto _ : st) {
        r.program(r.next_row(st), data);
    }
    st.counters["counted_diags"] = static_cast<double>(r.fpga.counted_diagnostics());
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * kPage * 4);
}

// A processor-path verify page: the page read into the page registers, then
// gang reads against the compare register, as the module's compare does.
void BM_ProcessorPathVerifyPage(benchmark::State& st) {
    Rig r;
    std::vector<uint8_t> data(kPage);
    for (uint32_t i = 0; i < kPage; ++i) data[i] = static_cast<uint8_t>(i * 13 + 7);
    r.program(0, data);
    uint16_t miss = 0;
    for (auto _ : st) {
        r.cmd(0x00);
        r.addr(0);
        r.addr(0);
        r.addr(0);
        r.addr(0);
        r.cmd(0x30);
        ose::vclock_advance(nand::kTReadNs);
        miss = static_cast<uint16_t>(miss | r.gang.compare_run(r.cmp_data, data.data(), kPage, 1));
    }
    st.counters["counted_diags"] = static_cast<double>(r.fpga.counted_diagnostics());
    st.counters["miscompare_mask"] = miss;
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * kPage * 4);
}

void BM_StateMachinePage(benchmark::State& st) {
    Rig r;
    bus::Reg32 sw_pin{fpga::nand_addr(fpga::kSwitchPin)},
        sw_flag{fpga::nand_addr(fpga::kSwitchFlag)}, sm_count{fpga::nand_addr(fpga::kSmCount)},
        cmp_mask{fpga::nand_addr(fpga::kCompareMask)};
    sm_count.write(0x314);
    cmp_mask.write(0xFF00);
    r.sw_data.write(0xFF);
    sw_pin.write(0x38000000);
    sw_flag.write(2);
    r.sm_ctrl.write(fpga::kSmDataInput);
    for (uint32_t w = 0; w < kPage / 4; ++w) r.pb0.write(w, 0x01234567u * (w + 1));
    r.sm_start.write(kPage);
    for (auto _ : st) {
        const uint32_t row = r.next_row(st);
        const uint32_t b0 = (row & 0xFF) * 0x01010101u, b1 = ((row >> 8) & 0xFF) * 0x01010101u;
        r.addr_ram.write(0, 0);
        r.addr_ram.write(1, 0);
        r.addr_ram.write(2, b0);
        r.addr_ram.write(3, b1);
        r.addr_ram.write(4, 0);
        r.sm_ctrl.write(r.sm_ctrl.read() | fpga::kSmStartProgram);
        ose::vclock_advance(400000);
        benchmark::DoNotOptimize(r.sm_ctrl.read());
    }
    st.counters["counted_diags"] = static_cast<double>(r.fpga.counted_diagnostics());
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * kPage * 4);
}

void BM_MemcpyFourArrays(benchmark::State& st) {
    const uint32_t bb = 64 * kPage;
    std::vector<std::unique_ptr<uint8_t[]>> arrays;
    for (int d = 0; d < 4; ++d) {
        arrays.emplace_back(new uint8_t[size_t{bb} * kBlocks]);
        std::memset(arrays.back().get(), 0xFF, size_t{bb} * kBlocks);
    }
    std::vector<uint8_t> data(kPage, 0x5A);
    uint32_t row = 0;
    for (auto _ : st) {
        for (int d = 0; d < 4; ++d) std::memcpy(arrays[static_cast<size_t>(d)].get() + size_t{row} * kPage, data.data(), kPage);
        benchmark::ClobberMemory();
        row = (row + 1) % (64 * kBlocks);
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * kPage * 4);
}

BENCHMARK(BM_ProcessorPathPage);
BENCHMARK(BM_ProcessorPathVerifyPage);
BENCHMARK(BM_StateMachinePage);
BENCHMARK(BM_MemcpyFourArrays);

}  // namespace

BENCHMARK_MAIN();
