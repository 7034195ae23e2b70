// NANDHardwareAPI over the FPGA controller model, four simulated devices and
// the replacement host, with the few NAND sequences the tests need written
// out from the object's primitives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/NANDAPI.h"
#include "platform/fpga/FpgaController.h"
#include "platform/host/ReplacementHost.h"
#include "platform/nand/NandDevice.h"

namespace sim {

// Hands the host's outputs on to the controller model.
class Model final : public host::PlatformModel {
public:
    explicit Model(fpga::FpgaController& c) : c_(c) {}
    void drivers_enabled(bool on) override { c_.set_drivers(on); }
    void pin_level(uint32_t pin, int level) override { c_.set_pin_level(static_cast<int>(pin), level); }
    void pin_mode(uint32_t pin, int mode, int level) override {
        c_.set_pin_mode(static_cast<int>(pin), mode, level);
    }
    void pins_init() override { c_.pins_init(); }
    void supply(int n, uint16_t level, bool apply) override { c_.set_supply(n, level, apply); }
    void read_phase(int phase, int read_dut) override { c_.set_read_phase(phase, read_dut); }
    void socket_active(int dut, bool on) override { c_.set_socket_active(dut, on); }

private:
    fpga::FpgaController& c_;
};

constexpr uint32_t kPageBytes = 2112;

class Bench {
public:
    // settings: NAME=VALUE lines for the host.
    Bench(uint16_t version, uint8_t revision, const std::string& settings = "");
    ~Bench();
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    // CreateObj + Initialize; a raised error is returned (code 0: none).
    FlashProgError make(bool dutSpecificCE = false);
    // Supplies, drivers, write protect off; then the algorithm's set-up order:
    // SetFPGADefaults and SM_InitNandParameters (state machine only), InitPins
    // with this device's pins, CE low, a reset of every device.
    void bring_up();

    // ---- NAND sequences from the object's primitives ----
    void cmd(uint8_t c);
    void addr_all(uint8_t a);
    // Column 0 and the row of (block[i], page) on DUT i, one cycle per byte.
    void address(const uint32_t block[4], uint32_t page, bool rowOnly = false);
    // Status polls until every DUT is ready: answer 0 within polls, else the mask.
    uint16_t wait_ready(int polls = 600);
    // Program status (FAIL, ready, not protected) of every DUT: mismatch mask.
    uint16_t prog_status();
    void program_page(const uint32_t block[4], uint32_t page, const uint8_t* data);
    // Sets up a page read up to data output.
    void read_setup(const uint32_t block[4], uint32_t page);
    void erase_block(const uint32_t block[4]);
    // State-machine address words of (block, page), same on every DUT.
    void sm_addr(uint32_t block, uint32_t page, uint32_t out[5]) const;

    std::vector<uint8_t> device_page(int dut, uint32_t block, uint32_t page) const;
    uint64_t counted() const { return ctl.counted_diagnostics(); }

    nand::NandArray devs;
    fpga::FpgaController ctl;
    host::ReplacementHost host;
    Model model;
    NANDHardwareAPI* api = nullptr;
};

// A page of recognisable bytes.
std::vector<uint8_t> pattern_page(uint32_t seed);

}  // namespace sim
