// The device primitives, called directly on a powered simulated device:
// address cycles, compare values of the ready and erase-status tests,
// translation with "no block", the failure report.
#include <gtest/gtest.h>

#include "bbm/BadBlockMgr.h"
#include "core/DeviceTables.h"
#include "core/LM_Phapi.h"
#include "platform/fpga/AddressMap.h"
#include "tests/core/stdnand/stdnand_helper.h"

namespace {

using stdnandtest::Checks;
using stdnandtest::Direct;
using stdnandtest::Job;
using stdnandtest::RunDirect;

Job PoweredJob(std::vector<std::string> settings = {"Bad block handling type=999"}) {
    Job j;
    j.settings = std::move(settings);
    return j;
}

bool PowerUp(Direct& d, Checks& c) {
    const bool ok = d.op("initialize", [&] { d.alg().Initialize(); }) && d.op("powerup", [&] { d.alg().PowerUp(); });
    c.expect(ok, "initialize and power-up: " + d.error().text);
    return ok;
}

// Chip enable low, as the operations set it before their cycles.
void CELow(Direct& d) { d.host().PinLevelSet(static_cast<PIN_NAME_E>(alg_params.pinCE), PIN_LOW, 0, 0); }

std::vector<uint16_t> TraceOf(const nand::Device& dev, nand::TraceEntry::Type type) {
    std::vector<uint16_t> out;
    for (const auto& t : dev.trace())
        if (t.type == type) out.push_back(t.value);
    return out;
}

TEST(AddressCycles, Style2FullAndRowOnly) {
    const std::string out = RunDirect(PoweredJob(), [](Direct& d, Checks& c) {
        if (!PowerUp(d, c)) return;
        nand::Device& dev = d.devices().dut(1);
        const uint32_t dieBlocks[4] = {0x123, 0x123, 0x123, 0x123};
        CELow(d);
        dev.trace_clear();
        dev.trace_enable(true);
        c.eq(d.alg().BlkAddSet(0x00, false, 0x123, dieBlocks, 5, 300, false), 0, "read address set-up");
        c.expect(TraceOf(dev, nand::TraceEntry::Addr) == std::vector<uint16_t>({0x00, 0x00, 0xC5, 0x48}),
                 "column 0, row 0x48C5");
        const auto cmds = TraceOf(dev, nand::TraceEntry::Cmd);
        c.expect(!cmds.empty() && cmds.back() == 0x00, "read command last");
        dev.trace_clear();
        c.eq(d.alg().BlkAddSet(0x60, false, 0x123, dieBlocks, 0, 300, true), 0, "erase address set-up");
        c.expect(TraceOf(dev, nand::TraceEntry::Addr) == std::vector<uint16_t>({0xC0, 0x48}), "row only");
        dev.trace_enable(false);
        // Leave the device idle again.
        c.eq(d.alg().ResetDevice(), 0, "reset");
        d.op("powerdown", [&] { d.alg().PowerDown(); });
    });
    EXPECT_EQ(out, "");
}

TEST(AddressCycles, EachDutGetsItsOwnRow) {
    const std::string out = RunDirect(PoweredJob(), [](Direct& d, Checks& c) {
        if (!PowerUp(d, c)) return;
        const uint32_t dieBlocks[4] = {1, 2, 3, 4};
        CELow(d);
        for (int i = 0; i < 4; ++i) {
            d.devices().dut(i).trace_clear();
            d.devices().dut(i).trace_enable(true);
        }
        d.alg().BlkAddSet(0x00, false, 0, dieBlocks, 0, 300, false);
        for (int i = 0; i < 4; ++i) {
            const auto a = TraceOf(d.devices().dut(i), nand::TraceEntry::Addr);
            c.expect(a.size() == 4 && a[2] == ((dieBlocks[i] * 64) & 0xFF) && a[3] == ((dieBlocks[i] * 64) >> 8),
                     "row of DUT " + std::to_string(i));
            d.devices().dut(i).trace_enable(false);
        }
        d.alg().ResetDevice();
        d.op("powerdown", [&] { d.alg().PowerDown(); });
    });
    EXPECT_EQ(out, "");
}

TEST(CompareValues, EraseStatusCompare) {
    Job j = PoweredJob();
    j.sockets = 0x1;
    j.miscompare.kind = host::MisCompareConfig::kScripted;
    j.devices = [](nand::NandArray& a) {
        nand::FaultSpec f;
        f.kind = nand::FaultSpec::Kind::EraseFail;
        f.a = 12;
        a.dut(0).add_fault(f);
    };
    uint32_t data = 0, mask = 0;
    const std::string out = RunDirect(j, [&](Direct& d, Checks& c) {
        if (!PowerUp(d, c)) return;
        c.eq(d.alg().BusyWait(500, AlgorithmTypes::DEV_OP_BBM, 0, true), 0, "ready");
        c.eq(d.fpga().peek_reg(fpga::kCompareData) >> 16, 0x40u, "ready compare data");
        c.eq(d.fpga().peek_reg(fpga::kCompareMask) >> 16, 0xFFBFu, "ready compare mask");
        uint32_t dieBlocks[4] = {12, 12, 12, 12};
        uint32_t shown[4] = {12, 12, 12, 12};
        d.alg().EraseBlock(12, dieBlocks, shown);
        data = d.fpga().peek_reg(fpga::kCompareData) >> 16;
        mask = d.fpga().peek_reg(fpga::kCompareMask) >> 16;
        const auto& recs = d.host().policy().records();
        c.expect(!recs.empty(), "erase failure reported");
        if (!recs.empty()) {
            c.eq(recs.back().op, 2u, "op");
            c.eq(recs.back().address, 12u << 12, "address");
            c.eq(recs.back().data, uint16_t{0xC0}, "data");
        }
        c.eq(data, 0xC0u, "erase compare data");
        c.eq(mask, 0xFF3Eu, "erase compare mask");
    });
    EXPECT_EQ(out, "");
}

TEST(Translation, NoBlockAndPassThrough) {
    Job j = PoweredJob();
    j.script = [](bbmtest::TestScript& s) {
        s.num_blocks_prog = 100;
        s.num_blocks_read = 100;
        s.translate = [](uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
            for (int i = 0; i < 4; ++i) physical[i] = logical + 10;
            if (logical == 5) physical[2] = NO_BLOCK;
            if (logical == 6) physical[1] = 1024;
        };
    };
    const std::string out = RunDirect(j, [](Direct& d, Checks& c) {
        if (!d.op("initialize", [&] { d.alg().Initialize(); })) {
            c.expect(false, "initialize: " + d.error().text);
            return;
        }
        uint32_t physical[4] = {0, 0, 0, 0};
        uint32_t dieBlocks[4];
        uint32_t dies[4];
        d.alg().BlockNumTranslate(5, physical, dieBlocks, dies);
        c.eq(d.alg().NoBlockMask(), 0x4u, "DUT 2 has no block for logical 5");
        c.eq(dieBlocks[2], 0u, "its address bytes are not the logical number");
        c.eq(dieBlocks[0], 15u, "others translated");
        c.eq(physical[2], NO_BLOCK, "physical kept for the failure line");
        d.alg().BlockNumTranslate(6, physical, dieBlocks, dies);
        c.eq(d.alg().NoBlockMask(), 0x2u, "a block beyond the device is no block");
        // Beyond both scheme counts, physical blocks pass through unchanged.
        uint32_t given[4] = {700, 701, 702, 703};
        d.alg().BlockNumTranslate(500, given, dieBlocks, dies);
        c.expect(given[0] == 700 && given[3] == 703 && dieBlocks[1] == 701 && dieBlocks[2] == 702, "pass-through");
        c.eq(d.alg().NoBlockMask(), 0u, "all have blocks");
    });
    EXPECT_EQ(out, "");
}

TEST(Primitives, ReportAndWaitEdges) {
    const std::string out = RunDirect(PoweredJob(), [](Direct& d, Checks& c) {
        if (!PowerUp(d, c)) return;
        // An empty mask: nothing reported, "stop" unless the algorithm took DUTs out.
        c.eq(unsigned{d.alg().MisCompare(AlgorithmTypes::DEV_OP_PROGRAM, 0, 0, 0)}, 0u, "empty mask");
        c.eq(d.host().policy().records().size(), size_t{0}, "no report");
        // Time-out 0: no status read.
        const uint64_t reads = d.devices().dut(0).counters().words_out;
        c.eq(d.alg().BusyWait(0, AlgorithmTypes::DEV_OP_BBM, 0, true), 0, "time-out 0");
        c.eq(d.devices().dut(0).counters().words_out, reads, "no status read");
        c.eq(GetNum512bPages(2112), 5, "sectors of a page");
        c.eq(StdNand::GetSocketEnumFromWord(4), 4u, "socket 4");
        c.eq(StdNand::GetSocketEnumFromWord(5), 0u, "beyond 4");
        d.op("powerdown", [&] { d.alg().PowerDown(); });
    });
    EXPECT_EQ(out, "");
}

TEST(Primitives, FailStatusKeepsOnlyFourDuts) {
    const std::string out = RunDirect(PoweredJob(), [](Direct& d, Checks& c) {
        if (!PowerUp(d, c)) return;
        d.alg().MisCompare(AlgorithmTypes::DEV_OP_PROGRAM, 0x44, 0x5007, 0);
        const auto& recs = d.host().policy().records();
        c.expect(!recs.empty() && recs.back().mask == 0x44, "host gets all 8 bits");
        for (int dut = 0; dut < 4; ++dut) {
            AlgorithmTypes::DEV_OP_E op;
            uint64_t a = 0;
            theLM_Phapi.SocketFailStatusGet(dut, op, a);
            if (dut == 2)
                c.expect(op == AlgorithmTypes::DEV_OP_PROGRAM && a == 0x5007, "DUT 2 recorded");
            else
                c.expect(op != AlgorithmTypes::DEV_OP_PROGRAM, "DUT " + std::to_string(dut) + " untouched");
        }
        d.op("powerdown", [&] { d.alg().PowerDown(); });
    });
    EXPECT_EQ(out, "");
}

}  // namespace

