// The concrete host interface object handed to the module: settings, event
// log, host memory, sockets, selections, failure policy, image windows and the
// records tests and the report read.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/include/FlashProgAPI.h"
#include "platform/host/Diagnostics.h"
#include "platform/host/EventLog.h"
#include "platform/host/HostConfig.h"
#include "platform/host/HostMemory.h"
#include "platform/host/ImageStore.h"
#include "platform/host/MisComparePolicy.h"
#include "platform/host/PlatformHooks.h"
#include "platform/host/Selection.h"
#include "platform/host/Settings.h"
#include "platform/host/SocketTable.h"

namespace fpga {
class FpgaController;
}

namespace host {

class ImageStream;

// Job type from the operation list: program 1, else verify 2, else read 3, else 0.
int job_type_of(const std::vector<std::string>& ops);
// The host's operation code for CurrentOpGet word 0.
uint32_t op_code_of(const std::string& op, int job_type);

class ReplacementHost final : public FlashProgAPI, public HostOutputs {
public:
    struct SupplyCall {
        int supply;
        uint16_t level;
        bool apply;
    };
    struct PinCall {
        uint32_t pin;
        int level;
    };
    struct PinMode {
        uint32_t pin;
        int mode;
        int level;
    };

    ReplacementHost(const HostConfig& cfg, Settings settings);
    ~ReplacementHost() override;

    // ---- ProgAPI ----
    void Supply1LevelSet(uint16_t level, bool apply) override;
    void Supply2LevelSet(uint16_t level, bool apply) override;
    void Supply3LevelSet(uint16_t level, bool apply) override;
    uint32_t BaseAddrGet() override;
    bus::BusAddr GangSktBaseAddrGet() override;
    bus::BusAddr SingleSktBaseAddrGet() override;
    bus::BusAddr CompareDataRegAddrGet() override;
    bus::BusAddr CompareMaskRegAddrGet() override;

    // ---- FlashProgAPI ----
    void PinLevelSet(PIN_NAME_E pin, PIN_LEVEL_E level, int a, int b) override;
    int SysEvtChk() override;
    void PinModeSet(PIN_NAME_E pin, int mode, PIN_LEVEL_E level) override;
    void Delay(uint32_t us) override;
    void ShortDelay(uint32_t units) override;
    const char* InfoStringGet(int index) override;
    bool OptionGet(int id) override;
    void PinsInit(int count) override;
    uint8_t MisCompare(AlgorithmTypes::DEV_OP_E op, uint8_t dutMask, uint32_t address,
                       uint16_t data) override;
    bool SectorEnableGet(int group, uint32_t block) override;
    void SectorEnableSet(int group, uint32_t block, bool on) override;
    void SectorEnableCommit() override;
    void AccessTimeSet(int t) override;
    void* MemAlloc(uint32_t bytes) override;
    void MemFree(void* p) override;
    bool SFValueGet(const char* name, uint32_t* value) override;
    bool SFStringGet(const char* name, char** text) override;
    void EvtLogPost(const char* text) override;
    bool PinAvailable(PIN_NAME_E pin) override;
    [[noreturn]] void ExceptionThrow(uint32_t code, uint16_t line, const char* file,
                                     const char* text) override;
    void SocketStateSet(int state, uint16_t socket) override;
    int SocketStateGet(uint16_t socket) override;
    uint32_t* CurrentOpGet() override;
    uint32_t WorkSpaceGet(void** buf) override;
    uint32_t ImageBufGet(uint32_t offset, uint8_t** data, uint32_t length) override;
    void ReadPhaseSet(int phase) override;
    bus::BusAddr HWRegAddrGet(int id) override;
    void ScanFailSet(int state) override;
    void EnableDrivers(bool on) override;
    int JobTypeGet() override;
    bool VQ_ImageStreamCtrl(int cmd, uint64_t* a, uint64_t* position, uint64_t* c) override;

    // ---- HostOutputs ----
    uint16_t applied_supply(int n) const override;
    int pin_level(uint32_t pin) const override;
    bool drivers_enabled() const override { return drivers_; }

