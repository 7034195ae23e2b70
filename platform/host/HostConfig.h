// Everything a job is configured by: settings sources, image, sockets,
// selections, board and FPGA, policies, memory and host options.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/host/HostMemory.h"
#include "platform/host/MisComparePolicy.h"
#include "platform/host/Selection.h"

namespace host {

constexpr uint32_t kDefaultWorkSpaceBytes = 0x100000;
constexpr uint32_t kDefaultImageBlocks = 1024;
constexpr uint32_t kDefaultPageBytes = 2112;
constexpr uint32_t kDefaultBlockBytes = 64 * kDefaultPageBytes;

// Host option ids the module asks for.
constexpr int kOptionImageWordsHighFirst = 8;

inline std::vector<std::string> default_ops() {
    return {"initialize", "powerup", "idcheck", "erase", "blankcheck", "program", "verify", "powerdown"};
}

// Version and revision of an FPGA kind: "standard" 0x0010 revision 0,
// "accelerated" 0xF111 revision 6, "streaming" 0xF112 revision 2. False for
// another name.
inline bool fpga_preset(const std::string& kind, uint16_t* version, uint8_t* revision) {
    if (kind == "standard") {
        *version = 0x0010;
        *revision = 0;
    } else if (kind == "accelerated") {
        *version = 0xF111;
        *revision = 6;
    } else if (kind == "streaming") {
        *version = 0xF112;
        *revision = 2;
    } else {
        return false;
    }
    return true;
}

struct HostConfig {
    // Settings: a file (path) or inline text under a name, then --set options.
    std::string settings_file;
    std::string settings_text;
    std::string settings_name = "settings";
    std::vector<std::string> set_options;

    // Image: a file, or bytes given directly; neither is an all-0xFF image.
    std::string image_file;
    std::optional<std::vector<uint8_t>> image_bytes;
    uint32_t image_blocks = kDefaultImageBlocks;
    uint32_t page_bytes = kDefaultPageBytes;
    uint32_t block_bytes = kDefaultBlockBytes;
    uint32_t window_blocks = 16;
    bool stream = false;
    bool check_windows = true;
    std::string read_out_file;
    std::string log_file;

    // Sockets (populated DUT mask) and the two block selections (nullopt: all).
    uint8_t sockets = 0xF;
    std::optional<std::vector<BlockRange>> blocks;
    std::optional<std::vector<BlockRange>> erase_blocks;
    std::optional<int> read_dut;  // overrides the lowest active DUT

    // Board and FPGA.
    std::string board_profile = "type1";
    // A version of 0 takes the kind's preset version and revision; any other
    // version is used with the revision given here.
    std::string fpga_kind = "standard";
    uint16_t fpga_version = 0;
    uint8_t fpga_revision = 0;

    // Simulated devices, for the platform factory: a device folder (empty:
    // fresh devices), factory-bad blocks per DUT, fault texts
    // "DUT:KIND[:ARG...]".
    struct FactoryBad {
        int dut;
        std::vector<uint32_t> blocks;
    };
    std::string devices_dir;
    std::vector<FactoryBad> factory_bad;
    std::vector<std::string> faults;

    // Policies and test hooks.
    MisCompareConfig miscompare;
    uint32_t abort_after_calls = 0;            // SysEvtChk: n-th call and later answer 1
    std::atomic<bool>* operator_abort = nullptr;  // set from a signal handler
    HostMemoryConfig memory;
    uint32_t work_space_bytes = kDefaultWorkSpaceBytes;
    std::map<int, bool> options;               // host options other than the defaults
    std::optional<std::set<uint32_t>> pins_available;

    // The job.
    std::vector<std::string> ops = default_ops();
    uint64_t start_ns = 0;
};

}  // namespace host
