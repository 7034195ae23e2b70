// Option bits of the device table, each shown by the command cycles the
// devices see during one operation of a small job.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/DeviceTables.h"
#include "tests/core/stdnand/dataops_helper.h"

namespace {

using dataops::DataJob;
using dataops::MakeImage;
using dataops::UseImage;
using nand::TraceEntry;
using stdnandtest::Checks;
using stdnandtest::Job;
using stdnandtest::OpSummary;
using stdnandtest::RunJob;
using stdnandtest::SimState;

using Trace = std::vector<TraceEntry>;

// The command before entry k that is not a status read, or -1.
int PreviousCommand(const Trace& t, size_t k) {
    while (k-- > 0)
        if (t[k].type == TraceEntry::Cmd && t[k].value != 0x70) return t[k].value;
    return -1;
}

size_t CountCmd(const Trace& t, uint16_t c) {
    size_t n = 0;
    for (const auto& e : t) n += e.type == TraceEntry::Cmd && e.value == c;
    return n;
}

// Every command c (that starts an addressed operation when `addressed`)
// follows a reset; "" when so, and there is at least one.
std::string AllAfterReset(const Trace& t, uint16_t c, bool addressed) {
    size_t seen = 0;
    for (size_t k = 0; k < t.size(); ++k) {
        if (t[k].type != TraceEntry::Cmd || t[k].value != c) continue;
        if (addressed && (k + 1 >= t.size() || t[k + 1].type != TraceEntry::Addr)) continue;
        ++seen;
        if (PreviousCommand(t, k) != 0xFF) return "command at " + std::to_string(k) + " without a reset before it";
    }
    return seen ? "" : "no such command";
}

// ID commands that follow an ID command with nothing read in between.
size_t RepeatedIdCommands(const Trace& t) {
    size_t n = 0;
    int last = -1;
    for (const auto& e : t) {
        if (e.type == TraceEntry::Cmd) {
            if (e.value == 0x90 && last == 0x90) ++n;
            last = e.value;
        } else if (e.type == TraceEntry::Dout) {
            last = -1;
        }
    }
    return n;
}

// Two status bytes read without a status command between them.
bool StatusReadTwice(const Trace& t) {
    bool statusMode = false, readOnce = false;
    for (const auto& e : t) {
        if (e.type == TraceEntry::Cmd) {
            statusMode = e.value == 0x70;
            readOnce = false;
        } else if (e.type == TraceEntry::Dout && statusMode) {
            if (readOnce) return true;
            readOnce = true;
        }
    }
    return false;
}

struct OptionCase {
    const char* name;
    uint32_t DEVPARMS::*word;
    uint32_t bit;
    const char* op;  // the operation whose cycles are looked at
    // "" when the option shows; with the bit clear it must not.
    std::function<std::string(const Trace&)> shows;
};

class OptionBits : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionBits, ShowInTheCycles) {
    const OptionCase& t = GetParam();
    for (const bool on : {true, false}) {
        Job j = DataJob("standard", 2, {"Bad block handling type=1"});
        UseImage(j, MakeImage(2, 53));
        uint32_t DEVPARMS::*word = t.word;
        const uint32_t bit = t.bit;
        j.configure = [before = j.configure, word, bit, on](host::HostConfig& cfg) {
            before(cfg);
            // The child's copy of the table.
            if (on) _parms.*word |= bit;
        };
        const std::string op = t.op;
        const std::vector<std::string> ops = j.ops;
        std::string before;
        for (size_t k = 1; k < ops.size(); ++k)
            if (ops[k] == op) before = ops[k - 1];
        auto trace = std::make_shared<Trace>();
        j.after_op = [before, op, trace](const host::OperationRecord& rec, host::ReplacementHost&, SimState& sim) {
            nand::Device& d = sim.devices->dut(0);
            if (rec.name == before) {
                d.trace_clear();
                d.trace_enable(true);
            } else if (rec.name == op) {
                d.trace_enable(false);
                *trace = d.trace();
                d.trace_clear();
            }
        };
        const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
            for (const host::OperationRecord& o : r.operations) c.expect(o.passed, OpSummary(&o));
            const std::string shown = t.shows(*trace);
            if (on)
                c.eq(shown, std::string(), "with the bit");
            else
                c.expect(!shown.empty(), "shows without the bit");
        });
        EXPECT_EQ(out, "") << t.name << (on ? " on" : " off");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bits, OptionBits,
    ::testing::Values(
        OptionCase{"ResetBeforeProgram", &DEVPARMS::opOptions, 0x1u, "program",
                   [](const Trace& t) { return AllAfterReset(t, 0x80, true); }},
        OptionCase{"ResetBeforeRead", &DEVPARMS::opOptions, 0x4u, "verify",
                   [](const Trace& t) { return AllAfterReset(t, 0x00, true); }},
        // The ID loop resets after each of its 256 passes.
        OptionCase{"ResetInTheIdLoop", &DEVPARMS::opOptions, 0x2u, "powerup",
                   [](const Trace& t) {
                       return CountCmd(t, 0xFF) >= 256 ? "" : "resets: " + std::to_string(CountCmd(t, 0xFF));
                   }},
        // The scan resets before each of its 2 x 1024 mark reads.
        OptionCase{"ResetBeforeEachMarkRead", &DEVPARMS::opOptions, 0x40u, "powerup",
                   [](const Trace& t) {
                       return CountCmd(t, 0xFF) >= 2048 ? "" : "resets: " + std::to_string(CountCmd(t, 0xFF));
                   }},
        OptionCase{"StatusCommandBeforeEachPoll", &DEVPARMS::devOptions, 0x2u, "program",
                   [](const Trace& t) { return StatusReadTwice(t) ? "a status byte read twice" : ""; }},
        // The ID command is given twice in each ID check of the ID loop and the scan.
        OptionCase{"IdCommandTwice", &DEVPARMS::devOptions, 0x2u, "powerup",
                   [](const Trace& t) {
                       const size_t n = RepeatedIdCommands(t);
                       return n >= 256 ? "" : "repeated ID commands: " + std::to_string(n);
                   }}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