namespace {

// Address styles 0 to 8: the cycles of a full address and of a row-only one
// (block 0x123: row 0x48C5 at page 5, 0x48C0 at page 0). The simulated part
// takes four cycles; what the others make of the rest is not looked at.
struct StyleCase {
    uint32_t style;
    std::vector<uint16_t> full, rowOnly;
    bool command;
};

class AddressStyles : public ::testing::TestWithParam<StyleCase> {};

TEST_P(AddressStyles, ExactCycles) {
    const StyleCase t = GetParam();
    Job j = PoweredJob();
    const uint32_t style = t.style;
    j.configure = [style](host::HostConfig&) { alg_params.addressStyle = style; };
    const std::string out = RunDirect(j, [&](Direct& d, Checks& c) {
        c.expect(d.op("initialize", [&] { d.alg().Initialize(); }), "initialize");
        d.op("powerup", [&] { d.alg().PowerUp(); });
        nand::Device& dev = d.devices().dut(2);
        const uint32_t dieBlocks[4] = {0x123, 0x123, 0x123, 0x123};
        d.alg().ResetDevice();
        CELow(d);
        dev.trace_clear();
        dev.trace_enable(true);
        d.alg().BlkAddSet(0x00, false, 0x123, dieBlocks, 5, 300, false);
        const auto full = TraceOf(dev, nand::TraceEntry::Addr);
        const auto cmds = TraceOf(dev, nand::TraceEntry::Cmd);
        dev.trace_clear();
        d.alg().BlkAddSet(0x60, false, 0x123, dieBlocks, 0, 300, true);
        const auto row = TraceOf(dev, nand::TraceEntry::Addr);
        dev.trace_enable(false);
        c.expect(full == t.full, "full address");
        c.expect(row == t.rowOnly, "row only");
        c.eq(!cmds.empty() && cmds.back() == 0x00, t.command, "read command sent");
        d.alg().ResetDevice();
        d.devices().diag().clear();
    });
    EXPECT_EQ(out, "") << "style " << t.style;
}

INSTANTIATE_TEST_SUITE_P(
    Styles, AddressStyles,
    ::testing::Values(StyleCase{0, {0x00, 0xC5, 0x48}, {0xC0, 0x48}, true},
                      StyleCase{1, {0x00, 0xC5, 0x48, 0x00}, {0xC0, 0x48, 0x00}, true},
                      StyleCase{2, {0x00, 0x00, 0xC5, 0x48}, {0xC0, 0x48}, true},
                      StyleCase{3, {0x00, 0x00, 0xC5, 0x48, 0x00}, {0xC0, 0x48, 0x00}, true},
                      StyleCase{4, {0x00, 0x00, 0xC5, 0x48}, {0xC0, 0x48}, true},
                      StyleCase{5, {0x00, 0x00, 0xC5, 0x48, 0x00}, {0xC0, 0x48, 0x00}, true},
                      StyleCase{6, {0x00, 0x00, 0xC5, 0x48, 0x00}, {0xC0, 0x48, 0x00}, true},
                      StyleCase{7, {0x00, 0x00, 0xC5, 0x48, 0x00}, {0xC0, 0x48, 0x00}, true},
                      StyleCase{8, {}, {}, false}),
    [](const auto& i) { return "Style" + std::to_string(i.param.style); });

}  // namespace

