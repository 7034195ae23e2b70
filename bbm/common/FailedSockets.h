// The sockets a scheme reported unusable at this power-up. Their tables may
// be stale or half built, so until the next power-up they get no block from
// the translation and no generated page; the core leaves them out.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/BBFailReport.h"

namespace bbm {

class FailedSockets {
public:
    void Clear() { mask_ = 0; }
    bool Has(int s) const { return ((mask_ >> s) & 1u) != 0; }
    uint8_t Mask() const { return mask_; }

    // ReportSocketFailed with `line`, the host's answer into `tally`; the
    // socket is left out from now on.
    void Report(const BadBlockMgr& mgr, int s, const char* line, FailTally& tally);

    // NO_BLOCK for every failed socket.
    void Translate(uint32_t physical[MAX_SOCKET_NUM]) const;
    // A null pointer for every failed socket of a per-socket hand-out; gang
    // pages stay as they are (the core's no-block guard leaves the socket out).
    void Pages(BadBlockMgr::DATA_MODE_E mode, uint8_t* pointer[MAX_SOCKET_NUM]) const;

private:
    uint8_t mask_ = 0;
};

}  // namespace bbm
