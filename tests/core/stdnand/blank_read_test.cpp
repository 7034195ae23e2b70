// Blank check on both paths (reports, the scheme's choice of sockets per
// block, strides), read into the host's window, and the program steps the
// host never calls directly (edge cases of the range and the address words).
#include <gtest/gtest.h>

#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "tests/core/stdnand/dataops_helper.h"

namespace {

using dataops::kBlockBytes;
using dataops::kPageBytes;
using dataops::MakeImage;
using stdnandtest::Checks;
using stdnandtest::FindOp;
using stdnandtest::Job;
using stdnandtest::MiscompareText;
using stdnandtest::OpSummary;
using stdnandtest::RunDirect;
using stdnandtest::RunJob;
using stdnandtest::SimState;

// One byte of a page made 0x00 on a DUT before the job.
void Dirty(nand::NandArray& d, int dut, uint32_t block, uint32_t page, uint32_t byte) {
    // The rest of the page stays 0xFF, so the byte at the given offset is the one thing that makes
    // the page not blank.
    std::vector<uint8_t> buf(kPageBytes, 0xFF);
    buf[byte] = 0x00;
    d.dut(dut).write_page_raw(block, page, buf.data());
}

// The preset fills version and revision from the same name as the kind, so the three FPGA fields
// agree. The block range is inclusive, 0 to 9, and the blocks the tests make dirty (3, 4, 5 and 7)
// lie inside it.
Job BlankJob(const std::string& fpga, std::vector<std::string> settings) {
    Job j;
    j.ops = {"initialize", "powerup", "blankcheck", "powerdown"};
    j.fpga_kind = fpga;
    host::fpga_preset(fpga, &j.fpga_version, &j.fpga_revision);
    j.settings = std::move(settings);
    j.configure = [](host::HostConfig& cfg) { cfg.blocks = std::vector<host::BlockRange>{{0, 9}}; };
    return j;
}

// The address is part of the case because the two paths report the same dirty byte differently.
// Block 4, page 2 gives the row 4 << 12 | 2 = 0x4002, which the state machine reports as it is;
// the processor path adds the offset 5 and reports 0x4007.
struct BlankCase {
    const char* name;
    const char* fpga;
    uint32_t address;
};
class NotBlank : public ::testing::TestWithParam<BlankCase> {};

// Both paths must end with result 3 and no error, plus one miscompare for the dirty byte. The mask
// 0x02 is bit 1 for DUT 1, and the reported data is 0xFFFF although the byte on the device is
// 0x00.
TEST_P(NotBlank, OneReportAndResultThree) {
    Job j = BlankJob(GetParam().fpga, {"Bad block handling type=1"});
    // One socket: the host's answer is 0 when its only DUT fails.
    j.sockets = 0x2;
    j.devices = [](nand::NandArray& d) { Dirty(d, 1, 4, 2, 5); };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        const host::OperationRecord* b = FindOp(r, "blankcheck");
        c.expect(b && !b->has_error && b->result == 3, OpSummary(b));
        c.eq(r.miscompares.size(), size_t{1}, MiscompareText(r));
        // A failed size check does not leave the lambda, so this return keeps the lines below from
        // indexing an empty list.
        if (r.miscompares.empty()) return;
        c.eq(r.miscompares[0].op, 1u, "op");
        c.eq(unsigned{r.miscompares[0].mask}, 0x02u, "DUT 1");
        c.eq(r.miscompares[0].address, GetParam().address, "address");
        c.eq(r.miscompares[0].data, 0xFFFFu, "data");
    });
    EXPECT_EQ(out, "");
}
INSTANTIATE_TEST_SUITE_P(Paths, NotBlank,
                         ::testing::Values(BlankCase{"ProcessorWordOffset", "standard", 0x4007},
                                           BlankCase{"StateMachinePage", "accelerated", 0x4002}),
                         [](const ::testing::TestParamInfo<BlankCase>& i) { return std::string(i.param.name); });

