/*
 * Simulates program and compare operations on up to four NAND devices in simulated time.
 * ctrl_write accepts a start, start sends the first commands, and each step then does its work and
 * sets the next step and its due time. Nothing runs by itself: advance performs the steps due by a
 * given time, and the register functions call it before they use shared state. A program goes
 * through poll and status, then optionally a read, poll and compare. DUTs that fail a poll or
 * status check move from sm.in to sm.out, which the status register shows at the end.
 */
#include "platform/fpga/StateMachine.h"

#include <algorithm>
#include <cstring>

#include "platform/fpga/DataPorts.h"
#include "platform/fpga/FaultHooks.h"
#include "platform/fpga/Registers.h"
#include "platform/fpga/StreamEngine.h"

namespace fpga {

StateMachine::StateMachine(nand::NandArray& d, Registers& regs, FaultHooks& h, DataPorts& p, StreamEngine& e)
    : devs(d), log(d.diag()), r(regs), hooks(h), ports(p), stream(e) {}

uint64_t StateMachine::cycles_ns(uint64_t n, uint32_t clocks) { return (n * clocks * 125 + 5) / 6; }

uint32_t StateMachine::cycle_clocks() const { return 3 + ((r.sm_count >> 12) & 7); }

uint64_t StateMachine::busywait_ns() const { return (uint64_t{r.busywait} * 125 + 5) / 6; }

// Each address RAM word holds one address cycle for all four DUTs, DUT 0 in the low byte:
// 0x44332211 gives 0x11 to DUT 0 and 0x44 to DUT 3. sm.set must be chosen first.
uint8_t StateMachine::addr_byte(uint32_t k, int dut) {
    const uint32_t w = r.addr_ram.load_word(4 * (sm.set + k));
    return static_cast<uint8_t>(w >> (8 * dut));
}

void StateMachine::send_addr(nand::Device& d, int i, uint64_t t) {
    for (uint32_t k = 0; k < sm.naddr; ++k) d.address(addr_byte(k, i), t);
}

// Points sm.src at the page to program or compare. It may point straight into a block RAM, which
// must then stay unchanged until the compare step has read it. Stream data is copied, so a later
// load does not disturb it.
bool StateMachine::gather(uint64_t t) {
    const uint32_t bpw = r.x16 ? 2 : 1;
    const uint32_t bytes = sm.len * bpw;
    if (r.kind == Kind::Streaming) {
        const bool from_ram = (r.sm_ctrl & kSmDataInput) != 0;
        const uint32_t start = (r.vq_ofs * bpw) % kStreamBytes;
        const uint8_t* base = from_ram ? r.vqram.mem.data() : stream.sbuf.data();
        if (from_ram && start + bytes <= kStreamBytes) {
            sm.src = base + start;
            return true;
        }
        sm.data.resize(bytes);
        sm.src = sm.data.data();
        bool unloaded = false;
        // Splits the copy at the wrap: a 0x800-byte page starting 0x100 before the end takes 0x100
        // bytes, then 0x700 from offset 0.
        for (uint32_t k = 0, at = start; k < bytes;) {
            const uint32_t run = std::min(bytes - k, kStreamBytes - at);
            std::memcpy(sm.data.data() + k, base + at, run);
            if (!from_ram && !unloaded) {
                // A stamp is the time from which a byte counts as loaded; one later than t means
                // the start came too early. The bytes are used anyway and the event is counted.
                const uint64_t* st = stream.stamp.data() + at;
                uint64_t latest = 0;
                for (uint32_t j = 0; j < run; ++j) latest = std::max(latest, st[j]);
                unloaded = latest > t;
            }
            k += run;
            at = (at + run) % kStreamBytes;
        }
        if (!from_ram) {
            stream.consumed += bytes;
            if (unloaded) log.count(t, -1, "unloaded stream data", "state machine read unloaded stream data");
        }
        return true;
    }
    // Bit 29 selects the second set: page buffer 1 from revision 4 on, before that the part of
    // buffer 0 from 0x1000.
    const bool set1 = (r.sm_start & 0x20000000) != 0;
    const uint8_t* base = r.pb0.mem.data();
    uint32_t room = kPageBufBytes;
    if (set1 && r.revision >= 4) {
        base = r.pb1.mem.data();
    } else if (set1) {
        base += 0x1000;
        room -= 0x1000;
    }
    if (bytes > room) {
        log.count(t, -1, "page beyond buffer", fmt("state-machine page of %u bytes exceeds the %u-byte buffer", bytes, room));
        sm.data.assign(bytes, 0xFF);
        std::memcpy(sm.data.data(), base, room);
        sm.src = sm.data.data();
        return true;
    }
    sm.src = base;
    return true;
}

// These checks add records and change nothing else; the start goes on.
void StateMachine::start_checks(uint64_t t) {
    const uint32_t width_bits = r.sm_count & 0x700;
    if (width_bits != (r.x16 ? 0x400u : 0x300u)) {
        log.count(t, -1, "state-machine width", fmt("mode word 0x%X does not match the x%u bus", r.sm_count, r.x16 ? 16u : 8u));
    }
    const bool dut_ce = (r.reg26 & 0x100) != 0;
    const uint32_t want_pin = dut_ce ? 0xF0 : 0x38000000, want_flag = dut_ce ? 0 : 2;
    if (r.sw_data != (r.x16 ? 0xFFFFu : 0xFFu) || r.sw_pin != want_pin || r.sw_flag != want_flag) {
        log.count(t, -1, "switch registers", fmt("switch data 0x%X pin 0x%X at a start", r.sw_data, r.sw_pin));
    }
    if (r.kind == Kind::Accelerated) {
        if ((r.sm_start & 0x20000000) != 0) {
            const uint32_t sel = (r.sm_start >> 16) & ~0x2000u;
            const uint32_t need = r.x16 ? (r.revision >= 4 ? 0x1000u : 0x800u) : (r.revision >= 4 ? 0x4000u : 0x1000u);
            if (sel != need) log.count(t, -1, "buffer selector", fmt("selector 0x%X, expected 0x%X", sel, need));
        }
        if ((r.sm_ctrl & kSmDataInput) == 0) log.count(t, -1, "data input", "state-machine start with data input 0 on the accelerated FPGA");
    } else if ((r.vq_ctrl >> 30) != 2) {
        log.count(t, -1, "block-RAM multiplexer", fmt("state-machine start with multiplexer mode %u", r.vq_ctrl >> 30));
    }
}

void StateMachine::ctrl_write(uint32_t v, uint64_t t) {
    const uint32_t starts_bits = v & (kSmStartProgram | kSmStartCompare1 | kSmStartCompare0);
    const bool was_reset = (r.sm_ctrl & kSmReset) != 0;
    r.sm_ctrl = v & (kSmReset | kSmDataInput);
    if ((v & kSmReset) != 0) {
        sm.running = false;
        sm.step = Step::Idle;
        r.sm_status = 0;
        r.sm_compq = 0;
        r.bit_err = 0;
    }
    if (starts_bits == 0) return;
    if (!r.has_sm) {
        log.count(t, -1, "no state machine", "state-machine start on an FPGA without one");
        return;
    }
    // The x & (x - 1) test is nonzero when more than one start bit is set. Because of was_reset,
    // reset must be released by an earlier write than the one that starts.
    if ((starts_bits & (starts_bits - 1)) != 0 || sm.running || (v & kSmReset) != 0 || was_reset) {
        log.count(t, -1, "bad start", fmt("start bits 0x%X while ", starts_bits) +
                                              (sm.running ? "busy" : (v & kSmReset) || was_reset ? "held in reset" : "idle"));
        return;
    }
    start(starts_bits, t);
}

void StateMachine::start(uint32_t bits, uint64_t t) {
    // Brings ce_low up to date, which picks the DUTs below.
    if (ports.stale()) ports.refresh();
    ++starts;
    r.sm_status = 0;
    r.sm_compq = 0;
    r.bit_err = 0;
    sm.len = r.sm_start & 0xFFFF;
    if (sm.len == 0) {
        log.count(t, -1, "zero length", "state-machine start with length 0");
        return;
    }
    start_checks(t);
    sm.deliver = r.sw_data != 0;
    if (!sm.deliver) {
        log.count(t, -1, "bus not switched", "state-machine start with the switch data register 0");
    } else {
        ports.cycle_checks(t);
    }
    sm.program = bits == kSmStartProgram;
    // This compare takes the devices' output as it stands, while the other one sends a read
    // command first. A program verifies when bit 5 of the count register is set.
    sm.mode0 = bits == kSmStartCompare0;
    sm.verify = !sm.program || (r.sm_count & 0x20) != 0;
    sm.naddr = r.sm_count & 7;
    sm.two_byte = (r.sm_count & 0x10) != 0;
    sm.set = (r.sm_start & 0x20000000) != 0 ? 8 : 0;
    // With switch data 0 no DUT takes part, yet the steps still run with their timing.
    sm.in = sm.deliver ? ports.ce_low : 0;
    sm.out = 0;
    sm.hang = false;
    // A hang leaves the running bit set until a reset or the loss of the bus.
    if (hooks.hook_hang) {
        sm.hang = true;
        if (hooks.hook_hang_once) hooks.hook_hang = false;
    }
    gather(t);
    sm.running = true;
    const uint32_t clk = cycle_clocks();
    const uint32_t bpw = r.x16 ? 2 : 1;
    if (sm.program) {
        // The whole sequence is handed to the devices now, stamped with its bus times: with 5
        // address cycles and 3 clocks per cycle, data starts 375 ns after t.
        const uint64_t t_data = t + cycles_ns(1 + sm.naddr, clk);
        const uint64_t t_conf = t_data + cycles_ns(sm.len, clk);
        for (int i = 0; i < 4; ++i) {
            if ((sm.in & (1u << i)) == 0) continue;
            nand::Device& d = devs.dut(i);
            d.command(0x80, t);
            send_addr(d, i, t);
            d.data_in_burst(sm.src, sm.len, static_cast<uint8_t>(r.sw_data), t_data);
            d.command(0x10, t_conf);
        }
        (void)bpw;
        sm.after_poll = Step::Status;
        sm.step = Step::Poll;
        sm.next_t = t_conf + cycles_ns(1, clk) + busywait_ns();
    } else if (sm.mode0) {
        sm.step = Step::Compare;
        sm.next_t = t;
    } else {
        send_read(t);
    }
}

// Serves both a compare and the verify after a program. The optional 0x30 command adds one cycle
// to the wait before polling.
void StateMachine::send_read(uint64_t t) {
    const uint32_t clk = cycle_clocks();
    for (int i = 0; i < 4; ++i) {
        if ((sm.in & (1u << i)) == 0) continue;
        nand::Device& d = devs.dut(i);
        d.command(0x00, t);
        send_addr(d, i, t);
        if (sm.two_byte) d.command(0x30, t + cycles_ns(1 + sm.naddr, clk));
    }
    sm.after_poll = Step::Compare;
    sm.step = Step::Poll;
    sm.next_t = t + cycles_ns(1 + sm.naddr + (sm.two_byte ? 1 : 0), clk) + busywait_ns();
}

// Each DUT is asked once how long it stays busy, and the machine then waits for the slowest: 10
// and 25 samples give t + 25 * kSampleNs. A DUT that reaches kMaxSamples is taken out and gets no
// further cycles.
void StateMachine::step_poll(uint64_t t) {
    uint64_t ready = t;
    for (int i = 0; i < 4; ++i) {
        if ((sm.in & (1u << i)) == 0) continue;
        const uint32_t k = devs.dut(i).rb_busy_samples(t, kSampleNs, kMaxSamples);
        if (k >= kMaxSamples) {
            sm.out = static_cast<uint8_t>(sm.out | 1u << i);
            sm.in = static_cast<uint8_t>(sm.in & ~(1u << i));
            ready = std::max(ready, t + uint64_t{kMaxSamples} * kSampleNs);
        } else {
            ready = std::max(ready, t + uint64_t{k} * kSampleNs);
        }
    }
    sm.step = sm.after_poll;
    sm.next_t = ready + cycles_ns(1, cycle_clocks());
}

void StateMachine::step_status(uint64_t t) {
    const uint32_t clk = cycle_clocks();
    for (int i = 0; i < 4; ++i) {
        if ((sm.in & (1u << i)) == 0) continue;
        nand::Device& d = devs.dut(i);
        d.command(0x70, t);
        const uint16_t s = d.absent() ? 0xFFFF : d.data_out(t + cycles_ns(1, clk));
        // Bit 0 is the fail flag and a clear bit 7 means write-protected, so 0xC0 passes while
        // 0xC1 and 0x40 fail. An absent device gives 0xFFFF and fails by bit 0.
        if ((s & 0x01) != 0 || (s & 0x80) == 0) {
            sm.out = static_cast<uint8_t>(sm.out | 1u << i);
            sm.in = static_cast<uint8_t>(sm.in & ~(1u << i));
        }
    }
    r.sm_status |= hooks.hook_status & 0x0E;
    const uint64_t t2 = t + cycles_ns(2, clk);
    if (sm.verify) {
        send_read(t2);
    } else {
        sm.step = Step::Done;
        sm.next_t = t2;
    }
}

void StateMachine::step_compare(uint64_t t) {
    const uint32_t bpw = r.x16 ? 2 : 1;
    // Bits set in the compare mask are ignored: on x8 with switch data 0xFF and mask 0x0F, bits 4
    // to 7 count.
    const uint32_t bits = (r.sw_data & ~uint32_t{r.cmp_mask}) & (r.x16 ? 0xFFFFu : 0xFFu);
    for (int i = 0; i < 4; ++i) {
        if ((sm.in & (1u << i)) == 0) continue;
        nand::Device& d = devs.dut(i);
        const uint8_t* p = d.absent() ? nullptr : d.data_out_burst(sm.len, t);
        uint32_t errs = 0;
        const uint32_t n = sm.len * bpw;
        if (p == nullptr) {
            for (uint32_t k = 0; k < n; ++k) {
                // A device without output reads as all ones. On x16 the even byte is the high one,
                // hence bits >> 8.
                errs += popcount32((0xFFu ^ sm.src[k]) & (bpw == 2 ? (k % 2 == 0 ? bits >> 8 : bits & 0xFF) : bits));
            }
        } else if (std::memcmp(p, sm.src, n) != 0) {
            for (uint32_t k = 0; k < n; ++k) {
                const uint32_t diff = static_cast<uint32_t>(p[k] ^ sm.src[k]);
                if (diff == 0) continue;
                errs += popcount32(diff & (bpw == 2 ? (k % 2 == 0 ? bits >> 8 : bits & 0xFF) : bits));
            }
        }
        if (errs != 0) {
            r.sm_compq |= 1u << i;
            // Each DUT has four bits, capped at 15 so that a count cannot spill into the next DUT:
            // 20 errors on DUT 2 store 0xF00.
            r.bit_err = (r.bit_err & ~(0xFu << (4 * i))) | (std::min<uint32_t>(errs, 15) << (4 * i));
        }
    }
    if (hooks.hook_compq) r.sm_compq |= 0x100;
    sm.step = Step::Done;
    sm.next_t = t + cycles_ns(sm.len, cycle_clocks());
}

// Steps get their due time, not t, so the results do not depend on how often the processor looks.
// One call may run several steps.
void StateMachine::advance(uint64_t t) {
    while (sm.running && !sm.hang && sm.next_t <= t) {
        const uint64_t at = sm.next_t;
        switch (sm.step) {
            case Step::Poll: step_poll(at); break;
            case Step::Status: step_status(at); break;
            case Step::Compare: step_compare(at); break;
            case Step::Done:
            default:
                sm.running = false;
                sm.step = Step::Idle;
                // DUTs taken out appear in bits 4 to 7: DUT 1 gives 0x20.
                r.sm_status |= uint32_t{sm.out} << 4;
                break;
        }
    }
}

void StateMachine::lose_bus(uint64_t t) {
    // Steps due by t still count; if they end the operation, nothing is lost.
    advance(t);
    if (!sm.running) return;
    log.note(t, -1, "state machine lost the bus", "state machine lost the bus; its remaining cycles are dropped");
    sm.running = false;
    sm.step = Step::Idle;
    r.sm_status |= uint32_t{sm.out} << 4;
}

}  // namespace fpga