    // ---- the runner's side ----
    // Hands the host's outputs on to the model from now on.
    void attach_model(PlatformModel* m);
    // Job start: sockets populated and their bits written.
    void start_job();
    // Operation context: name and CurrentOpGet word 0; the window index in word 2.
    void begin_operation(const std::string& name);
    void set_window_index(uint32_t i) { op_record_[2] = i; }
    const std::string& operation() const { return operation_; }
    // The device tables read after the handshake.
    void set_device(const DEVPINS* pins, uint32_t num_sectors);
    // The operator's image; InfoStringGet(18) answers its size from then on.
    void load_image(const std::vector<uint8_t>& bytes);
    // The read socket: register 6 bits 8-9; -1 when no DUT is active.
    int choose_read_dut();
    // The streaming engine the image stream feeds (attach_model finds the
    // simulated platform's own; other models hand theirs in here).
    void attach_stream(fpga::FpgaController* engine);

    // ---- records ----
    Diagnostics& diagnostics() { return diag_; }
    Settings& settings() { return settings_; }
    EventLog& event_log() { return log_; }
    HostMemory& memory() { return mem_; }
    SocketTable& sockets() { return sockets_; }
    Selection& selection() { return selection_; }
    MisComparePolicy& policy() { return policy_; }
    ImageStore& image() { return image_; }
    ImageStream& image_stream() { return *stream_; }
    const std::vector<std::string>& usage_errors() const { return usage_errors_; }
    const std::vector<SupplyCall>& supply_calls() const { return supply_calls_; }
    const std::vector<PinCall>& pin_calls() const { return pin_calls_; }
    const std::vector<PinMode>& pin_modes() const { return pin_modes_; }
    const std::vector<int>& access_times() const { return access_times_; }
    const std::vector<int>& scan_fail_calls() const { return scan_fail_calls_; }
    bool scan_open() const { return scan_open_; }
    const std::vector<bool>& driver_calls() const { return driver_calls_; }
    uint32_t sys_evt_calls() const { return sys_evt_calls_; }
    bool abort_seen() const { return abort_seen_; }
    uint32_t exceptions_thrown() const { return exceptions_thrown_; }
    uint64_t calls(const std::string& name) const;
    const std::unordered_map<std::string, uint64_t>& call_counts() const { return calls_; }
    int read_dut() const { return read_dut_; }
    std::set<uint32_t>& available_pins() { return pins_available_; }

private:
    void count(const char* name) { ++calls_[name]; }
    void supply(int n, uint16_t level, bool apply);

    HostConfig cfg_;
    Diagnostics diag_;
    Settings settings_;
    EventLog log_;
    HostMemory mem_;
    SocketTable sockets_;
    Selection selection_;
    MisComparePolicy policy_;
    ImageStore image_;
    std::unique_ptr<ImageStream> stream_;
    PlatformModel* model_ = nullptr;

    std::unordered_map<std::string, uint64_t> calls_;
    std::vector<std::string> usage_errors_;
    std::array<uint16_t, 3> pending_{};
    std::array<uint16_t, 3> applied_{};
    std::vector<SupplyCall> supply_calls_;
    std::map<uint32_t, int> pins_;
    std::vector<PinCall> pin_calls_;
    std::vector<PinMode> pin_modes_;
    std::vector<int> access_times_;
    std::vector<int> scan_fail_calls_;
    bool scan_open_ = false;
    bool drivers_ = false;
    std::vector<bool> driver_calls_;
    uint32_t sys_evt_calls_ = 0;
    bool abort_seen_ = false;
    uint32_t exceptions_thrown_ = 0;
    std::array<uint32_t, 4> op_record_{};
    std::string operation_;
    int job_type_;
    std::vector<uint8_t> work_space_;
    std::string info_image_size_;
    std::map<std::string, std::vector<char>> string_copies_;
    std::set<uint32_t> pins_available_;
    int read_dut_ = -1;
};

}  // namespace host
