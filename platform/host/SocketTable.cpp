/*
 * Tracks the state of the four sockets and mirrors the active ones into four bits of a hardware
 * register. The starting states come from populate; set and fail then change one socket at a time.
 * Each change ends in sync, which recomputes the mask, writes it and tells the observer which bits
 * differ from the previous sync. Module calls name sockets 1 to 4, while the arrays are indexed by
 * DUT 0 to 3.
 */
#include "platform/host/SocketTable.h"

#include <string>

#include "platform/board/busmap.h"
#include "core/include/FlashProgAPI.h"

namespace host {

void SocketTable::populate(uint8_t dut_mask) {
    populated_ = dut_mask & 0xF;
    for (int d = 0; d < kNumDuts; ++d) {
        state_[d] = populated(d) ? kSocketActive : kSocketEmpty;
        failed_[d] = false;
        failures_[d].clear();
    }
    sync();
}

uint8_t SocketTable::active_mask() const {
    uint8_t m = 0;
    for (int d = 0; d < kNumDuts; ++d)
        if (state_[d] == kSocketActive) m |= static_cast<uint8_t>(1u << d);
    return m;
}

void SocketTable::sync() {
    const uint8_t mask = active_mask();
    if (reg6_.value() != 0) {
        // Read-modify-write keeps the low 12 bits: with DUTs 0 and 2 active the mask is 0x5, and
        // an old 0x3ABC becomes 0x5ABC.
        const uint32_t old = bus::peek(reg6_, 2);
        bus::poke(reg6_, 2, (old & 0x0FFFu) | (uint32_t{mask} << 12));
    }
    const uint8_t changed = mask ^ synced_mask_;
    // Stored before the observer runs, so a sync made from inside it does not report the same
    // changes again.
    synced_mask_ = mask;
    if (!observer_) return;
    for (int d = 0; d < kNumDuts; ++d)
        if ((changed >> d) & 1u) observer_(d, (mask >> d) & 1u);
}

void SocketTable::set(int state, int socket) {
    if (socket < 1 || socket > 4) {
        diag_.add("SocketStateSet(" + std::to_string(state) + ", " + std::to_string(socket) +
                  "): no such socket");
        return;
    }
    const int dut = dut_of_socket(socket);
    int& s = state_[dut];
    if (state == kSocketSetAside) {
        // An empty or failed socket keeps its state here, without a diagnostic.
        if (s == kSocketActive) s = kSocketSetAside;
    } else if (state == kSocketActive) {
        if (s == kSocketSetAside) {
            s = kSocketActive;
        } else if (s == kSocketFailed) {
            diag_.add("socket " + std::to_string(socket) + " is failed, not put back");
        } else if (s == kSocketEmpty) {
            diag_.add("socket " + std::to_string(socket) + " is empty, not put back");
        }
    } else {
        diag_.add("SocketStateSet(" + std::to_string(state) + ", " + std::to_string(socket) +
                  "): state not accepted");
        return;
    }
    sync();
}

int SocketTable::get(int socket) {
    if (socket < 1 || socket > 4) {
        diag_.add("SocketStateGet(" + std::to_string(socket) + "): no such socket");
        return 0;
    }
    return state_[dut_of_socket(socket)];
}

void SocketTable::fail(int dut, const SocketFailure& f) {
    // Only a DUT's first failure is recorded, until populate starts over.
    if (dut < 0 || dut >= kNumDuts || !populated(dut) || failed_[dut]) return;
    failed_[dut] = true;
    failures_[dut].push_back(f);
    state_[dut] = kSocketFailed;
    sync();
}

}  // namespace host