namespace {

// With command-option bit 8 the per-DUT address bytes are written in place
// with interrupts masked: each DUT still gets its own row.
TEST(AddressCycles, InPlacePerDutCyclesGiveEachDutItsRow) {
    Job j = PoweredJob();
    j.configure = [](host::HostConfig&) { _parms.cmdOptions |= 0x100u; };
    const std::string out = RunDirect(j, [](Direct& d, Checks& c) {
        if (!PowerUp(d, c)) return;
        const uint32_t dieBlocks[4] = {7, 300, 511, 1000};
        CELow(d);
        for (int i = 0; i < 4; ++i) {
            d.devices().dut(i).trace_clear();
            d.devices().dut(i).trace_enable(true);
        }
        d.alg().BlkAddSet(0x00, false, 0, dieBlocks, 3, 300, false);
        for (int i = 0; i < 4; ++i) {
            const uint32_t row = dieBlocks[i] * 64 + 3;
            const auto a = TraceOf(d.devices().dut(i), nand::TraceEntry::Addr);
            c.expect(a == std::vector<uint16_t>({0x00, 0x00, static_cast<uint16_t>(row & 0xFF),
                                                 static_cast<uint16_t>(row >> 8)}),
                     "row of DUT " + std::to_string(i));
            d.devices().dut(i).trace_enable(false);
        }
        d.alg().ResetDevice();
        d.op("powerdown", [&] { d.alg().PowerDown(); });
    });
    EXPECT_EQ(out, "");
}

}  // namespace

