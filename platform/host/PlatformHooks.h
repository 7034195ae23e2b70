// The seam between the host and the simulated hardware: what the models read
// of the host's outputs, what the host hands on to them, and the factory the
// runner builds them through.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/HostConfig.h"

namespace host {

// The host's outputs the device models look at.
class HostOutputs {
public:
    virtual ~HostOutputs() = default;
    virtual uint16_t applied_supply(int n) const = 0;  // n = 1, 2, 3
    virtual int pin_level(uint32_t pin) const = 0;      // -1 never driven
    virtual bool drivers_enabled() const = 0;
};

// The built FPGA controller and devices, mapped on the bus while alive.
// The host hands each of its outputs on as it changes; the register side
// (active-DUT bits, read DUT, single-socket mode) is also written through the
// bus back door, so a model may take either.
class PlatformModel {
public:
    virtual ~PlatformModel() = default;
    virtual void drivers_enabled(bool on) { (void)on; }
    virtual void pin_level(uint32_t pin, int level) { (void)pin, (void)level; }
    virtual void pin_mode(uint32_t pin, int mode, int level) { (void)pin, (void)mode, (void)level; }
    virtual void pins_init() {}
    virtual void supply(int n, uint16_t level, bool apply) { (void)n, (void)level, (void)apply; }
    virtual void read_phase(int phase, int read_dut) { (void)phase, (void)read_dut; }
    virtual void socket_active(int dut, bool on) { (void)dut, (void)on; }
    // Bus-side and device findings for the report.
    virtual std::vector<std::string> diagnostics() const { return {}; }
    // Protocol errors counted by the controller, the devices and the bus
    // during the job; any of them fails the job.
    virtual uint64_t counted_diagnostics() const { return 0; }
    // The job is over; write device files only when allowed.
    virtual void finish(bool write_files) { (void)write_files; }
};

class PlatformFactory {
public:
    virtual ~PlatformFactory() = default;
    virtual std::unique_ptr<PlatformModel> build(const HostConfig& cfg, const HostOutputs& host) = 0;
};

}  // namespace host
