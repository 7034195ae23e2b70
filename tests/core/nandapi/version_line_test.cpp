// The FPGA version line goes once to the event log and once to the debug
// print, whether or not "Debug Messages in Eventlog" sends the module's
// diagnostic prints to the event log.
#include <gtest/gtest.h>

#include <string>

#include "nandapi_sim.h"
#include "platform/ose/shell.h"
#include "tests/support/ForkChild.h"

namespace {

struct LogCase {
    const char* name;
    const char* settings;
};

class VersionLine : public ::testing::TestWithParam<LogCase> {};

TEST_P(VersionLine, OnceInEachPlace) {
    const LogCase t = GetParam();
    const forkchild::Result r = forkchild::run([t]() -> std::string {
        sim::Bench b(0x0010, 0, t.settings);
        b.make();
        const std::string line = "FPGA version (0x10; revision 0)\n";
        std::string out;
        int logged = 0;
        for (const std::string& e : b.host.event_log().entries())
            if (e.find("FPGA version") != std::string::npos) {
                ++logged;
                if (e != line) out += "event log holds \"" + e + "\"\n";
            }
        if (logged != 1) out += "event log lines: " + std::to_string(logged) + "\n";
        ose::debug_flush();
        int printed = 0;
        for (const ose::DebugLine& l : ose::debug_lines())
            if (l.text.find("FPGA version") != std::string::npos) ++printed;
        if (printed != 1) out += "debug lines: " + std::to_string(printed) + "\n";
        return out;
    });
    EXPECT_TRUE(forkchild::Succeeded(r)) << r.describe();
    EXPECT_EQ(r.report, "") << t.name;
}

INSTANTIATE_TEST_SUITE_P(Settings, VersionLine,
                         ::testing::Values(LogCase{"DebugToEventLog", "Debug Messages in Eventlog=1\n"},
                                           LogCase{"DebugOff", "Debug Messages in Eventlog=0\n"},
                                           LogCase{"SettingAbsent", ""}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
