// Processor-path bursts (a page written through the all-socket port, a page
// compared against it) must be indistinguishable from the single cycles they
// stand for: the same device state, answers, records and virtual times, on
// the plain path and on every path that has something to record.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/fpga/SimRig.h"

namespace {

using simtest::pattern_page;
using simtest::SimRig;

// Write fills the page register after a program set-up; Compare checks a page that a read has put
// there.
enum class Dir { Write, Compare };

// One scenario, run once as single cycles and once as a burst. The version picks the controller
// kind, and before may be null.
struct Case {
    const char* name;
    Dir dir;
    uint16_t version;
    bool x16;
    unsigned width;     // bytes of the buffer per cycle
    uint32_t column;    // where the page register's column starts
    uint32_t cycles;    // cycles of the burst
    // After the set-up of the page (program set-up or page read), just
    // before the burst.
    std::function<void(SimRig&)> before;
};

nand::Profile ProfileOf(bool x16) {
    nand::Profile p;
    if (x16) {
        p.geo.x16 = true;
        // Twice the bytes at two per cycle, so a full page still takes 2112 cycles.
        p.geo.page_bytes = 4224;
        p.geo.main_bytes = 4096;
    }
    return p;
}

// Everything the burst can leave behind, times relative to the rig's start.
std::string Outcome(const Case& c, bool burst) {
    // A rig of its own for each run, so nothing of the first run shows in the second.
    SimRig r(c.version, 6, ProfileOf(c.x16));
    // The clock runs on from one rig to the next; subtracting this start makes the times of two
    // runs comparable as text.
    const uint64_t t0 = ose::vclock_now();
    r.power_up();
    const uint32_t page_bytes = c.x16 ? 4224 : 2112;
    const uint32_t col = c.column;  // in words
    std::vector<uint8_t> buf = pattern_page(3, c.cycles * c.width);
    std::ostringstream o;
    if (c.dir == Dir::Compare) {
        // Block 1 page 0 holds the buffer on every DUT, one byte off on DUT 2.
        for (int d = 0; d < 4; ++d) {
            std::vector<uint8_t> p = pattern_page(9, page_bytes);
            const uint32_t at = col * (c.x16 ? 2 : 1);
            // Stops at the page end as well as at the buffer end: with column 2100 and 30 cycles,
            // 12 bytes go in.
            for (uint32_t k = 0; k < buf.size() && at + k < page_bytes; ++k) p[at + k] = buf[k];
            // Makes DUT 2 the one with a mismatch to report. The flipped bit is 0x10, which the
            // mask 0xFF10 of CompareWithAMask hides.
            if (d == 2 && at + 5 < page_bytes) p[at + 5] ^= 0x10;
            r.devs.dut(d).write_page_raw(1, 0, p.data());
        }
        EXPECT_EQ(r.read_setup(1, 0, col), 0u);
        // read_setup left the mask of the ready wait, under which a single bit would be compared.
        r.cmp_mask.write(c.x16 ? 0 : 0xFF00);
    } else {
        r.erase(1);
        EXPECT_EQ(r.status_check(3000), 0u);
        r.cmd(0x80);
        r.page_addr(1, 0, col);
    }
    // Runs after the set-up because several cases take away what the set-up needs, such as the
    // drivers or a socket. It also runs before t_burst is taken, so its own bus time is not
    // charged to the burst.
    if (c.before) c.before(r);
    const uint64_t t_burst = ose::vclock_now();
    uint16_t mask = 0;
    if (c.dir == Dir::Write) {
        if (burst) {
            r.gang.write_run(buf.data(), c.cycles, c.width);
        } else {
            // run_value cuts the buffer into cycle values by width, so the reference run and the
            // burst start from the same bytes and width.
            for (uint32_t k = 0; k < c.cycles; ++k) r.gang.write(bus::Region::run_value(buf.data(), k, c.width));
        }
    } else if (burst) {
        mask = r.gang.compare_run(r.cmp_data, buf.data(), c.cycles, c.width);
    } else {
        for (uint32_t k = 0; k < c.cycles; ++k) {
            // One write of the expected value and one read per cycle; compare_run has to account
            // for both.
            r.cmp_data.write(bus::Region::run_value(buf.data(), k, c.width));
            mask = static_cast<uint16_t>(mask | r.gang.read());
        }
    }
    o << "burst time " << ose::vclock_now() - t_burst << " mask " << mask << "\n";
    // Some cases took a socket out. Putting the four back lets the program below reach each DUT,
    // whatever its register now holds.
    r.fpga.set_socket_active(0, true);
    r.fpga.set_socket_active(1, true);
    r.fpga.set_socket_active(2, true);
    r.fpga.set_socket_active(3, true);
    o << "compare data " << r.fpga.peek_reg(fpga::kCompareData) << "\n";
    // A 16-bit register sits in the upper half of its 32-bit word, hence the shift.
    for (int d = 0; d < 4; ++d) o << "read-back " << d << " " << (r.fpga.peek_reg(fpga::kDutRead0 + 4u * d) >> 16) << "\n";
    for (int d = 0; d < 4; ++d) {
        nand::Device& dev = r.devs.dut(d);
        const nand::Counters& k = dev.counters();
        o << "DUT " << d << " in " << k.words_in << " out " << k.words_out << " trace " << dev.trace().size() << "\n";
        const uint8_t* reg = dev.page_register();
        o << " register";
        // The braces turn the byte into an int; streamed as uint8_t it would print as a character.
        for (uint32_t b = 0; b < page_bytes; ++b) o << ' ' << int{reg[b]};
        o << "\n";
    }
    for (const nand::Diag& g : r.devs.diag().records()) {
        // Notes are listed along with counted records, so a burst may not drop, add, reorder or
        // retime either sort.
        o << g.t_ns - t0 << ' ' << g.dut << ' ' << g.counted << ' ' << g.kind << ": " << g.text << "\n";
    }
    o << "counted " << r.counted() << " at " << ose::vclock_now() - t0 << "\n";
    // What a program of the page leaves on the devices.
    if (c.dir == Dir::Write) {
        // Undoes WriteDriversOff, so that the program command gets through. The status is recorded
        // and not asserted, since some cases leave odd data behind.
        r.fpga.set_pin_level(8, 0);
        r.fpga.set_drivers(true);
        r.cmd(0x10);
        o << "status " << r.status_check(500) << "\n";
        for (int d = 0; d < 4; ++d) {
            for (uint32_t b = 0; b < page_bytes; ++b) o << ' ' << int{r.devs.dut(d).byte_at(1, 0, b)};
            o << "\n";
        }
    }
    return o.str();
}

class ProcessorBurst : public ::testing::TestWithParam<Case> {};

TEST_P(ProcessorBurst, SameAsTheSingleCycles) {
    const Case& c = GetParam();
    const std::string single = Outcome(c, false);
    const std::string burst = Outcome(c, true);
    // The single cycles are the reference: nothing here says which result is right, just that the
    // two texts agree.
    EXPECT_EQ(burst, single);
}

// GoogleTest finds this by argument lookup, so it has to live in the namespace of Case; failures
// then show the case's name instead of its raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const auto ceHigh1 = [](SimRig& r) {
    // Bit 0x100 makes the low control bits the CE# lines of the single DUTs. The write after it
    // replaces the whole register, so it also clears CLE and ALE.
    r.mode.write(r.mode.read() | 0x100);
    r.ctrl.write(0x2);  // DUT 1's CE# high, the others low
};