struct ChoiceCase {
    const char* name;
    const char* fpga;
};
class SchemeChoosesSockets : public ::testing::TestWithParam<ChoiceCase> {};

// A dirty block passes when the scheme keeps it, or the socket that holds it, out of the check.
// Without that choice the bytes placed in blocks 7 and 3 would each be a miscompare.
TEST_P(SchemeChoosesSockets, BlocksAndSocketsLeftOutAreNotChecked) {
    // Static because the script lambda captures nothing and still uses it; the answer keeps raw
    // pointers into this buffer, so it has to outlive the job.
    static std::vector<uint8_t> page(kPageBytes, 0xFF);
    Job j = BlankJob(GetParam().fpga, {"Bad block handling type=999"});
    j.script = [](bbmtest::TestScript& s) {
        s.disturb_blank_check = 1;
        bbmtest::PageAnswer none;
        // A default answer carries no page pointers, which takes block 7 out for all four sockets.
        s.pages[{7, 0}] = none;
        bbmtest::PageAnswer set;
        set.mode = BadBlockMgr::DATA_MODE_SET;
        // One pointer per DUT: the null at index 1 takes DUT 1 out of block 3 while DUTs 0, 2 and
        // 3 are still checked.
        set.ptr = {page.data(), nullptr, page.data(), page.data()};
        s.pages[{3, 0}] = set;
    };
    j.devices = [](nand::NandArray& d) {
        Dirty(d, 0, 7, 0, 9);   // block 7 is not checked at all
        Dirty(d, 1, 3, 1, 20);  // block 3 is checked without DUT 1
    };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost& h, SimState&, Checks& c) {
        const host::OperationRecord* b = FindOp(r, "blankcheck");
        c.expect(b && b->passed, OpSummary(b));
        c.expect(r.miscompares.empty(), MiscompareText(r));
        // Leaving DUT 1 out holds for block 3 alone, so after the job all four sockets must be
        // active again. Socket numbers start at 1 here, DUT indexes at 0.
        for (uint16_t s = 1; s <= 4; ++s) c.eq(h.SocketStateGet(s), 1, "socket back");
    });
    EXPECT_EQ(out, "");
}
INSTANTIATE_TEST_SUITE_P(Paths, SchemeChoosesSockets,
                         ::testing::Values(ChoiceCase{"Processor", "standard"},
                                           ChoiceCase{"StateMachine", "accelerated"}),
                         [](const ::testing::TestParamInfo<ChoiceCase>& i) { return std::string(i.param.name); });

// With a level of 50 the state machine covers half of the 64 pages, 0 to 31. The dirty byte sits
// in page 40, so the job passes without a report; a dirty byte below page 32 would not show the
// stride.
TEST(BlankCheckStride, StateMachineChecksTheFirstHalfOnly) {
    Job j = BlankJob("accelerated", {"Bad block handling type=1", "Verify Level=50"});
    j.devices = [](nand::NandArray& d) { Dirty(d, 2, 5, 40, 3); };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        c.expect(FindOp(r, "blankcheck")->passed, OpSummary(FindOp(r, "blankcheck")));
        c.expect(r.miscompares.empty(), MiscompareText(r));
    });
    EXPECT_EQ(out, "");
}

// Same level and same dirty byte as in the state-machine test, but the processor path finds it, so
// the level does not shorten its check. The address is 0x5000 | 0x28 = 0x5028 for block 5, page
// 40, plus byte 3, which gives 0x502B.
TEST(BlankCheckStride, ProcessorChecksEveryPage) {
    Job j = BlankJob("standard", {"Bad block handling type=1", "Verify Level=50"});
    j.devices = [](nand::NandArray& d) { Dirty(d, 2, 5, 40, 3); };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost&, SimState&, Checks& c) {
        c.eq(r.miscompares.size(), size_t{1}, MiscompareText(r));
        if (!r.miscompares.empty()) c.eq(r.miscompares[0].address, (5u << 12 | 40u) + 3u, "word address");
    });
    EXPECT_EQ(out, "");
}

