// Erase on the simulated sockets: the full device with bad blocks sat out,
// erase through the scheme with "no block" sockets, time-outs and host events.
#include <gtest/gtest.h>

#include "bbm/BadBlockMgr.h"
#include "tests/core/stdnand/stdnand_helper.h"

namespace {

using stdnandtest::Checks;
using stdnandtest::FindOp;
using stdnandtest::Job;
using stdnandtest::MiscompareText;
using stdnandtest::OpSummary;
using stdnandtest::RunJob;
using stdnandtest::SimState;

// Replaces the DUT's whole factory-bad list: the current profile is copied, the list in the copy
// is overwritten, and the device is configured again with it. The call does not add to an existing
// list, so a test that wants several bad blocks on one DUT must pass them together.
void SetFactoryBad(nand::NandArray& d, int dut, std::vector<uint32_t> blocks) {
    nand::Profile p = d.dut(dut).profile();
    p.factory_bad = std::move(blocks);
    d.configure(dut, p);
}

Job EraseJob(std::vector<std::string> settings) {
    Job j;
    j.ops = {"initialize", "powerup", "erase", "powerdown"};
    j.settings = std::move(settings);
    // Both ends of the range belong to it: {0, 9} selects ten blocks, which is why block 9 is
    // expected erased and block 10 untouched. A test that assigns its own configure afterwards
    // replaces this selection entirely, as the time-out test does.
    j.configure = [](host::HostConfig& cfg) { cfg.erase_blocks = std::vector<host::BlockRange>{{0, 9}}; };
    return j;
}

struct FullErase {
    const char* name;
    const char* scheme;
    bool bad_erased;  // the block bad on DUT 2 is erased there too
    bool beyond_erased;
};
class FullDeviceErase : public ::testing::TestWithParam<FullErase> {};

TEST_P(FullDeviceErase, SelectedBlocksAndTheBlocksBeyondTheScheme) {
    const FullErase p = GetParam();
    Job j = EraseJob({std::string("Bad block handling type=") + p.scheme});
    j.script = [](bbmtest::TestScript& s) { s.num_blocks_prog = 1000; };
    j.devices = [](nand::NandArray& d) { SetFactoryBad(d, 2, {5}); };
    // The hook copies the counts right after the erase and the check callback reads them later.
    // Both lambdas hold this array by reference, so it has to be declared outside them and live
    // until RunJob returns.
    std::vector<uint32_t> counts[4];
    j.after_op = [&](const host::OperationRecord& rec, host::ReplacementHost&, SimState& sim) {
        if (rec.name != "erase") return;
        for (int dut = 0; dut < 4; ++dut)
            for (uint32_t b = 0; b < 1024; ++b) counts[dut].push_back(sim.devices->dut(dut).erase_count(b));
    };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        const host::OperationRecord* e = FindOp(r, "erase");
        c.expect(e && e->passed, OpSummary(e));
        // If the erase never reached the hook, the vectors are empty and the lookups below would
        // run out of bounds. The expectation above has already recorded the failed or missing
        // erase. Checking DUT 0 is enough because the hook fills the four vectors together.
        if (counts[0].size() != 1024) return;
        for (int dut = 0; dut < 4; ++dut) {
            for (uint32_t b : {0u, 4u, 9u})
                c.eq(counts[dut][b], 1u, "erased: DUT " + std::to_string(dut) + " block " + std::to_string(b));
            // The test scheme covers 1000 blocks: those beyond are erased unselected.
            for (uint32_t b : {1000u, 1023u})
                c.eq(counts[dut][b], p.beyond_erased ? 1u : 0u, "beyond: DUT " + std::to_string(dut));
            for (uint32_t b : {10u, 500u, 999u})
                c.eq(counts[dut][b], 0u, "not selected: DUT " + std::to_string(dut) + " block " + std::to_string(b));
        }
        // Block 5 lies inside the selected 0 to 9, so a zero count on DUT 2 comes from the
        // bad-block handling and not from the selection. The next line is the counterpart: DUT 1
        // must still erase its block 5. The expected pair is 0 and 1 under "999", and 1 and 1
        // under "0".
        c.eq(counts[2][5], p.bad_erased ? 1u : 0u, "bad block on DUT 2");
        c.eq(counts[1][5], 1u, "block 5 on DUT 1");
        // A bad block whose erase fails is no erase failure of the job.
        c.expect(r.miscompares.empty(), MiscompareText(r));
    });
    EXPECT_EQ(out, "");
}

