/*
 * Turns processor accesses to the data ports into command, address and data cycles on the NAND
 * devices. Each access first settles who owns the bus, then calls refresh() if the cached
 * participation state is stale, and only then decodes with it. Single cycles handle the special
 * cases and log rule breaches. The burst functions move a run of plain data cycles in one step, or
 * return false before touching any device so that the caller can fall back to single cycles.
 */
#include "platform/fpga/DataPorts.h"

#include <cstring>

#include "platform/fpga/FaultHooks.h"
#include "platform/fpga/Registers.h"
#include "platform/fpga/StateMachine.h"

namespace fpga {

DataPorts::DataPorts(nand::NandArray& d, Registers& regs, FaultHooks& h, StateMachine& sm)
    : devs(d), log(d.diag()), r(regs), hooks(h), machine(sm) {
    // Levels start high and modes at 0, so in pin-decoded mode no die is selected and pins_ok
    // stays false until the host sets the pins up.
    pin_lvl.fill(1);
    pin_mode.fill(0);
}

// Rebuilds the decode state that the port functions use. Code that changes a register, pin or
// driver read here must set dirty, or cycles go on using the old state.
void DataPorts::refresh() {
    dirty = false;
    dev_gen = devs.generation();
    // Device 0 decides the bus width for all four positions.
    r.x16 = devs.dut(0).geo().x16;
    wmask = r.x16 ? 0xFFFF : 0x00FF;
    const bool dut_ce = (r.reg26 & 0x100) != 0;
    cle = dut_ce ? kCleBitDutCe : kCleBit;
    ale = dut_ce ? kAleBitDutCe : kAleBit;
    // The pin modes matter only in pin-decoded mode; DUT-specific CE mode takes its select and
    // latch levels from nand_ctrl.
    pins_ok = dut_ce || (pin_mode[188] == 1 && pin_mode[189] == 1 && pin_mode[8] == 1 && pin_mode[10] == 4 &&
                         pin_mode[187] == 4);
    // With reg6 = 0xB000 and populated devices 0x3, this is 0xB & 0x3 = 0x3: DUTs 0 and 1.
    want = static_cast<uint8_t>((r.reg6 >> 12) & 0xF & devs.populated_mask());
    // All or nothing: part is either want or 0. cycle_checks() relies on that to tell missing
    // drivers or power from an empty mask.
    part = drivers && devs.powered() ? want : 0;
    ce_low = 0;
    for (int i = 0; i < 4; ++i) {
        const bool high = dut_ce ? ((r.nand_ctrl >> i) & 1) != 0 : pin_lvl[8] != 0;
        if (!high) ce_low = static_cast<uint8_t>(ce_low | 1u << i);
    }
    // Keeps ce_low a subset of part, so ce_low == part below means that each participant is
    // selected.
    ce_low &= part;
    ncyc = 0;
    for (int i = 0; i < 4; ++i) {
        if (ce_low & (1u << i)) cyc[ncyc++] = &devs.dut(i);
    }
    const bool drive_only = (r.pincfg & 0x40) != 0 && (r.nand_ctrl & kDataDriveBit) != 0;
    // Each term rules out one special case of the single cycles: latch bits, drive-only writes, a
    // log record, a die with CE# high, or a per-DUT value replacing the written one.
    fast = (r.nand_ctrl & (cle | ale)) == 0 && !drive_only && pins_ok && part == want && ce_low == part &&
           (r.data_sel & part) == 0 && part != 0;
}

// dirty covers register and host changes; the generation covers changes on the device side.
bool DataPorts::stale() const { return dirty || dev_gen != devs.generation(); }

bool DataPorts::bus_taken_for_write(uint64_t t) {
    if (r.sw_data != 0) {
        log.count(t, -1, "write while bus switched", "processor data-port write while the bus belongs to the state machine");
        return true;
    }
    return false;
}

// Only records; the caller still carries on with the cycle. An empty register mask gives want ==
// part == 0 and is not reported as missing power or drivers.
void DataPorts::cycle_checks(uint64_t t) {
    if (want != part) {
        log.count(t, -1, drivers ? "cycle without power" : "cycle with drivers off",
                  drivers ? "data-port cycle while the devices are unpowered" : "data-port cycle while the drivers are off");
    }
    if (!pins_ok) log.count(t, -1, "control pins not set up", "data-port cycle before ALE, CLE, CE, WE and OE are set up");
}

void DataPorts::deliver_write(int i, uint32_t type, uint16_t w, uint64_t t) {
    nand::Device& d = devs.dut(i);
    // On an 8-bit bus 0x1270 becomes 0x70 here. On a 16-bit bus the casts below trim commands and
    // addresses, while data keeps both bytes.
    w &= wmask;
    if (type == 1) {
        d.command(static_cast<uint8_t>(w), t);
    } else if (type == 2) {
        d.address(static_cast<uint8_t>(w), t);
    } else {
        d.data_in(w, t);
    }
}

void DataPorts::gang_write(uint16_t v) { port_write(v, 0xF); }

// Bus ownership is tested before the cache is used. The access width must match the device bus, 2
// bytes for x16 and 1 for x8, since one access has to equal one device cycle.
bool DataPorts::plain_cycles(unsigned width) {
    if (machine.running() || r.sw_data != 0) return false;
    if (stale()) refresh();
    return fast && width == (r.x16 ? 2u : 1u);
}

bool DataPorts::gang_write_run(uint64_t cost, const uint8_t* p, uint32_t n, unsigned width) {
    if (!plain_cycles(width)) return false;
    // All devices are asked for room before the first takes data, so a refusal never leaves some
    // of them already written.
    for (int k = 0; k < ncyc; ++k) {
        if (cyc[k]->data_in_room() < n) return false;
    }
    for (int k = 0; k < ncyc; ++k) cyc[k]->data_in_run(p, n);
    ose::vclock_advance(n * cost);
    return true;
}

bool DataPorts::gang_compare_run(uint64_t cost, const uint8_t* p, uint32_t n, unsigned width, uint16_t* out) {
    // n must not be 0 because n - 1 indexes the last access below. Any stuck register bit also
    // sends the run to the single cycles.
    if (n == 0 || !hooks.stuck.empty() || !plain_cycles(width)) return false;
    // The first read comes one compare write and one read after now.
    const uint64_t t1 = now() + cost;
    for (int k = 0; k < ncyc; ++k) {
        if (!cyc[k]->data_out_ready(n, t1)) return false;
    }
    const bool per_dut = (r.reg26 & 0x8) != 0;
    // Set bits of care are compared: cmp_mask 0xFF00 gives care 0x00FF, so only the low byte
    // counts.
    const uint16_t care = static_cast<uint16_t>(~r.cmp_mask);
    const uint32_t bytes = n * width;
    uint16_t m = 0;
    for (int k = 0; k < ncyc; ++k) {
        const int i = cyc[k]->dut();
        const uint8_t* got = cyc[k]->data_out_run(n);
        r.dut_read[i] = bus::Region::run_value(got, n - 1, width);
        bool differs = false;
        // memcmp fits only when the run itself is the reference and no bit is masked. Otherwise
        // the loop applies the mask, and the per-DUT reference if selected, to each access.
        if (!per_dut && care == 0xFFFF) {
            differs = std::memcmp(got, p, bytes) != 0;
        } else {
            for (uint32_t j = 0; j < n && !differs; ++j) {
                const uint16_t e = per_dut ? r.dut_data[i] : bus::Region::run_value(p, j, width);
                differs = ((bus::Region::run_value(got, j, width) ^ e) & care) != 0;
            }
        }
        // One mismatch anywhere in the run sets the DUT's bit, and later matches do not clear it.
        // DUT 2 contributes 0x4.
        if (differs) m = static_cast<uint16_t>(m | 1u << i);
    }
    // Leaves the compare register holding the last value, as n single compare writes would.
    r.cmp_data = bus::Region::run_value(p, n - 1, width);
    // cost covers one compare write plus one port read, so the product is the time of the whole
    // run.
    ose::vclock_advance(n * cost);
    *out = m;
    return true;
}

// only limits which participants see the cycle: 0xF for the all-socket port, one bit for the
// single-socket port.
void DataPorts::port_write(uint16_t v, uint8_t only) {
    const uint64_t t = now();
    if (bus_taken_for_write(t)) return;
    if (machine.running()) machine.lose_bus(t);
    if (stale()) refresh();
    // In drive-only mode the value is just held as the bus level; no device sees a cycle.
    if ((r.pincfg & 0x40) != 0 && (r.nand_ctrl & kDataDriveBit) != 0) {
        r.bus_level = v;
        return;
    }
    const bool is_cle = (r.nand_ctrl & cle) != 0, is_ale = (r.nand_ctrl & ale) != 0;
    if (is_cle && is_ale) {
        log.count(t, -1, "CLE and ALE together", fmt("write 0x%04X with CLE and ALE both set", v));
        return;
    }
    const uint32_t type = is_cle ? 1 : is_ale ? 2 : 3;
    cycle_checks(t);
    for (int i = 0; i < 4; ++i) {
        if ((part & only & (1u << i)) == 0) continue;
        if ((ce_low & (1u << i)) == 0) {
            log.note(t, i, "CE high", fmt("write cycle 0x%04X on a die whose CE# is high", v));
            continue;
        }
        // With data_sel = 0x2, DUT 1 gets dut_data[1] and the others get v. This holds for command
        // and address cycles too.
        const uint16_t w = (r.data_sel & (1u << i)) != 0 ? r.dut_data[i] : v;
        deliver_write(i, type, w, t);
    }
}

// Returns 0xFFFF when no die drives the bus. That value skips wmask, so on an 8-bit bus it still
// differs from a reference of 0x00FF unless the high byte is masked.
uint16_t DataPorts::read_one(int i, uint64_t t) {
    if ((ce_low & (1u << i)) == 0) {
        log.note(t, i, "CE high", "read cycle on a die whose CE# is high");
        return 0xFFFF;
    }
    nand::Device& d = devs.dut(i);
    if (d.absent()) {
        (void)d.data_out(t);
        return 0xFFFF;
    }
    return static_cast<uint16_t>(d.data_out(t) & wmask);
}

bool DataPorts::bus_taken_for_read(uint64_t t) {
    if (r.sw_data == 0) return false;
    if (machine.running()) {
        log.count(t, -1, "read while state machine runs", "processor data-port read while the state machine runs on the bus");
    } else {
        log.note(t, -1, "read while bus switched", "processor data-port read while the bus is switched to an idle state machine");
    }
    return true;
}

// Returns a mismatch mask, not data; the words read go to dut_read. A result of 0 also comes back
// when the bus is taken or in drive-only mode, so it does not prove that a compare took place.
uint16_t DataPorts::gang_read() {
    const uint64_t t = now();
    if (bus_taken_for_read(t)) return 0;
    if (machine.running()) machine.lose_bus(t);
    if (stale()) refresh();
    if ((r.pincfg & 0x40) != 0 && (r.nand_ctrl & kDataDriveBit) != 0) return 0;
    if ((r.nand_ctrl & (cle | ale)) != 0) log.count(t, -1, "read with CLE or ALE", "all-socket read with CLE or ALE set");
    cycle_checks(t);
    uint16_t m = 0;
    const bool per_dut = (r.reg26 & 0x8) != 0;
    for (int i = 0; i < 4; ++i) {
        if ((part & (1u << i)) == 0) continue;
        const uint16_t w = read_one(i, t);
        r.dut_read[i] = w;
        const uint16_t e = per_dut ? r.dut_data[i] : r.cmp_data;
        if (((w ^ e) & ~r.cmp_mask & 0xFFFF) != 0) m = static_cast<uint16_t>(m | 1u << i);
    }
    return m;
}

// reg6 = 0x1200 selects DUT 2 although only DUT 0 is active, so callers must check participation
// themselves.
int DataPorts::read_dut() const { return (r.reg6 >> 8) & 3; }

uint16_t DataPorts::single_read() {
    const uint64_t t = now();
    if (bus_taken_for_read(t)) return 0;
    if (machine.running()) machine.lose_bus(t);
    if (stale()) refresh();
    const int d = read_dut();
    // Leaves before cycle_checks(), so with drivers or power off this is the record logged, not
    // the one about the missing supply or drivers.
    if ((part & (1u << d)) == 0) {
        log.count(t, d, "single-socket read outside", fmt("single-socket read of DUT %u, which takes no part", static_cast<uint32_t>(d)));
        return 0xFFFF;
    }
    if ((r.nand_ctrl & (cle | ale)) != 0) log.count(t, d, "read with CLE or ALE", "single-socket read with CLE or ALE set");
    cycle_checks(t);
    const uint16_t w = read_one(d, t);
    r.dut_read[d] = w;
    return w;
}

void DataPorts::single_write(uint16_t v) { port_write(v, static_cast<uint8_t>(1u << read_dut())); }

}  // namespace fpga
