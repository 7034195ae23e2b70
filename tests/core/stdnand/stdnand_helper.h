// Jobs of the NAND algorithm run end to end in a forked child: the job
// runner, the replacement host, the FPGA controller model and four simulated
// devices, with the scriptable test scheme. The child checks what it wants and
// hands back a text of failures ("" = all held).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Checks.h"
#include "core/stdnand.h"
#include "platform/fpga/FpgaController.h"
#include "platform/host/JobRunner.h"
#include "platform/nand/NandDevice.h"
#include "tests/support/BBMgr_TestScript.h"

namespace stdnandtest {

// A test scheme that also hands the core new bad blocks to mark
// (GetBlocksToMarkBad), which the general test scheme cannot.
constexpr uint32_t kMarkingSchemeId = 998;
struct MarkRequest {
    int answer = 2;                         // 0 mark, 1 count only, 2 nothing
    std::vector<uint32_t> blocks[4];        // per DUT
    int pages = 1;                          // pages to program per block
    std::vector<uint8_t> page;              // bytes written into the mark page data (from byte 0)
};
MarkRequest& CurrentMarkRequest();

// Counted protocol diagnostics of the simulated devices and the controller.
struct SimState {
    nand::NandArray* devices = nullptr;
    fpga::FpgaController* fpga = nullptr;
};

struct Job {
    std::vector<std::string> ops = {"initialize"};
    std::vector<std::string> settings;  // NAME=VALUE
    uint8_t sockets = 0xF;
    std::string fpga_kind = "standard";
    uint16_t fpga_version = 0x0010;
    uint8_t fpga_revision = 0;
    bool simulate = true;  // false: plain registers, no devices
    host::MisCompareConfig miscompare;
    uint32_t abort_after_calls = 0;
    host::HostMemoryConfig memory;
    std::function<void(host::HostConfig&)> configure;
    std::function<void(bbmtest::TestScript&)> script;
    // Before the job: device contents, factory marks, faults.
    std::function<void(nand::NandArray&)> devices;
    std::function<void(const host::OperationRecord&, host::ReplacementHost&, SimState&)> after_op;
};

using Checks = testchecks::Checks;

using Verify = std::function<void(const host::JobReport&, host::ReplacementHost&, SimState&, Checks&)>;

// Runs the job in a fresh child and the verification there; "" when all held.
// The default checks (zero counted diagnostics of the simulated devices, an
// empty module buffer after the destruction) come on top.
std::string RunJob(const Job& job, const Verify& verify);

// A job without the load module and the runner: the test creates the
// algorithm object itself and calls any of its steps directly (those the
// host never calls, such as the marking steps of the first program).
class Direct {
public:
    Direct(const Job& job);
    ~Direct();
    Direct(const Direct&) = delete;
    Direct& operator=(const Direct&) = delete;

    StdNand& alg() { return *alg_; }
    bool alg_ok() const { return alg_ != nullptr; }
    host::ReplacementHost& host() { return *host_; }
    nand::NandArray& devices();
    fpga::FpgaController& fpga();
    // Runs one step as the named operation; false (error kept) when it raised.
    bool op(const std::string& name, const std::function<void()>& step);
    const FlashProgError& error() const { return error_; }
    std::string log_text() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::unique_ptr<host::ReplacementHost> host_;
    StdNand* alg_ = nullptr;
    FlashProgError error_;
};

// Runs body with a Direct job in a fresh child; "" when all held (counted
// device diagnostics and leftover module-buffer elements fail it too).
std::string RunDirect(const Job& job, const std::function<void(Direct&, Checks&)>& body);

// Helpers for the verifications.
const host::OperationRecord* FindOp(const host::JobReport& r, const std::string& name, int nth = 0);
bool LogHas(const host::JobReport& r, const std::string& part);
int LogCount(const host::JobReport& r, const std::string& part);
std::string OpSummary(const host::OperationRecord* o);
std::string MiscompareText(const host::JobReport& r);

}  // namespace stdnandtest
