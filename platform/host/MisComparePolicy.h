// How the host answers the module's failure reports: which DUTs leave the job
// and whether the operation goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/SocketTable.h"

namespace host {

struct MisCompareConfig {
    enum Kind { kDefault, kStop, kScripted };
    struct Step {
        uint8_t answer;
        bool record_only;  // answer without taking the named DUTs out
    };
    Kind kind = kDefault;
    std::vector<Step> script;  // used call by call, then the default policy
    // When set (scripted), answers every call after the DUTs were taken out.
    std::function<uint8_t(uint32_t op, uint8_t mask, uint32_t address, uint16_t data)> callback;
};

class MisComparePolicy {
public:
    struct Record {
        uint32_t op;
        uint8_t mask;
        uint32_t address;
        uint16_t data;
        uint8_t answer;
        std::string operation;
        uint64_t time_ns;
    };

    MisComparePolicy(const MisCompareConfig& cfg, SocketTable& sockets)
        : cfg_(cfg), sockets_(sockets) {}

    uint8_t report(uint32_t op, uint8_t mask, uint32_t address, uint16_t data,
                   const std::string& operation, uint64_t time_ns);

    const std::vector<Record>& records() const { return records_; }

private:
    void take_out(uint32_t op, uint8_t mask, uint32_t address, uint16_t data);
    uint8_t default_answer() const;

    MisCompareConfig cfg_;
    SocketTable& sockets_;
    std::vector<Record> records_;
    size_t script_pos_ = 0;
};

}  // namespace host