INSTANTIATE_TEST_SUITE_P(Erase, FullDeviceErase,
                         ::testing::Values(FullErase{"TestScheme", "999", false, true},
                                           FullErase{"NoHandling", "0", true, false}),
                         [](const ::testing::TestParamInfo<FullErase>& i) { return std::string(i.param.name); });

TEST(FullDeviceErase, SocketSitsOutItsBadBlockAndComesBack) {
    Job j = EraseJob({"Bad block handling type=999"});
    j.devices = [](nand::NandArray& d) { SetFactoryBad(d, 2, {5}); };
    std::vector<int> statesAfter;
    j.after_op = [&](const host::OperationRecord& rec, host::ReplacementHost& h, SimState&) {
        if (rec.name != "erase") return;
        // Sampling happens between erase and powerdown, so a socket left inactive by the erase
        // cannot be hidden by something the power-down does. SocketStateGet is asked for sockets 1
        // to 4, whereas devices are indexed 0 to 3.
        for (uint16_t s = 1; s <= 4; ++s) statesAfter.push_back(h.SocketStateGet(s));
    };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost& h, SimState&, Checks& c) {
        c.expect(FindOp(r, "erase")->passed, OpSummary(FindOp(r, "erase")));
        c.expect(statesAfter == std::vector<int>({1, 1, 1, 1}), "every socket active again after the erase");
        // The count covers every state change of the job, so it would also rise if a socket were
        // switched again for blocks that are good on it.
        c.eq(h.calls("SocketStateSet"), uint64_t{2}, "socket 2 set aside once and put back once");
    });
    EXPECT_EQ(out, "");
}

TEST(FullDeviceErase, HostEventStops) {
    Job j = EraseJob({"Bad block handling type=999"});
    j.abort_after_calls = 1;
    const std::string out = RunJob(j, [](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        const host::OperationRecord* e = FindOp(r, "erase");
        // A host stop is an ordinary return with result 1 and no error set, which keeps it apart
        // from the time-out further down, where the result is 10.
        c.expect(e && !e->has_error && e->result == 1, "stopped: " + OpSummary(e));
    });
    EXPECT_EQ(out, "");
}

