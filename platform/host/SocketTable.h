// The four sockets: populated, active, failed by the host, set aside by the
// module. Every change is mirrored into the FPGA's active-DUT bits.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/board/bus.h"
#include "platform/host/Diagnostics.h"

namespace host {

constexpr int kNumDuts = 4;
inline int socket_of_dut(int dut) { return 4 - dut; }
inline int dut_of_socket(int socket) { return 4 - socket; }

struct SocketFailure {
    uint32_t op;
    uint32_t address;
    uint32_t block;
    uint32_t page;
    uint16_t data;
};

class SocketTable {
public:
    // reg6: the DUT control register whose bits 12-15 mirror the active
    // sockets; BusAddr(0) writes nothing.
    SocketTable(Diagnostics& diag, bus::BusAddr reg6) : diag_(diag), reg6_(reg6) {}

    // Job start: populated DUTs active, the others empty.
    void populate(uint8_t dut_mask);

    // The module's calls, by socket number (4 - DUT).
    void set(int state, int socket);
    int get(int socket);

    // The failure policy: DUT takes its first failure and leaves the job.
    void fail(int dut, const SocketFailure& f);

    bool populated(int dut) const { return (populated_ >> dut) & 1u; }
    bool failed(int dut) const { return failed_[dut]; }
    int state(int dut) const { return state_[dut]; }
    uint8_t populated_mask() const { return populated_; }
    uint8_t active_mask() const;
    const std::vector<SocketFailure>& failures(int dut) const { return failures_[dut]; }
    // Writes the active bits again (after the register map was rebuilt).
    void sync();
    // Told of every DUT whose active bit changes.
    void set_observer(std::function<void(int dut, bool on)> f) { observer_ = std::move(f); }

private:
    Diagnostics& diag_;
    bus::BusAddr reg6_;
    uint8_t populated_ = 0;
    std::array<int, kNumDuts> state_{};
    std::array<bool, kNumDuts> failed_{};
    std::array<std::vector<SocketFailure>, kNumDuts> failures_;
    std::function<void(int, bool)> observer_;
    uint8_t synced_mask_ = 0;
};

}  // namespace host
