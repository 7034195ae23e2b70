#include "platform/host/MisComparePolicy.h"

namespace host {

void MisComparePolicy::take_out(uint32_t op, uint8_t mask, uint32_t address, uint16_t data) {
    // Bits 4-7 carry the state machine's time-outs for the same DUTs.
    const uint8_t duts = static_cast<uint8_t>((mask | (mask >> 4)) & 0xF);
    for (int d = 0; d < kNumDuts; ++d) {
        if (!((duts >> d) & 1u)) continue;
        sockets_.fail(d, SocketFailure{op, address, address >> 12, address & 0xFFFu, data});
    }
}

uint8_t MisComparePolicy::default_answer() const {
    for (int d = 0; d < kNumDuts; ++d)
        if (sockets_.populated(d) && !sockets_.failed(d)) return 1;
    return 0;
}

uint8_t MisComparePolicy::report(uint32_t op, uint8_t mask, uint32_t address, uint16_t data,
                                 const std::string& operation, uint64_t time_ns) {
    uint8_t answer;
    switch (cfg_.kind) {
    case MisCompareConfig::kStop:
        take_out(op, mask, address, data);
        answer = 0;
        break;
    case MisCompareConfig::kScripted:
        if (script_pos_ < cfg_.script.size()) {
            const MisCompareConfig::Step& s = cfg_.script[script_pos_++];
            if (!s.record_only) take_out(op, mask, address, data);
            answer = s.answer;
        } else if (cfg_.callback) {
            take_out(op, mask, address, data);
            answer = cfg_.callback(op, mask, address, data);
        } else {
            take_out(op, mask, address, data);
            answer = default_answer();
        }
        break;
    case MisCompareConfig::kDefault:
    default:
        take_out(op, mask, address, data);
        answer = default_answer();
        break;
    }
    records_.push_back(Record{op, mask, address, data, answer, operation, time_ns});
    return answer;
}

}  // namespace host
