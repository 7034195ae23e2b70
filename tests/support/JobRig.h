// The job rig: one job run end to end in a forked child (one job per module
// life) through the job runner, the replacement host and the simulated FPGA
// and four devices. The child checks the devices and the report there and
// hands back a text of failures ("" = all held). Beside it: checks, a
// device-page reader and a temporary folder.
//
//   jobrig::Job job;
//   job.scheme = 98;
//   job.factory_bad = {{{3}, {0, 5}, {}, {7}}};
//   EXPECT_EQ(jobrig::RunJob(job, [](const jobrig::JobRun& run, jobrig::Checks& c) {
//       jobrig::ExpectBlock(c, run, 0, 3, jobrig::KthGood({3}, 3));
//   }), "");
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Checks.h"
#include "platform/host/JobRunner.h"
#include "platform/nand/NandDevice.h"

namespace jobrig {

constexpr uint32_t kPageBytes = 2112;
constexpr uint32_t kMainBytes = 2048;
constexpr uint32_t kPages = 64;
constexpr uint32_t kBlockBytes = kPageBytes * kPages;
constexpr uint32_t kDevBlocks = 1024;

using BadSets = std::array<std::vector<uint32_t>, 4>;

struct Job {
    uint32_t scheme = 1;
    std::vector<std::string> settings;  // NAME=VALUE besides the scheme id
    std::vector<std::string> ops = host::default_ops();
    std::vector<host::BlockRange> blocks{{0, 7}};  // group 1 (program, verify, read)
    std::optional<std::vector<host::BlockRange>> erase_blocks;  // group 0; unset: as blocks
    BadSets factory_bad;  // the device's standard marks (spare byte 0 of pages 0 and 1)
    std::string fpga_kind = "accelerated";
    uint32_t pattern_blocks = 16;  // image blocks of pattern data; the rest is the host's 0xFF padding
    std::optional<std::vector<uint8_t>> image;  // the image bytes instead of the pattern
    std::function<void(std::vector<uint8_t>&)> shape_image;
    // Before the job, once the devices are built: profiles, raw pages.
    std::function<void(nand::NandArray&)> devices;
    // After each operation, with the devices as they are then.
    std::function<void(const host::OperationRecord&, host::ReplacementHost&, nand::NandArray&)> after_op;
    host::MisCompareConfig miscompare;
    // Anything else of the host's configuration (sockets, faults, memory,
    // a device folder), last before the job starts.
    std::function<void(host::HostConfig&)> configure;
    // Skips the rig's own checks of a clean job (for jobs that end early on purpose).
    bool expect_clean = true;
};

using Checks = testchecks::Checks;

struct JobRun {
    const host::JobReport& report;
    host::ReplacementHost& host;
    nand::NandArray& devices;
    const std::vector<uint8_t>& image;  // the bytes given to the job (pattern_blocks blocks)
    std::string debug;                  // the module's debug print
};

// Runs the job in a fresh child and `verify` there; "" when everything held.
// On top of `verify`: handshake and destruction answered, no counted device
// diagnostics, no host diagnostic that fails a job, no module-buffer element
// or host memory left.
std::string RunJob(const Job& job, const std::function<void(const JobRun&, Checks&)>& verify);

// Deterministic page data, different for every block and page; spare bytes 0
// to 15 stay 0xFF so that no image page carries a bad-block mark.
std::vector<uint8_t> PatternImage(uint32_t blocks);

// The skip placement worked out here: logical k on the k-th good block of
// the socket, good meaning not in `bad`.
uint32_t KthGood(const std::vector<uint32_t>& bad, uint32_t k);

// The image page of logical block k (0xFF beyond the bytes given, as the host
// pads the image).
std::vector<uint8_t> ImagePage(const std::vector<uint8_t>& image, uint32_t block, uint32_t page);

// Device page checks.
bool PageHolds(const nand::Device& d, uint32_t block, uint32_t page, const std::vector<uint8_t>& want);
bool PageErased(const nand::Device& d, uint32_t block, uint32_t page);  // 0xFF and never programmed
bool BlockErased(const nand::Device& d, uint32_t block);
// Never erased nor programmed in this job (a bad block keeps its mark).
bool Untouched(const nand::Device& d, uint32_t block);

// Logical block `logical` of the image on physical block `phys` of DUT `dut`:
// every page holds its image data, except the pages `left_out` names, which
// must be erased and never programmed.
void ExpectBlock(Checks& c, const JobRun& run, int dut, uint32_t logical, uint32_t phys,
                 const std::function<bool(uint32_t page)>& left_out = nullptr);

// The raw page (main and spare) as the device holds it.
std::vector<uint8_t> ReadPage(const nand::Device& d, uint32_t block, uint32_t page);

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Event-log helpers.
bool LogHas(const host::JobReport& r, const std::string& part);
int LogCount(const host::JobReport& r, const std::string& part);
const host::OperationRecord* FindOp(const host::JobReport& r, const std::string& name);
std::string OpText(const host::JobReport& r, const std::string& name);  // "pass", "fail 5", "error 40 ..."
std::string MiscompareText(const host::JobReport& r);
// The failure reports of one DUT (mask bit set), in order.
std::vector<host::MisComparePolicy::Record> ReportsFor(const host::JobReport& r, int dut);
std::string Hex(uint32_t v);

// A raw page of all 0xFF with `value` at the given byte offsets, written into
// pages 0 and 1 of the block: a bad-block mark an erase removes again.
void WriteMark(nand::Device& d, uint32_t block, const std::vector<uint32_t>& bytes, uint8_t value = 0x00);

}  // namespace jobrig