TEST(EraseThroughScheme, NoBlockSocketsSitOut) {
    Job j = EraseJob({"Bad block handling type=999"});
    j.script = [](bbmtest::TestScript& s) {
        s.bbm_style_erase = 1;
        // The scheme's count, not the selection, sets the number of erases here: EraseJob selects
        // ten blocks, yet the totals below expect eight on DUT 0.
        s.num_blocks_prog = 8;
        s.translate = [](uint32_t logical, uint32_t physical[MAX_SOCKET_NUM]) {
            // Each DUT gets a different physical block, so a mix-up between sockets shows in the
            // counts. Logical 3 gives 103, 104 and 106 on DUTs 0, 1 and 3; DUT 2 would get 105 but
            // is told NO_BLOCK by the next line.
            for (int i = 0; i < 4; ++i) physical[i] = 100 + logical + static_cast<uint32_t>(i);
            if (logical == 3) physical[2] = NO_BLOCK;
        };
    };
    std::vector<uint32_t> counts[4];
    j.after_op = [&](const host::OperationRecord& rec, host::ReplacementHost&, SimState& sim) {
        if (rec.name != "erase") return;
        for (int dut = 0; dut < 4; ++dut)
            for (uint32_t b = 0; b < 1024; ++b) counts[dut].push_back(sim.devices->dut(dut).erase_count(b));
    };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost& h, SimState&, Checks& c) {
        c.expect(FindOp(r, "erase")->passed, OpSummary(FindOp(r, "erase")));
        if (counts[0].size() != 1024) return;
        // The sums run over the whole device and so catch an erase at a block that the checks by
        // logical number do not visit.
        uint32_t total[4] = {0, 0, 0, 0};
        for (int dut = 0; dut < 4; ++dut)
            for (uint32_t b = 0; b < 1024; ++b) total[dut] += counts[dut][b];
        for (int dut = 0; dut < 4; ++dut)
            for (uint32_t l = 0; l < 8; ++l) {
                const uint32_t want = (dut == 2 && l == 3) ? 0u : 1u;
                c.eq(counts[dut][100 + l + static_cast<uint32_t>(dut)], want,
                     "DUT " + std::to_string(dut) + " logical " + std::to_string(l));
            }
        c.eq(total[2], 7u, "DUT 2: no other block touched, none at logical 3's number");
        c.eq(total[0], 8u, "DUT 0: the eight translated blocks");
        for (uint16_t s = 1; s <= 4; ++s) c.eq(h.SocketStateGet(s), 1, "socket back " + std::to_string(s));
        c.expect(r.miscompares.empty(), MiscompareText(r));
    });
    EXPECT_EQ(out, "");
}

TEST(EraseTimeout, ExactlyTheTableReadsThenOneReport) {
    Job j = EraseJob({"Bad block handling type=999"});
    j.sockets = 0x1;
    j.configure = [](host::HostConfig& cfg) { cfg.erase_blocks = std::vector<host::BlockRange>{{6, 6}}; };
    // The scheme covers the whole 1024-block device, so there are no blocks beyond it to be erased
    // unselected. Such extra erases would add status reads and reports to the numbers checked
    // below.
    j.script = [](bbmtest::TestScript& s) { s.num_blocks_prog = 1024; };
    j.devices = [](nand::NandArray& d) {
        nand::FaultSpec f;
        f.kind = nand::FaultSpec::Kind::BusyForever;
        f.busy_mask = nand::kBusyErase;
        d.dut(0).add_fault(f);
    };
    uint64_t statusReads = 0;
    bool traced = false;
    j.after_op = [&](const host::OperationRecord& rec, host::ReplacementHost&, SimState& sim) {
        nand::Device& dev = sim.devices->dut(0);
        if (rec.name == "powerup") {
            // Tracing starts once power-up is done, which keeps the commands and reads of that
            // phase out of the count.
            dev.trace_clear();
            dev.trace_enable(true);
            traced = true;
        }
        if (rec.name == "erase" && traced) {
            // The flag latches at the first 0xD0, the command that confirms a block erase, and
            // from then on each data-out entry counts as one status read. Output cycles before the
            // confirm are ignored.
            bool afterConfirm = false;
            for (const auto& t : dev.trace()) {
                if (t.type == nand::TraceEntry::Cmd) afterConfirm = afterConfirm || t.value == 0xD0;
                if (t.type == nand::TraceEntry::Dout && afterConfirm) ++statusReads;
            }
            dev.trace_enable(false);
        }
    };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        const host::OperationRecord* e = FindOp(r, "erase");
        c.expect(e && !e->has_error && e->result == 10, "erase failure: " + OpSummary(e));
        c.eq(statusReads, uint64_t{3000}, "status reads after the erase command");
        int erases = 0;
        for (const auto& m : r.miscompares) {
            if (m.op != 2) continue;
            ++erases;
            c.eq(unsigned{m.mask}, 0x1u, "mask");
            // The block number starts at bit 12 of the reported address, so block 6 gives 0x6000.
            c.eq(m.address, 6u << 12, "address");
            c.eq(m.data, uint16_t{0xC0}, "compare data");
        }
        c.eq(erases, 1, "one erase report: " + MiscompareText(r));
    });
    EXPECT_EQ(out, "");
}

}  // namespace
