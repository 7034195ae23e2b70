// The processor's data ports: the all-socket and single-socket ports with
// their per-cycle rules (CLE/ALE, participation, CE#, the 8-bit bus high
// byte, the hardware compare) and the bursts that stand for runs of plain
// cycles. Holds the host's pins and drivers and which devices take part.
#pragma once

#include <array>
#include <cstdint>

#include "platform/fpga/ControllerCommon.h"
#include "platform/nand/NandDevice.h"

namespace fpga {

class DataPorts {
public:
    DataPorts(nand::NandArray& d, Registers& regs, FaultHooks& h, StateMachine& sm);
    DataPorts(const DataPorts&) = delete;
    DataPorts& operator=(const DataPorts&) = delete;

    // Participation from the registers, pins, drivers and devices.
    void refresh();
    bool stale() const;
    bool bus_taken_for_write(uint64_t t);
    void cycle_checks(uint64_t t);
    void deliver_write(int i, uint32_t type, uint16_t w, uint64_t t);
    void gang_write(uint16_t v);
    bool plain_cycles(unsigned width);
    // Bursts: false leaves them to the single cycles.
    bool gang_write_run(uint64_t cost, const uint8_t* p, uint32_t n, unsigned width);
    bool gang_compare_run(uint64_t cost, const uint8_t* p, uint32_t n, unsigned width, uint16_t* out);
    void port_write(uint16_t v, uint8_t only);
    uint16_t read_one(int i, uint64_t t);
    bool bus_taken_for_read(uint64_t t);
    uint16_t gang_read();
    int read_dut() const;
    uint16_t single_read();
    void single_write(uint16_t v);

    // host side
    bool drivers = false;
    std::array<int8_t, 256> pin_lvl{};
    std::array<int8_t, 256> pin_mode{};

    // participation cache
    bool dirty = true;
    uint32_t dev_gen = 0;
    uint8_t want = 0;      // register-6 mask & populated
    uint8_t part = 0;      // want, with drivers and power
    uint8_t ce_low = 0;    // of part: CE# low
    uint32_t cle = kCleBit, ale = kAleBit;
    bool pins_ok = false;
    bool fast = false;     // gang data cycles reach exactly the devices in `cyc`
    int ncyc = 0;
    nand::Device* cyc[4] = {};
    uint16_t wmask = 0xFF;

private:
    nand::NandArray& devs;
    nand::DiagLog& log;
    Registers& r;
    FaultHooks& hooks;
    StateMachine& machine;
};

}  // namespace fpga
