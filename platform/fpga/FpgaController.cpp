// The controller: owns its parts (the register file and block RAMs, the data
// ports, the state machine, the streaming engine, the fault hooks), puts
// their regions on the bus and takes the host's calls.
#include "platform/fpga/FpgaController.h"

#include <algorithm>

#include "platform/board/busmap.h"
#include "platform/fpga/DataPorts.h"
#include "platform/fpga/FaultHooks.h"
#include "platform/fpga/Registers.h"
#include "platform/fpga/StateMachine.h"
#include "platform/fpga/StreamEngine.h"

namespace fpga {

// A zero top nibble is enough for Standard, so 0x0123 qualifies. The other kinds need an exact
// match, and a neighbour such as 0xF113 is Unknown.
Kind kind_of(uint16_t version) {
    if ((version & 0xF000) == 0) return Kind::Standard;
    if (version == 0xF019) return Kind::Tsop16;
    if (version == 0xF110 || version == 0xF111) return Kind::Accelerated;
    if (version == 0xF112) return Kind::Streaming;
    return Kind::Unknown;
}

// Returns string literals, so the pointer stays valid and must not be freed.
const char* kind_name(Kind k) {
    switch (k) {
        case Kind::Standard: return "standard";
        case Kind::Tsop16: return "x16 TSOP";
        case Kind::Accelerated: return "accelerated";
        case Kind::Streaming: return "streaming";
        default: return "unknown";
    }
}

bus::BusAddr resource_addr(int id) {
    switch (id) {
        // Registers lie 4 bytes apart: id 2 gives 0xFA800000 + 0x10 + 8 = 0xFA800018.
        case 0: case 1: case 2: case 3: return nand_addr(kDutData0 + 4u * static_cast<uint32_t>(id));
        case 4: return nand_addr(kNandCtrl);
        case 5: return socket_addr(kRegMode);
        case 6: return socket_addr(kRegDutCtrl);
        case 7: return nand_addr(kDutDataSel);
        case 8: return socket_addr(kRegPinCfg);
        case 9: return socket_addr(kRegPinCfg2);
        case 12: return socket_addr(kRegVersion);
        // Ids 13-16 map to DUTs 0-3, so id 14 is DUT 1 at offset 0x24.
        case 13: case 14: case 15: case 16: return nand_addr(kDutRead0 + 4u * static_cast<uint32_t>(id - 13));
        case 21: return socket_addr(kRegPinFunc);
        case 26: return socket_addr(kRegModeCtrl);
        default: return bus::BusAddr(0);
    }
}

// ---------------------------------------------------------------------------

struct FpgaController::Impl {
    // Members are constructed in this order and destroyed in reverse, so the hooks and registers
    // exist before the engines that refer to them and outlast them.
    FaultHooks hooks;
    Registers regs;
    DataPorts ports;
    StateMachine machine;
    StreamEngine stream;
    bool mapped = false;
    // The map's diagnostic count when the regions were last mapped; counted_diagnostics()
    // subtracts it so that earlier bus records are left out.
    uint64_t bus_diag_base = 0;

    // The parts refer to each other in a circle. regs receives ports, machine and stream before
    // these are constructed, so its constructor may bind the references but must not use the
    // objects behind them.
    Impl(nand::NandArray& d, Kind k, uint16_t v, uint8_t r)
        : regs(k, v, r, d, hooks, ports, machine, stream),
          ports(d, regs, hooks, machine),
          machine(d, regs, hooks, ports, stream),
          stream(d, regs, hooks, machine) {}

    // Puts the two register pages on the bus, and the block RAMs only where the has_ flags say
    // this controller has them. An overlap with a foreign region throws part way through, before
    // mapped is set.
    void map_all() {
        bus::BusMap& m = bus::the_map();
        m.map(bus::BusAddr(kSocketBase), kSocketPageBytes, regs.sock);
        m.map(bus::BusAddr(kNandBase), kNandRegBytes, regs.regs);
        if (regs.has_pb0) m.map(nand_addr(kPageBuf0), kPageBufBytes, regs.pb0);
        if (regs.has_addr) m.map(nand_addr(kAddrRam), kAddrRamBytes, regs.addr_ram);
        if (regs.has_pb1) m.map(nand_addr(kPageBuf1), kPageBufBytes, regs.pb1);
        if (regs.has_vq) {
            m.map(nand_addr(kVqPageRam), kVqRamBytes, regs.vqram);
            m.map(nand_addr(kStreamBuf), kVqRamBytes, stream.region);
        }
        mapped = true;
        // Taken last, so that the count starts once the regions are in place.
        bus_diag_base = m.diagnostic_count();
    }

