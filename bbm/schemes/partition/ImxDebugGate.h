// The diagnostic lines of the i.MX table schemes: posted to the event log
// when the level of "Debug Messages in Eventlog" (0..3) reaches a line's own
// level; a member without a level prints every line of levels 0..3 to the
// debug port.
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
    static constexpr uint32_t kTopLevel = 3;
    // Whatever rides on the level.
    bool At(uint32_t min_level) const { return level_ >= min_level; }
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
