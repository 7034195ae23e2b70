// The FPGA NAND controller behind the bus: data ports with the hardware
// compare, the per-DUT registers, the NAND state machine, the streaming
// engine and the block RAMs, over four simulated NAND devices. The host
// drives its pins, drivers and supplies through the hooks below; the module
// reaches everything else through bus registers only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/fpga/AddressMap.h"
#include "platform/nand/NandDevice.h"

namespace fpga {

enum class Kind { Standard, Tsop16, Accelerated, Streaming, Unknown };
// The kind the module derives from the version word.
Kind kind_of(uint16_t version);
const char* kind_name(Kind k);

// The host's image stream, pulled one 512-byte sector per call by the
// streaming engine. false = the source failed (error bit 0x1000).
class StreamSource {
public:
    virtual ~StreamSource() = default;
    virtual bool read_sector(uint8_t* out512) = 0;
};

enum class Ram { PageBuf0, AddrRam, PageBuf1, VqPageRam };

// Controller-side faults (also `--fault fpga:...`).
struct FpgaHook {
    enum class Kind { RegStuck, RamBad, SmHang, SmStatus, CompqInvalid, LoadHang, LoadError, BramAddrXor };
    Kind kind = Kind::SmHang;
    std::string reg;      // RegStuck: register name (see register_names())
    Ram ram = Ram::PageBuf0;
    uint32_t a = 0;       // RegStuck bit / RamBad word / SmStatus bits / LoadError bits / xor mask
    uint32_t mask = 0;    // RamBad mask
    uint32_t value = 0;   // RegStuck 0|1 / RamBad value
    bool once = false;
};
// Parses "fpga:HOOK[:ARG...]". Throws std::invalid_argument.
FpgaHook parse_fpga_hook(const std::string& text);
// Names RegStuck accepts, comma separated.
std::string register_names();

class FpgaController {
public:
    FpgaController(uint16_t version, uint8_t revision, nand::NandArray& devices);
    ~FpgaController();
    FpgaController(const FpgaController&) = delete;
    FpgaController& operator=(const FpgaController&) = delete;

    // Puts the regions of this kind into bus::the_map() / takes them out.
    void map();
    void unmap();

    Kind kind() const { return kind_; }
    uint16_t version() const { return version_; }
    uint8_t revision() const { return revision_; }
    nand::NandArray& devices() { return devs_; }

    // ---- host hooks ----
    void set_drivers(bool on);                       // EnableDrivers
    void set_pin_level(int pin, int level);          // PinLevelSet: CE pin 8, WP# pin 12, others recorded
    void set_pin_mode(int pin, int mode, int level); // PinModeSet
    void pins_init();                                // PinsInit: clears the recorded modes
    void set_supply(int which, uint16_t level, bool apply);  // Supply1..3LevelSet
    // ReadPhaseSet: 2 selects read_dut on the single-socket port (register 6
    // bits 8-9, register 5 bit 9); 1 goes back to the command phase.
    void set_read_phase(int phase, int read_dut);
    // Socket participation: register 6 bit 12 + dut (SocketStateSet 1 / 4).
    void set_socket_active(int dut, bool on);
    uint8_t active_mask() const;
    int pin_level(int pin) const;

    // ---- streaming, host side ----
    void set_stream_source(StreamSource* s);
    // Puts bytes (at most 0x2000) at half * 0x2000 as a 16-sector load and
    // sets the half bit; the engine is busy for the load's time.
    void prefetch(const uint8_t* data, uint32_t bytes, int half);
    // Marks the whole stream buffer as never loaded (a seek).
    void stream_invalidate();
    uint32_t stream_len1() const;
    uint32_t stream_len2() const;
    uint64_t stream_bytes_consumed() const;

    // ---- faults ----
    void add_hook(const FpgaHook& h);
    void clear_hooks();

    // ---- inspection (no time, no side effects) ----
    uint32_t peek_reg(uint32_t nand_off) const;
    uint8_t* ram_bytes(Ram r);
    uint32_t ram_size(Ram r) const;
    bool sm_busy_now();
    uint64_t sm_starts() const;
    nand::DiagLog& diag() { return devs_.diag(); }
    // Counted records of the controller, the devices and the bus map's
    // unmapped or misaligned accesses since map().
    uint64_t counted_diagnostics() const;

    struct Impl;

private:
    Kind kind_;
    uint16_t version_;
    uint8_t revision_;
    nand::NandArray& devs_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace fpga
