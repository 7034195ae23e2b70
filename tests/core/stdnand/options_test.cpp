// Option bits of the device table, each shown by the command cycles the
// devices see during one operation of a small job.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/DeviceTables.h"
#include "platform/fpga/AddressMap.h"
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

namespace {

using dataops::AddFault;

// Command-option bit 23 names the status ready bit (bits 20-22): the
// simulated part answers bit 5 like bit 6, so a job runs either way, and a
// failed page's report gives the status expected with the bit chosen.
struct ReadyCase {
    const char* name;
    uint32_t cmdBits;
    uint32_t expected;
};

class ReadyBit : public ::testing::TestWithParam<ReadyCase> {};

TEST_P(ReadyBit, ExpectedProgramStatus) {
    const ReadyCase t = GetParam();
    Job j = DataJob("standard", 2, {"Bad block handling type=1"});
    UseImage(j, MakeImage(2, 59));
    const uint32_t bits = t.cmdBits;
    j.configure = [before = j.configure, bits](host::HostConfig& cfg) {
        before(cfg);
        _parms.cmdOptions |= bits;
    };
    j.devices = [](nand::NandArray& d) { AddFault(d, 2, nand::FaultSpec::Kind::ProgramFail, 1, 0, 0, 0, 4); };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        c.eq(r.miscompares.size(), size_t{1}, "one report");
        if (!r.miscompares.empty()) {
            c.eq(r.miscompares[0].op, 3u, "program");
            c.eq(r.miscompares[0].address, 0x1004u, "block 1 page 4");
            c.eq(unsigned{r.miscompares[0].data}, t.expected, "expected status");
        }
    });
    EXPECT_EQ(out, "") << t.name;
}

INSTANTIATE_TEST_SUITE_P(Bits, ReadyBit,
                         ::testing::Values(ReadyCase{"Default", 0, 0xC0}, ReadyCase{"Bit5", 0x00D00000u, 0xA0},
                                           ReadyCase{"Bit6Named", 0x00E00000u, 0xC0}),
                         [](const auto& i) { return std::string(i.param.name); });

// Operation-option bits 8-11 give the state machine's delay before its first
// busy poll: 50 x (2^n - 1) us, written in 48 MHz clocks.
class BusyPollDelay : public ::testing::TestWithParam<std::pair<uint32_t, uint32_t>> {};

TEST_P(BusyPollDelay, InTheRegister) {
    const uint32_t n = GetParam().first;
    const uint32_t us = GetParam().second;
    Job j;
    j.fpga_kind = "accelerated";
    j.fpga_version = 0xF111;
    j.fpga_revision = 6;
    j.settings = {"Bad block handling type=1"};
    j.configure = [n](host::HostConfig&) { _parms.opOptions |= n << 8; };
    const std::string out = stdnandtest::RunDirect(j, [&](stdnandtest::Direct& d, Checks& c) {
        c.expect(d.op("initialize", [&] { d.alg().Initialize(); }), "initialize " + d.error().text);
        c.eq(d.fpga().peek_reg(fpga::kSmBusyWait), us * 48, "clocks");
    });
    EXPECT_EQ(out, "") << "n " << n;
}

INSTANTIATE_TEST_SUITE_P(Values, BusyPollDelay,
                         ::testing::Values(std::make_pair(0u, 0u), std::make_pair(1u, 50u), std::make_pair(3u, 350u),
                                           std::make_pair(15u, 50u * 32767u)));

}  // namespace

namespace {

// Device-option bit 2 keeps the FPGA's state machine out of the data
// operations even where the FPGA has one.
TEST(ProcessorPathForced, NoStateMachineStarts) {
    for (const bool forced : {true, false}) {
        Job j = DataJob("accelerated", 2, {"Bad block handling type=1"});
        UseImage(j, MakeImage(2, 61));
        j.configure = [before = j.configure, forced](host::HostConfig& cfg) {
            before(cfg);
            if (forced) _parms.devOptions |= 0x4u;
        };
        const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState& sim,
                                              Checks& c) {
            for (const host::OperationRecord& o : r.operations) c.expect(o.passed, OpSummary(&o));
            if (forced)
                c.eq(sim.fpga->sm_starts(), uint64_t{0}, "state machine starts");
            else
                c.expect(sim.fpga->sm_starts() > 0, "the state machine ran");
        });
        EXPECT_EQ(out, "") << (forced ? "forced" : "free");
    }
}

}  // namespace

namespace {

// Device-option bit 0 erases the scheme's physical blocks of the selected
// logical ones: past a factory-bad block the next block is erased too.
TEST(EraseThroughTheScheme, ErasesTheMappedBlocks) {
    for (const bool on : {true, false}) {
        Job j = DataJob("standard", 4, {"Bad block handling type=1"});
        j.ops = {"initialize", "powerup", "erase", "powerdown"};
        j.configure = [on](host::HostConfig& cfg) {
            cfg.erase_blocks = std::vector<host::BlockRange>{{0, 3}};
            if (on) _parms.devOptions |= 0x1u;
        };
        j.devices = [](nand::NandArray& d) {
            dataops::SetFactoryBad(d, 0, {2});
            // Block 4 written (its mark left erased): only an erase clears it.
            std::vector<uint8_t> page(dataops::kPageBytes, 0x00);
            page[2048] = 0xFF;
            d.dut(0).write_page_raw(4, 0, page.data());
        };
        const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState& sim,
                                              Checks& c) {
            for (const host::OperationRecord& o : r.operations) c.expect(o.passed, OpSummary(&o));
            c.eq(dataops::PageErased(sim.devices->dut(0), 4, 0), on, "block 4 of DUT 0 erased");
        });
        EXPECT_EQ(out, "") << (on ? "on" : "off");
    }
}

}  // namespace
