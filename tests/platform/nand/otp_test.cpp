// The OTP page set a test profile gives a device: opened by its vendor
// command sequence, addressed like ordinary pages, closed by a reset, and
// kept apart from the array.
#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/fpga/SimRig.h"

namespace {

using simtest::pattern_page;
using simtest::SimRig;

constexpr uint32_t kBlock = 2, kPage = 5, kRow = kBlock * 64 + kPage;

nand::Profile otp_profile() {
    nand::Profile p;
    p.otp_open = {0x29, 0x17, 0x04, 0x19};
    p.otp_rows = {kRow};
    return p;
}

void open_otp(SimRig& r) {
    for (uint8_t c : {0x29, 0x17, 0x04, 0x19}) r.cmd(c);
}

TEST(NandOtp, ProgramAndReadWhileOpenArrayUntouched) {
    SimRig r(0xF111, 6, otp_profile());
    r.power_up();
    const std::vector<uint8_t> page = pattern_page(7);
    open_otp(r);
    EXPECT_TRUE(r.devs.dut(0).otp_opened());
    r.program_cpu(kBlock, kPage, page);
    EXPECT_EQ(r.status_check(500), 0u);
    for (int d = 0; d < 4; ++d) {
        ASSERT_NE(r.devs.dut(d).otp_page(kRow), nullptr);
        EXPECT_EQ(std::vector<uint8_t>(r.devs.dut(d).otp_page(kRow), r.devs.dut(d).otp_page(kRow) + 2112), page);
        // The array page is still erased.
        EXPECT_EQ(r.devs.dut(d).byte_at(kBlock, kPage, 0), 0xFF);
    }
    // Read back while open.
    EXPECT_EQ(r.read_setup(kBlock, kPage, 100), 0u);
    r.cmp_mask.write(0xFF00);
    EXPECT_EQ(r.compare(std::vector<uint8_t>(page.begin() + 100, page.begin() + 400)), 0u);
    // A reset closes the set: the same row reads the erased array page.
    r.cmd(0xFF);
    EXPECT_EQ(r.wait_ready(500), 0u);
    EXPECT_FALSE(r.devs.dut(0).otp_opened());
    EXPECT_EQ(r.read_setup(kBlock, kPage, 100), 0u);
    EXPECT_EQ(r.compare(std::vector<uint8_t>(300, 0xFF)), 0u);
    EXPECT_EQ(r.counted(), 0u) << r.counted_text();
}

TEST(NandOtp, RowOutsideTheSetAndBrokenSequence) {
    SimRig r(0xF111, 6, otp_profile());
    r.power_up();
    // An interrupted sequence opens nothing; its stray vendor byte is counted.
    r.cmd(0x29);
    r.cmd(0x17);
    r.cmd(0x70);
    EXPECT_FALSE(r.devs.dut(0).otp_opened());
    r.cmd(0x04);
    EXPECT_EQ(r.devs.dut(0).otp_opened(), false);
    EXPECT_GT(r.devs.diag().counted_of_kind("unsupported command"), 0u);
    r.devs.diag().clear();
    open_otp(r);
    r.program_cpu(kBlock, kPage + 1, pattern_page(1));
    EXPECT_GT(r.devs.diag().counted_of_kind("row outside the OTP set"), 0u);
}

TEST(NandOtp, ProgramFailKeepsThePageAndAResetDuringTheProgramIsCounted) {
    SimRig r(0xF111, 6, otp_profile());
    nand::FaultSpec f;
    f.kind = nand::FaultSpec::Kind::ProgramFail;
    f.a = kBlock;
    f.page = static_cast<int32_t>(kPage);
    r.devs.dut(1).add_fault(f);
    r.power_up();
    open_otp(r);
    r.program_cpu(kBlock, kPage, pattern_page(2));
    EXPECT_EQ(r.status_check(500), 0x2u);
    EXPECT_EQ(r.devs.dut(1).otp_page(kRow)[0], 0xFF);
    EXPECT_EQ(r.devs.dut(0).otp_page(kRow)[0], pattern_page(2)[0]);
    // A reset while the OTP program runs cuts it.
    r.cmd(0xFF);
    EXPECT_EQ(r.wait_ready(500), 0u);
    open_otp(r);
    r.program_cpu(kBlock, kPage, pattern_page(3));
    r.cmd(0xFF);
    EXPECT_EQ(r.devs.diag().counted_of_kind("reset aborted program/erase"), 4u);
}

}  // namespace