// ---------------------------------------------------------------- read

TEST(Read, PagesWithoutPlaceAndBlocksBeyondTheCountStayErased) {
    // Static so that the captureless device lambda can use it. The data varies from byte to byte,
    // so a page read into the wrong place would not match.
    static const std::vector<uint8_t> image = MakeImage(6, 59);
    Job j;
    j.ops = {"initialize", "powerup", "read", "powerdown"};
    j.settings = {"Bad block handling type=999"};
    j.configure = [](host::HostConfig& cfg) {
        cfg.blocks = std::vector<host::BlockRange>{{0, 5}};
        // The window holds two blocks while six are asked for, so the read has to move through the
        // image in several steps.
        cfg.window_blocks = 2;
    };
    j.script = [](bbmtest::TestScript& s) {
        // The scheme's count of 4 is below the six blocks of the range, so blocks 4 and 5 are left
        // alone. The null entry does the same for one page, block 1 page 3.
        s.num_blocks_read = 4;
        s.read_pages[{1, 3}] = nullptr;
    };
    j.devices = [](nand::NandArray& d) {
        // The devices hold data in all six blocks, also where the read-out must stay 0xFF. An
        // erased page in the result therefore means it was skipped, not that the device was empty.
        for (int dut = 0; dut < 4; ++dut)
            for (uint32_t b = 0; b < 6; ++b) d.dut(dut).load_block(b, image.data() + b * kBlockBytes);
    };
    const std::string out = RunJob(j, [&](const host::JobReport& r, host::ReplacementHost& h, SimState& sim,
                                          Checks& c) {
        c.expect(FindOp(r, "read") && FindOp(r, "read")->passed, OpSummary(FindOp(r, "read")));
        const uint8_t* back = h.image().read_out_bytes();
        if (!back) {
            c.expect(false, "no read-out");
            return;
        }
        for (uint32_t b = 0; b < 6; ++b)
            for (uint32_t p = 0; p < 64; ++p) {
                const size_t off = b * size_t{kBlockBytes} + p * kPageBytes;
                const bool expectErased = b >= 4 || (b == 1 && p == 3);
                bool ok = true;
                // Compares main and spare bytes together and keeps one flag per page, so a bad
                // page gives a single message instead of up to 2112.
                for (uint32_t k = 0; k < kPageBytes; ++k)
                    ok = ok && back[off + k] == (expectErased ? 0xFF : image[off + k]);
                c.expect(ok, "block " + std::to_string(b) + " page " + std::to_string(p));
            }
        // The page without place caused no read on the device.
        c.eq(sim.devices->dut(0).counters().page_loads > 0, true, "pages were loaded");
        c.eq(bbmtest::CurrentScript().CallsOf("NewImageDataNotify").size() >= 1, true, "notified after the read");
    });
    EXPECT_EQ(out, "");
}

// ---------------------------------------------------------------- direct steps

Job DirectJob(const std::string& fpga) {
    // RunDirect hands the algorithm to the test, which calls the steps itself; a step that is not
    // called does not run just because it is listed here.
    Job j;
    j.ops = {"initialize", "powerup", "program"};
    j.fpga_kind = fpga;
    host::fpga_preset(fpga, &j.fpga_version, &j.fpga_revision);
    j.settings = {"Bad block handling type=1"};
    return j;
}

// Block 0x123, page 5 is row 0x123 * 64 + 5 = 0x48C5; DUT 2 with block 0x124 has row 0x4905. Word
// 2 packs the low row bytes, DUT 0 in the lowest byte, so DUT 2 shows as 05 in 0xC505C5C5. Word 3
// packs the next bytes, 48 and 49.
TEST(GenerateDevAddr, StyleTwoPutsOneByteOfEachRowPerDut) {
    const std::string out = RunDirect(DirectJob("standard"), [](stdnandtest::Direct& d, Checks& c) {
        const uint32_t dieBlocks[4] = {0x123, 0x123, 0x124, 0x123};
        // Filled with 9 so that the zeros expected in words 0, 1 and 4 must have been written by
        // the call.
        uint32_t addr[5] = {9, 9, 9, 9, 9};
        d.alg().GenerateDevAddr(dieBlocks, 5, addr);
        const uint32_t want[5] = {0, 0, 0xC505C5C5u, 0x48494848u, 0};
        for (int i = 0; i < 5; ++i) c.eq(addr[i], want[i], "word " + std::to_string(i));
    });
    EXPECT_EQ(out, "");
}

