// The simulated programming hardware a job runs on: the FPGA NAND controller
// and four NAND devices, built from the job's configuration (FPGA kind and
// version, populated sockets, factory bad blocks, faults, device folder).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/fpga/FpgaController.h"
#include "platform/host/PlatformHooks.h"
#include "platform/nand/DeviceFiles.h"
#include "platform/nand/NandDevice.h"

namespace host {

// The FPGA version and revision a configuration names (its kind's preset
// when no version is given). Throws std::invalid_argument for an unknown kind.
void fpga_version_of(const HostConfig& cfg, uint16_t* version, uint8_t* revision);

class SimPlatform final : public PlatformModel {
public:
    // Throws std::runtime_error / std::invalid_argument with a message for the
    // operator (bad fault spec, unreadable or mismatching device folder).
    explicit SimPlatform(const HostConfig& cfg);
    ~SimPlatform() override;

    void drivers_enabled(bool on) override;
    void pin_level(uint32_t pin, int level) override;
    void pin_mode(uint32_t pin, int mode, int level) override;
    void pins_init() override;
    void supply(int n, uint16_t level, bool apply) override;
    void read_phase(int phase, int read_dut) override;
    void socket_active(int dut, bool on) override;
    std::vector<std::string> diagnostics() const override;
    void finish(bool write_files) override;
    // How the runner ended the job: -1 not yet, 0 without files, 1 with them.
    int finished_with_files() const { return finished_with_files_; }

    nand::NandArray& devices() { return devices_; }
    fpga::FpgaController& fpga() { return *fpga_; }
    // Virtual time the devices were busy is the clock's; counted protocol
    // errors of the devices and the controller.
    uint64_t counted_diagnostics() const override;

private:
    int finished_with_files_ = -1;
    std::string devices_dir_;
    std::unique_ptr<nand::FolderLock> folder_lock_;  // held from before the check to the end of the job
    nand::NandArray devices_;
    std::unique_ptr<fpga::FpgaController> fpga_;
};

class SimPlatformFactory final : public PlatformFactory {
public:
    std::unique_ptr<PlatformModel> build(const HostConfig& cfg, const HostOutputs& host) override;
    // The model of the last build (owned by the runner), for reports and tests.
    SimPlatform* last() const { return last_; }

private:
    SimPlatform* last_ = nullptr;
};

}  // namespace host
