// Streaming and OTP jobs run in a forked child on the production platform
// model (SimPlatform: the FPGA controller and four simulated devices) with
// the replacement host and its image stream. Either through the job runner
// (RunJob) or with the algorithm object driven step by step (RunRig), which
// also takes a device table with an OTP area. The child hands back a text of
// failures ("" = all held).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Checks.h"
#include "core/NandOtpInfo.h"
#include "core/stdnand.h"
#include "platform/host/ImageStream.h"
#include "platform/host/JobRunner.h"
#include "platform/host/SimPlatform.h"
#include "tests/support/BBMgr_TestScript.h"

namespace streamtest {

constexpr uint32_t kPage = 2112;
constexpr uint32_t kBlock = 64 * kPage;  // B
constexpr uint32_t kSkipScheme = 1;

// The image byte at offset i of block b: unique per block and place, with
// the bad-block mark bytes of every page erased (the image's mark check).
inline uint8_t ImageByte(uint32_t b, uint32_t i) {
    const uint32_t col = i % kPage;
    if (col == 2048 || col == 2049) return 0xFF;
    return static_cast<uint8_t>(b * 37 + i * 11 + (i >> 8));
}
// An image of `blocks` blocks of that pattern.
std::vector<uint8_t> PatternImage(uint32_t blocks);

using Checks = testchecks::Checks;

struct JobSpec {
    host::HostConfig cfg;  // fpga_kind "streaming", stream on by default
    std::vector<std::string> settings;
    std::function<void(bbmtest::TestScript&)> script;
    std::function<void(const host::OperationRecord&, host::ReplacementHost&)> after_op;
    JobSpec();
};

using JobVerify = std::function<void(const host::JobReport&, host::ReplacementHost&, host::SimPlatform&, Checks&)>;
// Runs the job through the runner; zero counted diagnostics and no host-side
// failure are checked on top.
std::string RunJob(const JobSpec& job, const JobVerify& verify);

struct RigSpec {
    host::HostConfig cfg;
    std::vector<std::string> settings;
    std::function<void(bbmtest::TestScript&)> script;
    const NAND_OTP_Info* otp = nullptr;
    // A die table (empty: the device's one die).
    std::vector<NandDieInfo> dies;
    // Sector groups, ended by an empty group (empty: the device's sector
    // ranges); with groups the 64-bit factory builds the object.
    std::vector<DEVSECTORGROUPS> groups;
    // Device profiles and faults before the job.
    std::function<void(nand::NandArray&)> devices;
    RigSpec();
};

class Rig {
public:
    explicit Rig(const RigSpec& spec);
    ~Rig();
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    StdNand& alg() { return *alg_; }
    bool alg_ok() const { return alg_ != nullptr; }
    host::ReplacementHost& host() { return *host_; }
    host::SimPlatform& sim() { return *sim_; }
    host::ImageStream& stream() { return host_->image_stream(); }

    // Runs one step as the named operation; false (error kept) when it raised.
    bool op(const std::string& name, const std::function<void()>& step);
    const FlashProgError& error() const { return error_; }
    // Initialize and PowerUp.
    bool start();
    // A window over blocks [start, start + count) of the image; with stream
    // its position is that of start under the selection as it stands.
    ImagePageInfo window(uint32_t start, uint32_t count, bool stream);
    int program(ImagePageInfo& w);
    int verify(ImagePageInfo& w);
    // Destroys the algorithm object (as signal 4 does); the rest stays.
    void finish();

private:
    std::unique_ptr<host::ReplacementHost> host_;
    std::unique_ptr<host::SimPlatform> sim_;
    std::unique_ptr<NAND_OTP_Info> otp_;
    std::vector<NandDieInfo> dies_;
    std::vector<DEVSECTORGROUPS> groups_;
    StdNand* alg_ = nullptr;
    FlashProgError error_;
};

// Runs body with a Rig in a fresh child; zero counted diagnostics, an empty
// module buffer and no host memory left after the destruction are checked on
// top.
std::string RunRig(const RigSpec& spec, const std::function<void(Rig&, Checks&)>& body);

// A scheme that hands the listed pages over in set mode, in buffers of its
// own, leaving out the DUTs of null_mask; the module's own one-page windows
// it writes the page into, as a scheme composing pages in the window would.
constexpr uint32_t kSetPageSchemeId = 996;
struct SetPages {
    std::vector<std::pair<uint32_t, uint32_t>> pages;  // (block, page)
    uint8_t null_mask = 0;
    bool write_pseudo = true;
    // Called for a listed page asked for the request's own window.
    std::function<void(uint32_t block, uint32_t page)> on_page;
};
SetPages& CurrentSetPages();

// ---- helpers for the checks ----
// Physical block of logical block l on a DUT whose bad blocks are `bad`
// (plain skip from block 0).
uint32_t SkipMap(uint32_t l, const std::vector<uint32_t>& bad);
// Whether device block `phys` of DUT d holds image block `img` (all pages).
bool BlockHolds(nand::NandArray& devs, int d, uint32_t phys, uint32_t img);
bool BlockErased(nand::NandArray& devs, int d, uint32_t phys);
std::string Debug();
int DebugCount(const std::string& part);
std::string Miscompares(const std::vector<host::MisComparePolicy::Record>& r);
std::string Hex(uint64_t v);

}  // namespace streamtest