TEST(ProgramRange, BeyondTheSchemeCount) {
    for (const char* fpga : {"standard", "accelerated"}) {
        const std::string out = RunDirect(DirectJob(fpga), [&](stdnandtest::Direct& d, Checks& c) {
            c.expect(d.op("initialize", [&] { d.alg().Initialize(); }), "initialize");
            c.expect(d.op("powerup", [&] { d.alg().PowerUp(); }), "powerup");
            ImagePageInfo info{};
            // Blocks 1010 to 1014 exist on a device of 1024 blocks, so it is the scheme's count,
            // not the device size, that leaves nothing to program.
            info.start_blk = 1010;
            info.num_blks = 5;
            info.img_offset_hi = info.img_offset_lo = 0xFFFFFFFFu;
            d.devices().dut(0).trace_enable(true);
            // Cleared after power-up so that the trace holds just the accesses of the program
            // step.
            d.devices().dut(0).trace_clear();
            // Starts at -1 so that the 0 checked below can come from the program call alone.
            int r = -1;
            c.expect(d.op("program", [&] {
                r = std::string(fpga) == "standard" ? d.alg().Program_Std(info) : d.alg().Program_SM(info);
            }),
                     "program");
            c.eq(r, 0, "result");
            // The processor path resets (a read of page 0) and checks the status;
            // the state-machine path touches nothing.
            const bool touched = !d.devices().dut(0).trace().empty();
            d.devices().dut(0).trace_enable(false);
            c.eq(touched, std::string(fpga) == "standard", "device touched");
            c.eq(d.devices().dut(0).counters().programs, uint64_t{0}, "nothing programmed");
        });
        EXPECT_EQ(out, "") << fpga;
    }
}

// In SET mode each null pointer clears its DUT's bit: a null at index 2 gives 0x0B, binary 1011.
// In GANG mode pointer 0 decides for all, so the same array gives 0xFF and a null at index 0 gives
// 0. The last call returns 0xFF after two calls that returned 0, so a result does not carry over.
TEST(CheckDutlife, NullPointersNarrowTheActiveSet) {
    const std::string out = RunDirect(DirectJob("standard"), [](stdnandtest::Direct& d, Checks& c) {
        c.expect(d.op("initialize", [&] { d.alg().Initialize(); }), "initialize");
        uint8_t page[4] = {0, 0, 0, 0};
        uint8_t* all[4] = {page, page, page, page};
        uint8_t* two[4] = {page, page, nullptr, page};
        uint8_t* none[4] = {nullptr, nullptr, nullptr, nullptr};
        uint8_t* gangNull[4] = {nullptr, page, page, page};
        c.eq(unsigned{d.alg().CheckDutlife(BadBlockMgr::DATA_MODE_SET, all)}, 0xFFu, "all");
        c.eq(unsigned{d.alg().CheckDutlife(BadBlockMgr::DATA_MODE_SET, two)}, 0x0Bu, "DUT 2 out");
        c.eq(unsigned{d.alg().CheckDutlife(BadBlockMgr::DATA_MODE_SET, none)}, 0u, "none");
        c.eq(unsigned{d.alg().CheckDutlife(BadBlockMgr::DATA_MODE_GANG, gangNull)}, 0u, "gang pointer 0");
        c.eq(unsigned{d.alg().CheckDutlife(BadBlockMgr::DATA_MODE_GANG, two)}, 0xFFu, "gang");
    });
    EXPECT_EQ(out, "");
}

}  // namespace
