/*
 * Formats diagnostic lines and sends them to the sink chosen in Setup, if the level allows.
 */
#include "bbm/schemes/partition/ImxDebugGate.h"

#include <cstdarg>
#include <cstdio>

#include "bbm/common/BBSettings.h"
#include "platform/ose/ose.h"

namespace bbm {

void ImxDebugGate::Setup(const BadBlockMgr& mgr, Sink sink) {
    mgr_ = &mgr;
    sink_ = sink;
    level_ = sink == Sink::kEventLog ? Optional(mgr, "Debug Messages in Eventlog", 1) : kTopLevel;
}

void ImxDebugGate::Line(uint32_t min_level, const char* fmt, ...) const {
    // Before Setup there is no manager to post through, so the line is dropped.
    if (mgr_ == nullptr || !At(min_level)) return;
    // Longer lines are cut to 255 characters.
    char text[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    if (sink_ == Sink::kDebugPort) {
        // Passed as an argument so that a percent sign in the text is not parsed again.
        dbgprintf("%s", text);
        return;
    }
    mgr_->FlashApi()->EvtLogPost(text);
}

}  // namespace bbm