namespace {

// The logical-block form of the address set-up goes through the scheme's
// translation: each DUT gets the row of its own physical block.
TEST(AddressCycles, LogicalBlockTranslatedPerDut) {
    Job j = PoweredJob({"Bad block handling type=1"});
    j.devices = [](nand::NandArray& d) {
        nand::Profile p = d.dut(0).profile();
        p.factory_bad = {1};
        d.configure(0, p);
    };
    const std::string out = RunDirect(j, [](Direct& d, Checks& c) {
        if (!PowerUp(d, c)) return;
        CELow(d);
        for (int i : {0, 1}) {
            d.devices().dut(i).trace_clear();
            d.devices().dut(i).trace_enable(true);
        }
        c.eq(d.alg().BlkAddSet(0x00, false, 3, 5, 300, false), 0, "set-up");
        const std::vector<uint16_t> dut0 = TraceOf(d.devices().dut(0), nand::TraceEntry::Addr);
        const std::vector<uint16_t> dut1 = TraceOf(d.devices().dut(1), nand::TraceEntry::Addr);
        c.expect(dut0 == std::vector<uint16_t>({0x00, 0x00, (4 * 64 + 5) & 0xFF, (4 * 64 + 5) >> 8}), "DUT 0 skips its bad block 1");
        c.expect(dut1 == std::vector<uint16_t>({0x00, 0x00, 3 * 64 + 5, 0x00}), "DUT 1 at block 3");
        for (int i : {0, 1}) d.devices().dut(i).trace_enable(false);
        d.alg().ResetDevice();
        d.op("powerdown", [&] { d.alg().PowerDown(); });
    });
    EXPECT_EQ(out, "");
}

}  // namespace

namespace {

// Each DUT's read register holds the word it drove in the last all-socket
// read: after the ID check's closing reset, its status byte.
TEST(Primitives, DutValuesAreEachDutsLastWord) {
    Job j = PoweredJob();
    j.devices = [](nand::NandArray& d) {
        nand::FaultSpec f;
        f.kind = nand::FaultSpec::Kind::WriteProtect;
        d.dut(2).add_fault(f);
    };
    const std::string out = RunDirect(j, [](Direct& d, Checks& c) {
        if (!PowerUp(d, c)) return;
        c.expect(d.alg().IDCheck() != 0, "ID check");
        uint16_t v[4] = {0, 0, 0, 0};
        d.alg().GetDutsValue(v);
        for (int i = 0; i < 4; ++i) c.eq(unsigned{v[i]}, i == 2 ? 0x60u : 0xE0u, "DUT " + std::to_string(i));
        d.op("powerdown", [&] { d.alg().PowerDown(); });
    });
    EXPECT_EQ(out, "");
}

}  // namespace