// The numbers sit on the edges: WriteBeyondThePageEnd runs from 2000 to 2150, 38 cycles past byte
// 2111, while CompareFromAColumn ends exactly on it. The names become test names, so they must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProcessorBurst,
    ::testing::Values(
        Case{"WritePlain", Dir::Write, 0x0010, false, 1, 0, 2112, nullptr},
        Case{"WriteFromAColumn", Dir::Write, 0x0010, false, 1, 100, 700, nullptr},
        Case{"WriteBeyondThePageEnd", Dir::Write, 0x0010, false, 1, 2000, 150, nullptr},
        Case{"WriteX16Words", Dir::Write, 0xF019, true, 2, 0, 2112, nullptr},
        Case{"WriteX16FromBytes", Dir::Write, 0xF019, true, 1, 0, 64, nullptr},
        Case{"WriteX8FromWords", Dir::Write, 0x0010, false, 2, 0, 64, nullptr},
        Case{"WriteOneSocketOut", Dir::Write, 0x0010, false, 1, 0, 2112,
             [](SimRig& r) { r.fpga.set_socket_active(1, false); }},
        Case{"WriteOneDieCeHigh", Dir::Write, 0xF111, false, 1, 0, 300, ceHigh1},
        Case{"WriteDataSelectOnOneDut", Dir::Write, 0x0010, false, 1, 0, 40,
             [](SimRig& r) {
                 // DUT 3 should take 0x77 in each cycle while the others take the burst's bytes.
                 r.dut_data[3].write(0x77);
                 r.data_sel.write(0x8);
             }},
        Case{"WriteWithCle", Dir::Write, 0x0010, false, 1, 0, 8,
             [](SimRig& r) { r.ctrl.write(r.ctrl.read() | fpga::kCleBit); }},
        Case{"WriteDriversOff", Dir::Write, 0x0010, false, 1, 0, 16, [](SimRig& r) { r.fpga.set_drivers(false); }},
        Case{"WriteBusSwitched", Dir::Write, 0xF111, false, 1, 0, 16, [](SimRig& r) { r.sw_data.write(0xFF); }},
        Case{"WriteTraced", Dir::Write, 0x0010, false, 1, 0, 100,
             [](SimRig& r) { r.devs.dut(2).trace_enable(true); }},
        Case{"WriteWithoutSetUp", Dir::Write, 0x0010, false, 1, 0, 10, [](SimRig& r) { r.cmd(0x70); }},
        Case{"ComparePlain", Dir::Compare, 0x0010, false, 1, 0, 2112, nullptr},
        Case{"CompareFromAColumn", Dir::Compare, 0x0010, false, 1, 2000, 112, nullptr},
        Case{"CompareBeyondThePageEnd", Dir::Compare, 0x0010, false, 1, 2100, 30, nullptr},
        Case{"CompareX16Words", Dir::Compare, 0xF019, true, 2, 0, 2112, nullptr},
        Case{"CompareWithAMask", Dir::Compare, 0x0010, false, 1, 0, 2112,
             [](SimRig& r) { r.cmp_mask.write(0xFF10); }},
        Case{"ComparePerDut", Dir::Compare, 0x0010, false, 1, 0, 64,
             [](SimRig& r) {
                 // Per-DUT mode: DUT d is compared with 0x40 + d, and not with the value the burst
                 // puts in the compare register.
                 r.mode.write(0x8);
                 for (int d = 0; d < 4; ++d) r.dut_data[d].write(static_cast<uint16_t>(0x40 + d));
             }},
        Case{"CompareOneSocketOut", Dir::Compare, 0x0010, false, 1, 0, 2112,
             [](SimRig& r) { r.fpga.set_socket_active(0, false); }},
        Case{"CompareOneDieCeHigh", Dir::Compare, 0xF111, false, 1, 0, 50, ceHigh1},
        Case{"CompareWithAle", Dir::Compare, 0x0010, false, 1, 0, 6,
             [](SimRig& r) { r.ctrl.write(r.ctrl.read() | fpga::kAleBit); }},
        Case{"CompareWhileBusy", Dir::Compare, 0x0010, false, 1, 0, 20,
             [](SimRig& r) {
                 // Starts the page read over without waiting for it, so the burst meets busy
                 // devices.
                 r.cmd(0x00);
                 r.page_addr(1, 0);
                 r.cmd(0x30);  // busy for the page read again
             }},
        Case{"CompareBusSwitched", Dir::Compare, 0xF111, false, 1, 0, 16, [](SimRig& r) { r.sw_data.write(0xFF); }},
        Case{"CompareStuckCompareBit", Dir::Compare, 0x0010, false, 1, 0, 64,
             [](SimRig& r) { r.fpga.add_hook(fpga::parse_fpga_hook("fpga:reg-stuck:compare-data:0:1")); }},
        Case{"CompareAbsentDevice", Dir::Compare, 0x0010, false, 1, 0, 64,
             [](SimRig& r) {
                 // Added after the page read, so DUT 3 drops out between set-up and burst.
                 nand::FaultSpec f;
                 f.kind = nand::FaultSpec::Kind::Absent;
                 r.devs.dut(3).add_fault(f);
             }},
        Case{"CompareTraced", Dir::Compare, 0x0010, false, 1, 0, 100,
             [](SimRig& r) { r.devs.dut(0).trace_enable(true); }}),
    [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The plain paths really are taken in one go: a burst leaves the clock
// where its cycles would, in one step.
TEST(ProcessorBurst, PlainPageChargesEveryCycle) {
    SimRig r(0x0010, 0);
    r.power_up();
    r.erase(1);
    ASSERT_EQ(r.status_check(3000), 0u);
    r.cmd(0x80);
    r.page_addr(1, 0);
    const std::vector<uint8_t> page = pattern_page(5);
    const uint64_t t = ose::vclock_now();
    r.gang.write_run(page.data(), 2112, 1);
    // One access per byte, although the call moves the whole page at once.
    EXPECT_EQ(ose::vclock_now() - t, 2112u * bus::kDefaultAccessNs);
    r.cmd(0x10);
    ASSERT_EQ(r.status_check(500), 0u);
    ASSERT_EQ(r.read_setup(1, 0), 0u);
    r.cmp_mask.write(0xFF00);
    const uint64_t t2 = ose::vclock_now();
    EXPECT_EQ(r.gang.compare_run(r.cmp_data, page.data(), 2112, 1), 0u);
    // Twice the write's charge: a compare cycle is a register write plus a read.
    EXPECT_EQ(ose::vclock_now() - t2, 2 * 2112u * bus::kDefaultAccessNs);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(simtest::device_page(r.devs.dut(d), 1, 0), page) << d;
    EXPECT_EQ(r.counted(), 0u) << r.counted_text();
}

}  // namespace
