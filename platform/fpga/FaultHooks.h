// The controller-side faults: stuck register bits, bad block-RAM words, and
// the state-machine and stream-load failures the engines consult.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fpga/ControllerCommon.h"
#include "platform/fpga/FpgaController.h"

namespace fpga {

class FaultHooks {
public:
    struct Stuck {
        bool socket;
        uint32_t off;
        uint32_t mask;
        uint32_t value;
    };

    // A register value as the stuck bits leave it.
    uint32_t apply_stuck(bool socket, uint32_t off, uint32_t v) const {
        for (const Stuck& s : stuck) {
            if (s.socket == socket && s.off == off) v = (v & ~s.mask) | (s.value & s.mask);
        }
        return v;
    }
    // Throws std::invalid_argument for a register or RAM word that is not there.
    void add(const FpgaHook& h, Registers& regs);
    void clear(Registers& regs);

    std::vector<Stuck> stuck;
    bool hook_hang = false, hook_hang_once = false;
    uint32_t hook_status = 0;
    bool hook_compq = false, hook_load_hang = false;
    uint32_t hook_load_err = 0, hook_xor = 0;
};

}  // namespace fpga
