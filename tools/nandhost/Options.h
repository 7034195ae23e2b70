// What an operator asks of nandhost, parsed from the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/Selection.h"

namespace nandhost {

using BlockRange = host::BlockRange;

struct FactoryBad {
    uint32_t dut;
    std::vector<uint32_t> blocks;
};

struct RunOptions {
    std::optional<std::string> image;
    std::optional<std::string> settings_file;
    std::vector<std::pair<std::string, std::string>> sets;  // --set NAME=VALUE, in order
    std::vector<std::string> ops;
    uint32_t sockets = 0xF;
    bool sockets_given = false;  // else an existing device folder decides
    std::optional<std::vector<BlockRange>> blocks;
    std::optional<std::vector<BlockRange>> erase_blocks;
    std::optional<std::string> devices;
    std::vector<FactoryBad> bad;
    std::vector<std::string> faults;
    std::string fpga = "accelerated";
    std::optional<uint32_t> fpga_version;
    std::optional<uint32_t> fpga_revision;
    bool stream = false;
    uint32_t window_blocks = 16;
    std::optional<std::string> read_out;
    std::optional<std::string> report;
    std::optional<std::string> log;
    std::optional<std::string> debug_log;
};

extern const char* const kDefaultOps;
extern const char* const kKnownOps[];

// Number parsing shared by the options: decimal or 0x-hex, 32-bit.
bool parse_u32(const std::string& text, uint32_t& out);
// "0-19,1000-1023" or "5"; empty and reversed ranges are errors.
bool parse_ranges(const std::string& text, std::vector<BlockRange>& out, std::string& error);
// "DUT:BLOCK[,BLOCK...]"
bool parse_bad(const std::string& text, FactoryBad& out, std::string& error);
// "NAME=VALUE"
bool parse_set(const std::string& text, std::pair<std::string, std::string>& out, std::string& error);
bool parse_ops(const std::string& text, std::vector<std::string>& out, std::string& error);

}  // namespace nandhost
