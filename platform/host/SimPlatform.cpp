#include "platform/host/SimPlatform.h"

#include <stdexcept>
#include <sys/stat.h>

#include "platform/nand/DeviceFiles.h"

namespace host {

namespace {

std::string hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", v);
    return b;
}

}  // namespace

void fpga_version_of(const HostConfig& cfg, uint16_t* version, uint8_t* revision) {
    if (cfg.fpga_version != 0) {
        *version = cfg.fpga_version;
        *revision = cfg.fpga_revision;
        return;
    }
    if (cfg.fpga_kind == "standard") {
        *version = 0x0010;
        *revision = 0;
    } else if (cfg.fpga_kind == "accelerated") {
        *version = 0xF111;
        *revision = 6;
    } else if (cfg.fpga_kind == "streaming") {
        *version = 0xF112;
        *revision = 2;
    } else {
        throw std::invalid_argument("unknown FPGA kind \"" + cfg.fpga_kind + "\"");
    }
}

SimPlatform::SimPlatform(const HostConfig& cfg) : devices_dir_(cfg.devices_dir) {
    const nand::Profile job_device;
    // Held before the folder is looked at, new or not: a second job on the
    // same folder is refused rather than overwriting this one's devices.
    if (!devices_dir_.empty()) {
        (void)nand::device_folder_state(devices_dir_);  // names a path that is not a folder
        folder_lock_.reset(new nand::FolderLock(devices_dir_));
    }
    const nand::FolderState state =
        devices_dir_.empty() ? nand::FolderState::kMissing : nand::device_folder_state(devices_dir_);
    if (state == nand::FolderState::kDevices) {
        if (!cfg.factory_bad.empty())
            throw std::invalid_argument("--bad describes new devices, but device folder " + devices_dir_ +
                                        " already holds devices (their factory bad blocks are in devices.json)");
        nand::load_device_folder(devices_dir_, devices_, &job_device.geo);
        if (devices_.populated_mask() != cfg.sockets)
            throw std::invalid_argument("device folder " + devices_dir_ + " holds devices for the DUT mask " +
                                        hex(devices_.populated_mask()) + ", but --sockets is " + hex(cfg.sockets));
    } else {
        for (const auto& fb : cfg.factory_bad) {
            if (fb.dut < 0 || fb.dut >= nand::kDuts || ((cfg.sockets >> fb.dut) & 1u) == 0)
                throw std::invalid_argument("--bad names DUT " + std::to_string(fb.dut) +
                                            ", which --sockets " + hex(cfg.sockets) + " leaves empty");
        }
        for (int i = 0; i < nand::kDuts; ++i) {
            nand::Profile p = job_device;
            p.populated = ((cfg.sockets >> i) & 1u) != 0;
            for (const auto& fb : cfg.factory_bad) {
                if (fb.dut != i) continue;
                for (uint32_t b : fb.blocks) {
                    if (b >= p.geo.blocks)
                        throw std::invalid_argument("--bad block " + std::to_string(b) + " is beyond the device (" +
                                                    std::to_string(p.geo.blocks) + " blocks)");
                    p.factory_bad.push_back(b);
                }
            }
            devices_.configure(i, p);
        }
    }

    std::vector<fpga::FpgaHook> hooks;
    for (const std::string& f : cfg.faults) {
        if (f.rfind("fpga:", 0) == 0) {
            hooks.push_back(fpga::parse_fpga_hook(f));
            continue;
        }
        const nand::ParsedFault pf = nand::parse_fault(f, job_device.geo);
        if (!devices_.dut(pf.dut).profile().populated)
            throw std::invalid_argument("--fault \"" + f + "\" names DUT " + std::to_string(pf.dut) +
                                        ", which is not populated");
        devices_.dut(pf.dut).add_fault(pf.spec);
    }

    uint16_t version = 0;
    uint8_t revision = 0;
    fpga_version_of(cfg, &version, &revision);
    fpga_.reset(new fpga::FpgaController(version, revision, devices_));
    for (const auto& h : hooks) fpga_->add_hook(h);
    fpga_->map();
}

SimPlatform::~SimPlatform() {
    if (fpga_) fpga_->unmap();
}

void SimPlatform::drivers_enabled(bool on) { fpga_->set_drivers(on); }
void SimPlatform::pin_level(uint32_t pin, int level) { fpga_->set_pin_level(static_cast<int>(pin), level); }
void SimPlatform::pin_mode(uint32_t pin, int mode, int level) {
    fpga_->set_pin_mode(static_cast<int>(pin), mode, level);
}
void SimPlatform::pins_init() { fpga_->pins_init(); }
void SimPlatform::supply(int n, uint16_t level, bool apply) { fpga_->set_supply(n, level, apply); }
void SimPlatform::read_phase(int phase, int read_dut) { fpga_->set_read_phase(phase, read_dut); }
void SimPlatform::socket_active(int dut, bool on) { fpga_->set_socket_active(dut, on); }

uint64_t SimPlatform::counted_diagnostics() const { return fpga_->counted_diagnostics(); }

std::vector<std::string> SimPlatform::diagnostics() const {
    std::vector<std::string> out;
    if (devices_.diag().counted()) out.push_back("devices: " + devices_.diag().counted_text());
    return out;
}

void SimPlatform::finish(bool write_files) {
    finished_with_files_ = write_files ? 1 : 0;
    if (!write_files || devices_dir_.empty()) return;
    nand::save_device_folder(devices_dir_, devices_);
}

std::unique_ptr<PlatformModel> SimPlatformFactory::build(const HostConfig& cfg, const HostOutputs&) {
    auto m = std::make_unique<SimPlatform>(cfg);
    last_ = m.get();
    return m;
}

}  // namespace host
