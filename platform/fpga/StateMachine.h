// The NAND state machine of the accelerated and streaming FPGAs: a page
// program (with its interleaved verify) or compare from a block RAM or the
// stream buffer, run lazily against the virtual clock whenever the processor
// touches a register.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fpga/ControllerCommon.h"
#include "platform/nand/NandDevice.h"

namespace fpga {

class StateMachine {
public:
    StateMachine(nand::NandArray& d, Registers& regs, FaultHooks& h, DataPorts& p, StreamEngine& e);
    StateMachine(const StateMachine&) = delete;
    StateMachine& operator=(const StateMachine&) = delete;

    bool running() const { return sm.running; }
    uint64_t starts = 0;

    // A processor write of the control register: reset, or a start.
    void ctrl_write(uint32_t v, uint64_t t);
    // Runs the steps that are due by t.
    void advance(uint64_t t);
    // The bus goes back to the processor: the rest of a run is dropped.
    void lose_bus(uint64_t t);

private:
    enum class Step : uint8_t { Idle, Poll, Status, Compare, Done };
    struct Run {
        bool running = false;
        bool hang = false;
        bool program = false;
        bool deliver = true;
        bool verify = false;   // interleaved verify (program) or compare
        bool mode0 = false;
        Step step = Step::Idle;
        Step after_poll = Step::Status;
        uint64_t next_t = 0;
        uint8_t in = 0;        // DUTs still taking part
        uint8_t out = 0;       // DUTs timed out or failed (bits 0-3)
        uint32_t len = 0;      // words
        uint32_t naddr = 0;
        bool two_byte = false;
        uint32_t set = 0;      // address-RAM word offset (0 or 8)
        std::vector<uint8_t> data;  // page data when it has to be gathered
        const uint8_t* src = nullptr;  // page data as sent / expected
    };

    static uint64_t cycles_ns(uint64_t n, uint32_t clocks);
    uint32_t cycle_clocks() const;
    uint64_t busywait_ns() const;
    uint8_t addr_byte(uint32_t k, int dut);
    void send_addr(nand::Device& d, int i, uint64_t t);
    bool gather(uint64_t t);
    void start_checks(uint64_t t);
    void start(uint32_t bits, uint64_t t);
    void send_read(uint64_t t);
    void step_poll(uint64_t t);
    void step_status(uint64_t t);
    void step_compare(uint64_t t);

    Run sm;
    nand::NandArray& devs;
    nand::DiagLog& log;
    Registers& r;
    FaultHooks& hooks;
    DataPorts& ports;
    StreamEngine& stream;
};

}  // namespace fpga
