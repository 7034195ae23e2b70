// Reporting a socket a scheme finds unusable: one event-log line and a failure
// report to the host, whose answer 0 asks the caller to stop.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbm {

// Posts `line` (already naming the socket), then MisCompare(op, 1 << s,
// addr, data). True when the host answered 0.
bool ReportSocketFailed(const BadBlockMgr& mgr, int s, const char* line, uint32_t addr = 0, uint16_t data = 1,
                        int op = AlgorithmTypes::DEV_OP_BBM);

// Collects the host's stop answers of several reports.
struct FailTally {
    int result = 0;
    void add(bool stop) {
        if (stop) result = 1;
    }
};

}  // namespace bbm
