// The FPGA controller and four simulated devices as the runner's platform
// model, fed by the host's pin, supply, driver, read-phase and socket calls.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/fpga/FpgaController.h"
#include "platform/host/PlatformHooks.h"
#include "platform/nand/NandDevice.h"

namespace hosttest {

class SimModel : public host::PlatformModel {
public:
    explicit SimModel(const host::HostConfig& cfg) : fpga_(cfg.fpga_version, cfg.fpga_revision, devices_) {
        for (int i = 0; i < 4; ++i) {
            nand::Profile p;
            p.populated = ((cfg.sockets >> i) & 1u) != 0;
            devices_.configure(i, p);
        }
        fpga_.map();
    }
    ~SimModel() override { fpga_.unmap(); }

    void drivers_enabled(bool on) override { fpga_.set_drivers(on); }
    void pin_level(uint32_t pin, int level) override { fpga_.set_pin_level(static_cast<int>(pin), level); }
    void pin_mode(uint32_t pin, int mode, int level) override {
        fpga_.set_pin_mode(static_cast<int>(pin), mode, level);
    }
    void pins_init() override { fpga_.pins_init(); }
    void supply(int n, uint16_t level, bool apply) override { fpga_.set_supply(n, level, apply); }
    void read_phase(int phase, int read_dut) override { fpga_.set_read_phase(phase, read_dut); }
    void socket_active(int dut, bool on) override { fpga_.set_socket_active(dut, on); }
    std::vector<std::string> diagnostics() const override {
        std::vector<std::string> out;
        if (devices_.diag().counted()) out.push_back("devices: " + devices_.diag().counted_text());
        return out;
    }
    void finish(bool write_files) override { finished_with_files_ = write_files ? 1 : 0; }

    nand::NandArray devices_;
    fpga::FpgaController fpga_;
    int finished_with_files_ = -1;
};

class SimFactory : public host::PlatformFactory {
public:
    std::unique_ptr<host::PlatformModel> build(const host::HostConfig& cfg, const host::HostOutputs&) override {
        auto m = std::make_unique<SimModel>(cfg);
        model_ = m.get();
        return m;
    }
    SimModel* model_ = nullptr;
};

}  // namespace hosttest
