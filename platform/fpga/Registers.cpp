/*
 * Turns processor accesses to the socket page, the NAND block and the block RAMs into register
 * values and effects. An access enters through a region, window_read or window_write fits its
 * width to the register, and the reg16 and reg32 functions select the register by offset. The back
 * flag marks peeks and pokes: they run no NAND cycles, do not advance the state machine and leave
 * no log record. Processor accesses that reach the NAND block functions first bring the state
 * machine up to the current time, so that its steps and register changes happen in time order.
 */
#include "platform/fpga/Registers.h"

#include "platform/fpga/DataPorts.h"
#include "platform/fpga/FaultHooks.h"
#include "platform/fpga/StateMachine.h"
#include "platform/fpga/StreamEngine.h"

namespace fpga {

namespace {

// NAND block offsets above kDutDataSel are 32-bit. The socket page lists its 32-bit registers
// instead, so an unknown offset there counts as 16-bit.
bool is16_nand(uint32_t off) { return off <= kDutDataSel; }
bool is16_socket(uint32_t off) { return off != kRegVersion && off != kRegPinCfg && off != kRegPinFunc; }

}  // namespace

// The aligned word is loaded whole because bad-word faults are defined per word, then the wanted
// bytes are shifted down: one byte at offset 5 loads word 4 and shifts by 8 * (4 - 1 - 1) = 16. An
// access must not cross a word boundary, or the shift count wraps.
uint32_t Registers::RamRegion::read(uint32_t off, unsigned w) {
    const uint32_t base = off & ~3u;
    uint32_t v = apply(base, load_word(base));
    const uint32_t sh = 8 * (4 - w - (off - base));
    return w == 4 ? v : (v >> sh) & ((1u << (8 * w)) - 1);
}

// Stores the most significant byte first: 0x1234 puts 0x12 at off and 0x34 after it. Bad words are
// not applied here, so mem keeps what was written and the fault shows on a read.
void Registers::RamRegion::write(uint32_t off, unsigned w, uint32_t v) {
    uint8_t* p = mem.data() + off;
    for (unsigned i = 0; i < w; ++i) p[i] = static_cast<uint8_t>(v >> (8 * (w - 1 - i)));
}

void Registers::RegRegion::write(uint32_t off, unsigned w, uint32_t v) {
    // The processor path's page data: straight to the port.
    if (off == kGangData && w == 2 && !socket) {
        m->ports.gang_write(static_cast<uint16_t>(v));
        return;
    }
    m->window_write(socket, off, w, v, false);
}

void Registers::RegRegion::write_run(uint32_t off, uint64_t cost, const uint8_t* p, uint32_t n, unsigned width) {
    // A refused run goes to the base class from its first byte, so gang_write_run must return
    // false before it has taken any data, or that data would be sent twice.
    if (socket || off != kGangData || !m->ports.gang_write_run(cost, p, n, width)) {
        bus::Region::write_run(off, cost, p, n, width);
    }
}

uint16_t Registers::RegRegion::compare_run(uint32_t value_off, uint64_t value_cost, uint32_t port_off,
                                           uint64_t port_cost, const uint8_t* p, uint32_t n, unsigned width) {
    uint16_t m16 = 0;
    if (!socket && value_off == kCompareData && port_off == kGangData &&
        m->ports.gang_compare_run(value_cost + port_cost, p, n, width, &m16)) {
        return m16;
    }
    return bus::Region::compare_run(value_off, value_cost, port_off, port_cost, p, n, width);
}

Registers::Registers(Kind k, uint16_t v, uint8_t rev, nand::NandArray& d, FaultHooks& h, DataPorts& p,
                     StateMachine& sm, StreamEngine& e)
    : kind(k), version(v), revision(rev), devs(d), log(d.diag()), hooks(h), ports(p), machine(sm), stream(e) {
    // The kind decides which blocks exist: both state-machine kinds have the address RAM, and page
    // buffer 1 needs the accelerated kind at revision 4 or later.
    has_sm = k == Kind::Accelerated || k == Kind::Streaming;
    has_vq = k == Kind::Streaming;
    has_pb0 = k == Kind::Accelerated;
    has_pb1 = k == Kind::Accelerated && rev >= 4;
    has_addr = has_sm;
    x16 = devs.dut(0).geo().x16;
    // Populated sockets start as active: a mask of 0b0101 gives 0x5000, bits 12 and 14.
    reg6 = static_cast<uint16_t>(devs.populated_mask() << 12);
}

Registers::RamRegion& Registers::ram(Ram r) {
    switch (r) {
        case Ram::PageBuf0: return pb0;
        case Ram::AddrRam: return addr_ram;
        case Ram::PageBuf1: return pb1;
        default: return vqram;
    }
}

// A 16-bit register fills the upper half of its 4-byte slot: holding 0x1234, it reads as
// 0x12340000 at 32 bits, as 0x12 and 0x34 in its first two bytes, and as 0 in the lower half. Each
// byte read does a whole register read, so two byte reads of a data port run two port reads.
uint32_t Registers::window_read(bool socket, uint32_t off, unsigned w, bool back) {
    const uint32_t base = off & ~3u;
    const bool r16 = socket ? is16_socket(base) : is16_nand(base);
    if (r16) {
        if (w == 4) {
            if (!back) log.note(now(), -1, "32-bit access", fmt("32-bit read of 16-bit register 0x%X", base));
            return uint32_t{reg16_read(socket, base, back)} << 16;
        }
        if (off - base >= 2) return 0;
        const uint32_t v = reg16_read(socket, base, back);
        return w == 2 ? v : (off == base ? v >> 8 : v & 0xFF);
    }
    const uint32_t v = reg32_read(socket, base, back);
    if (w == 4) return v;
    const uint32_t sh = 8 * (4 - w - (off - base));
    return (v >> sh) & ((1u << (8 * w)) - 1);
}

void Registers::window_write(bool socket, uint32_t off, unsigned w, uint32_t v, bool back) {
    const uint32_t base = off & ~3u;
    const bool r16 = socket ? is16_socket(base) : is16_nand(base);
    if (r16) {
        if (w == 4) {
            if (!back) log.note(now(), -1, "32-bit access", fmt("32-bit write of 16-bit register 0x%X", base));
            reg16_write(socket, base, static_cast<uint16_t>(v >> 16), back);
            return;
        }
        if (off - base >= 2) return;
        if (w == 1) {
            // The other byte is fetched with a back read so that the merge runs no NAND cycle. The
            // data ports give 0 there, so a byte write to a port sends 0 in the other half.
            const uint32_t cur = reg16_read(socket, base, true);
            v = off == base ? (cur & 0xFF) | (v & 0xFF) << 8 : (cur & 0xFF00) | (v & 0xFF);
        }
        reg16_write(socket, base, static_cast<uint16_t>(v), back);
        return;
    }
    if (w != 4) {
        // Byte 0xAB at offset 2 has shift 8 and mask 0xFF00, turning 0x11223344 into 0x1122AB44.
        // The back read keeps the BRAM address counter still and an unmapped offset from being
        // counted twice.
        const uint32_t cur = reg32_read(socket, base, true);
        const uint32_t sh = 8 * (4 - w - (off - base));
        const uint32_t m = ((1u << (8 * w)) - 1) << sh;
        v = (cur & ~m) | ((v << sh) & m);
    }
    reg32_write(socket, base, v, back);
}

void Registers::unmapped(uint32_t off, bool write, bool back) {
    if (back) return;
    log.count(now(), -1, "unmapped access",
              fmt(write ? "write to unimplemented register B + 0x%X on this FPGA" : "read of unimplemented register B + 0x%X on this FPGA", off));
}

uint16_t Registers::reg16_read(bool socket, uint32_t off, bool back) {
    uint32_t v = 0;
    if (socket) {
        switch (off) {
            case kRegDutCtrl: v = reg6; break;
            case kRegMode: v = reg5; break;
            case kRegModeCtrl: v = reg26; break;
            case kRegScope: v = scope; break;
            case kRegPinCfg2: v = reg9 & 0xFF; break;
            default: break;
        }
        return static_cast<uint16_t>(hooks.apply_stuck(true, off, v));
    }
    if (!back) machine.advance(now());
    switch (off) {
        case kGangData: v = back ? 0 : ports.gang_read(); break;
        case kSingleData: v = back ? 0 : ports.single_read(); break;
        case kCompareData: v = cmp_data; break;
        case kCompareMask: v = cmp_mask; break;
        case kDutDataSel: v = data_sel; break;
        default:
            // The per-DUT registers are 4 bytes apart: kDutData0 + 8 is dut_data[2]. An offset
            // outside both groups reads 0 without a record.
            if (off >= kDutData0 && off < kDutData0 + 16) {
                v = dut_data[(off - kDutData0) / 4];
            } else if (off >= kDutRead0 && off < kDutRead0 + 16) {
                v = dut_read[(off - kDutRead0) / 4];
            }
            break;
    }
    return static_cast<uint16_t>(hooks.apply_stuck(false, off, v));
}

void Registers::reg16_write(bool socket, uint32_t off, uint16_t v, bool back) {
    // Stuck bits go in before the value is stored, so the state machine, which uses the members
    // directly, sees them too.
    v = static_cast<uint16_t>(hooks.apply_stuck(socket, off, v));
    if (socket) {
        switch (off) {
            case kRegDutCtrl: reg6 = v; ports.dirty = true; break;
            // Bits 15 and 2 to 6 keep their old value whatever is written: 0x8004 overwritten with
            // 0x0203 becomes 0x8207.
            case kRegMode: reg5 = static_cast<uint16_t>((v & ~0x807Cu) | (reg5 & 0x807Cu)); break;
            case kRegModeCtrl: reg26 = v; ports.dirty = true; break;
            case kRegScope: scope = v; break;
            case kRegPinCfg2: reg9 = static_cast<uint16_t>(v & 0xFF); break;
            default: break;
        }
        return;
    }
    // Steps already due must run before the register changes: a compare due earlier would
    // otherwise use the new compare mask.
    if (!back) machine.advance(now());
    switch (off) {
        case kGangData:
            if (!back) ports.gang_write(v);
            break;
        case kSingleData:
            if (!back) ports.single_write(v);
            break;
        case kCompareData: cmp_data = v; break;
        case kCompareMask: cmp_mask = v; break;
        case kDutDataSel: data_sel = v; ports.dirty = true; break;
        default:
            if (off >= kDutData0 && off < kDutData0 + 16) {
                dut_data[(off - kDutData0) / 4] = v;
            } else if (off >= kDutRead0 && off < kDutRead0 + 16) {
                if (!back) log.count(now(), -1, "write to read-only register", fmt("write to read-back register B + 0x%X", off));
            }
            break;
    }
}

uint32_t Registers::reg32_read(bool socket, uint32_t off, bool back) {
    uint32_t v = 0;
    if (socket) {
        switch (off) {
            // The revision sits in bits 24 to 31: version 0x0102 at revision 4 reads 0x04000102.
            case kRegVersion: v = version | uint32_t{revision} << 24; break;
            case kRegPinCfg: v = pincfg; break;
            case kRegPinFunc: v = pinfunc; break;
            default: break;
        }
        return hooks.apply_stuck(true, off, v);
    }
    const uint64_t t = now();
    if (!back) machine.advance(t);
    switch (off) {
        case kNandCtrl: v = nand_ctrl; break;
        case kSmCtrl: v = (sm_ctrl & (kSmReset | kSmDataInput)) | sm_status | (machine.running() ? 1u : 0u); break;
        case kSmCount: v = sm_count; break;
        case kSmStartAddr: v = sm_start; break;
        case kSmCompQ: v = sm_compq; break;
        case kSwitchData: v = sw_data; break;
        case kSwitchPin: v = sw_pin; break;
        case kSwitchFlag: v = sw_flag; break;
        case kSmPinCfg: v = sm_pincfg; break;
        case kBitErr: v = bit_err; break;
        case kExtPin: v = ext_pin; break;
        case kSmBusyWait: v = busywait; break;
        case kVqBramOfs: v = vq_ofs; break;
        case kVqCtrl:
            // Bits 23 to 31 are stored; the half, error and busy bits are added at read time, busy
            // by comparing the clock with the end of the load.
            v = (vq_ctrl & 0xFF800000u) | (vq_half ? kVqHalf : 0) | vq_err;
            if (t < vq_busy_until) v |= kVqBusy;
            break;
        case kVqLen1:
        case kVqLen2:
        case kVqBramAddr:
            if (!has_vq) {
                unmapped(off, false, back);
                return 0;
            }
            if (off == kVqLen1) v = vq_len1;
            if (off == kVqLen2) v = vq_len2;
            if (off == kVqBramAddr) {
                // A write stores half the address, so doubling restores it. The low three bits
                // come from a counter that steps on each processor read and wraps after 7, so
                // repeated reads differ.
                v = ((2 * vq_ptr) | (bram_ctr & 7)) ^ hooks.hook_xor;
                if (!back) bram_ctr = (bram_ctr + 1) & 7;
            }
            break;
        default: unmapped(off, false, back); return 0;
    }
    return hooks.apply_stuck(false, off, v);
}

void Registers::reg32_write(bool socket, uint32_t off, uint32_t v, bool back) {
    v = hooks.apply_stuck(socket, off, v);
    if (socket) {
        switch (off) {
            case kRegVersion:
                if (!back) log.count(now(), -1, "write to read-only register", "write to the FPGA version register");
                break;
            case kRegPinCfg: pincfg = v; ports.dirty = true; break;
            case kRegPinFunc: pinfunc = v; break;
            default: break;
        }
        return;
    }
    const uint64_t t = now();
    if (!back) machine.advance(t);
    switch (off) {
        case kNandCtrl: nand_ctrl = v; ports.dirty = true; break;
        case kSmCtrl:
            if (back) {
                // A poke restores the two level bits alone; it starts and resets nothing.
                sm_ctrl = v & (kSmReset | kSmDataInput);
            } else {
                machine.ctrl_write(v, t);
            }
            break;
        case kSmCount: sm_count = v; break;
        case kSmStartAddr: sm_start = v; break;
        case kSmCompQ:
        case kBitErr:
            if (!back) log.count(t, -1, "write to read-only register", fmt("write to B + 0x%X", off));
            break;
        case kSwitchData:
            sw_data = v;
            // Zero takes the bus from a running operation. The advance above has already run the
            // due steps with the old switch data, which step_compare reads.
            if (v == 0 && machine.running() && !back) machine.lose_bus(t);
            break;
        case kSwitchPin: sw_pin = v; break;
        case kSwitchFlag: sw_flag = v; break;
        case kSmPinCfg: sm_pincfg = v; break;
        case kExtPin: ext_pin = v; break;
        case kSmBusyWait: busywait = v; break;
        case kVqBramOfs: vq_ofs = v; break;
        case kVqCtrl:
            vq_ctrl = v & 0xFF800000u;
            if ((v & kVqLoadStart) != 0 && !back) stream.load_start(t);
            break;
        case kVqLen1:
        case kVqLen2:
        case kVqBramAddr:
            if (!has_vq) {
                unmapped(off, true, back);
                return;
            }
            if (off == kVqLen1) vq_len1 = v;
            if (off == kVqLen2) vq_len2 = v;
            if (off == kVqBramAddr) vq_ptr = (v / 2) % kStreamBytes;
            break;
        default: unmapped(off, true, back); break;
    }
}

}  // namespace fpga