    // Also names regions that were never mapped, and the destructor calls this even without a
    // prior map(), so unmap_region() has to accept a region that is not in the map.
    void unmap_all() {
        bus::BusMap& m = bus::the_map();
        m.unmap_region(regs.sock);
        m.unmap_region(regs.regs);
        m.unmap_region(regs.pb0);
        m.unmap_region(regs.addr_ram);
        m.unmap_region(regs.pb1);
        m.unmap_region(regs.vqram);
        m.unmap_region(stream.region);
        mapped = false;
    }
};

// impl_ is built from kind_, and members are initialised in declaration order, so the class must
// declare kind_ ahead of impl_.
FpgaController::FpgaController(uint16_t version, uint8_t revision, nand::NandArray& devices)
    : kind_(kind_of(version)), version_(version), revision_(revision), devs_(devices),
      impl_(new Impl(devices, kind_, version, revision)) {}

FpgaController::~FpgaController() {
    // Runs while the regions still exist, so the shared map is not left pointing at destroyed
    // ones.
    if (impl_) impl_->unmap_all();
}

void FpgaController::map() { impl_->map_all(); }
void FpgaController::unmap() { impl_->unmap_all(); }

// Like the other setters that affect participation, this only stores the value and marks the cache
// dirty; the data ports work out the effect at their next access.
void FpgaController::set_drivers(bool on) {
    impl_->ports.drivers = on;
    impl_->ports.dirty = true;
}

void FpgaController::set_pin_level(int pin, int level) {
    if (pin < 0 || pin > 255) return;
    impl_->ports.pin_lvl[static_cast<size_t>(pin)] = static_cast<int8_t>(level != 0 ? 1 : 0);
    // Pin 12 is the write-protect line shared by all devices: level 0 asserts it on each of them
    // at once. It is forwarded here because refresh() does not look at this pin.
    if (pin == 12) {
        for (int i = 0; i < nand::kDuts; ++i) devs_.dut(i).set_wp_pin_low(level == 0);
    }
    impl_->ports.dirty = true;
}

// A pin outside 0-255 reads as 0, the same as a low pin.
int FpgaController::pin_level(int pin) const {
    return pin < 0 || pin > 255 ? 0 : impl_->ports.pin_lvl[static_cast<size_t>(pin)];
}

void FpgaController::set_pin_mode(int pin, int mode, int level) {
    if (pin < 0 || pin > 255) return;
    impl_->ports.pin_mode[static_cast<size_t>(pin)] = static_cast<int8_t>(mode);
    (void)level;
    impl_->ports.dirty = true;
}

// Clears the modes but leaves the levels alone. In pin-decoded mode, data cycles are then reported
// until the control pins are set up again.
void FpgaController::pins_init() {
    impl_->ports.pin_mode.fill(0);
    impl_->ports.dirty = true;
}

void FpgaController::set_supply(int which, uint16_t level, bool apply) {
    devs_.set_supply(which, level, apply, now());
    // Participation depends on whether the devices are powered, so a supply change must refresh
    // it.
    impl_->ports.dirty = true;
}

// Phase 2 turns on single-socket mode and selects the DUT to read: read_dut 2 changes reg6 from
// 0xF100 to 0xF200. Any other phase clears the mode bit alone, leaving the last selected DUT in
// reg6.
void FpgaController::set_read_phase(int phase, int read_dut) {
    Impl& m = *impl_;
    if (phase == 2) {
        m.regs.reg6 = static_cast<uint16_t>((m.regs.reg6 & ~0x300u) | (static_cast<uint32_t>(read_dut & 3) << 8));
        m.regs.reg5 = static_cast<uint16_t>(m.regs.reg5 | 0x200);
    } else {
        m.regs.reg5 = static_cast<uint16_t>(m.regs.reg5 & ~0x200u);
    }
    m.ports.dirty = true;
}

void FpgaController::set_socket_active(int dut, bool on) {
    Impl& m = *impl_;
    // DUT 3 is bit 15, 0x8000. The index wraps at 4, so 4 would address DUT 0.
    const uint16_t bit = static_cast<uint16_t>(1u << (12 + (dut & 3)));
    m.regs.reg6 = on ? static_cast<uint16_t>(m.regs.reg6 | bit) : static_cast<uint16_t>(m.regs.reg6 & ~bit);
    m.ports.dirty = true;
}

// The mask as the register holds it, which can include positions that are empty or unpowered and
// so take no part in cycles.
uint8_t FpgaController::active_mask() const { return static_cast<uint8_t>((impl_->regs.reg6 >> 12) & 0xF); }

// The engine keeps the pointer, so the source must stay alive until another one is set or the
// controller is gone.
void FpgaController::set_stream_source(StreamSource* s) { impl_->stream.src = s; }

void FpgaController::prefetch(const uint8_t* data, uint32_t bytes, int half) { impl_->stream.prefetch(data, bytes, half); }

void FpgaController::stream_invalidate() { impl_->stream.invalidate(); }

uint32_t FpgaController::stream_len1() const { return impl_->regs.vq_len1; }
uint32_t FpgaController::stream_len2() const { return impl_->regs.vq_len2; }
uint64_t FpgaController::stream_bytes_consumed() const { return impl_->stream.consumed; }
uint64_t FpgaController::sm_starts() const { return impl_->machine.starts; }

void FpgaController::add_hook(const FpgaHook& h) { impl_->hooks.add(h, impl_->regs); }

void FpgaController::clear_hooks() { impl_->hooks.clear(impl_->regs); }

uint32_t FpgaController::peek_reg(uint32_t nand_off) const { return impl_->regs.window_read(false, nand_off, 4, true); }

// Gives the RAM's own storage: access through it charges no bus time and does not pass through the
// region. ram_size() gives the limit in bytes.
uint8_t* FpgaController::ram_bytes(Ram r) { return impl_->regs.ram(r).mem.data(); }
uint32_t FpgaController::ram_size(Ram r) const { return static_cast<uint32_t>(impl_->regs.ram(r).mem.size()); }

bool FpgaController::sm_busy_now() {
    // The machine must catch up with the virtual clock first, or a run that should have ended by
    // now could still count as busy.
    impl_->machine.advance(now());
    return impl_->machine.running();
}

uint64_t FpgaController::counted_diagnostics() const {
    const uint64_t b = bus::the_map().diagnostic_count();
    // The map's count can be cleared while the controller is mapped. With a base of 10, a count of
    // 13 gives 3, but a count of 2 after a clear gives 0 instead of wrapping to a huge number.
    const uint64_t bus_part = impl_->mapped && b >= impl_->bus_diag_base ? b - impl_->bus_diag_base : 0;
    return devs_.diag().counted() + bus_part;
}


}  // namespace fpga
