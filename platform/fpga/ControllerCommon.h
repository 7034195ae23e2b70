// What the controller's parts share: the virtual clock, record texts and the
// engine timings. Internal to the controller.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/fpga/AddressMap.h"
#include "platform/ose/shell.h"

namespace fpga {

class Registers;
class FaultHooks;
class DataPorts;
class StateMachine;
class StreamEngine;

inline std::string fmt(const char* f, uint32_t a = 0, uint32_t b = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, f, a, b);
    return buf;
}

inline uint64_t now() { return ose::vclock_now(); }

inline uint32_t popcount32(uint32_t v) {
    uint32_t n = 0;
    while (v != 0) {
        v &= v - 1;
        ++n;
    }
    return n;
}

constexpr uint64_t kNever = ~uint64_t{0};
constexpr uint32_t kStreamBytes = kVqRamBytes;
constexpr uint64_t kSampleNs = 1000;      // R/B# every 48 clocks
constexpr uint32_t kMaxSamples = 2000;    // 2 ms ready time-out
constexpr uint64_t kLoadStartNs = 1000;
constexpr uint64_t kSectorNs = 10240;

}  // namespace fpga
