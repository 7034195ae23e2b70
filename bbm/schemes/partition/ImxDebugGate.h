// The diagnostic lines of the i.MX table schemes: posted to the event log
// when the level of "Debug Messages in Eventlog" reaches a line's own level,
// or, for a member without a level, printed to the debug port always.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbm {

class ImxDebugGate {
public:
    enum class Sink : uint8_t { kEventLog, kDebugPort };

    // Reads the level (default 1) for the event-log sink.
    void Setup(const BadBlockMgr& mgr, Sink sink);

    uint32_t Level() const { return level_; }
    // Whatever rides on the level: always on the debug-port sink.
    bool At(uint32_t min_level) const { return sink_ == Sink::kDebugPort || level_ >= min_level; }
    // The line when At(min_level); a line of level 0 always goes out.
    void Line(uint32_t min_level, const char* fmt, ...) const
#if defined(__GNUC__)
        __attribute__((format(printf, 3, 4)))
#endif
        ;

private:
    const BadBlockMgr* mgr_ = nullptr;
    Sink sink_ = Sink::kEventLog;
    uint32_t level_ = 1;
};

}  // namespace bbm
