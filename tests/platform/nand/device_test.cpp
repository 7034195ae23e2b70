// The NAND devices through the controller's ports: commands, status, busy
// times, protocol diagnostics, faults, storage and the device folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/nand/DeviceFiles.h"
#include "tests/platform/fpga/SimRig.h"

namespace {

using simtest::device_page;
using simtest::pattern_page;
using simtest::SimRig;

// Drives four simulated NAND devices over the shared bus of a SimRig and checks what comes back on
// its ports, in the devices' arrays and in the diagnostics log. Bus commands reach the four
// devices together, and a gang read compares their answers with cmp_data, ignoring the bits set in
// cmp_mask, and returns a mask with bit d set for a mismatch on DUT d. Direct calls on r.devs set
// up or inspect state without bus cycles. Table-driven bus tests build a new rig per row, so no
// busy state or fault carries over. Later tests cover the fault parser, block storage and the
// saved device folder.
std::vector<uint8_t> read_id(SimRig& r, int n) {
    r.cmd(0x90);
    r.addr(0x00);
    std::vector<uint8_t> out;
    r.cmp_mask.write(0xFF00);
    for (int k = 0; k < n; ++k) {
        (void)r.gang.read();
        out.push_back(static_cast<uint8_t>(r.dut_read[0].read()));
    }
    return out;
}

// Polls of the ready wait until ready (the module's BusyWait shape).
int polls_until_ready(SimRig& r, int limit) {
    // Mask 0xFFBF leaves just bit 6, the ready bit, in the compare, so a gang read of 0 means that
    // all four devices are ready. The result is the number of the successful poll counted from 1,
    // or -1 when the limit runs out. The rig is left with this mask and with status output
    // selected.
    r.cmp_data.write(0x40);
    r.cmp_mask.write(0xFFBF);
    r.cmd(0x70);
    for (int k = 1; k <= limit; ++k) {
        if (r.gang.read() == 0) return k;
        board::spin(10);
    }
    return -1;
}

// ---- normal sequences ----

TEST(NandDevice, IdStatusAndReadReturnToDataOutput) {
    // DUT 3 gets its own profile before power-up. It differs in the third and fourth ID bytes, so
    // a gang compare of the third byte can single it out.
    nand::Profile p;
    SimRig r(0x0010, 0, p);
    nand::Profile q = p;
    q.id = {0xAD, 0xA1, 0x90, 0x26};
    r.devs.configure(3, q);
    r.power_up();
    // Six reads of a four-byte ID show the wrap: bytes five and six are 0xAD and 0xA1 again.
    EXPECT_EQ(read_id(r, 6), (std::vector<uint8_t>{0xAD, 0xA1, 0x80, 0x15, 0xAD, 0xA1}));
    (void)read_id(r, 0);
    // The call with n = 0 sent just the command and the address, so the output stands at the first
    // ID byte. The three gang reads below step through bytes 0, 1 and 2, and only cmp_data changes
    // between them.
    r.cmp_mask.write(0xFF00);
    r.cmp_data.write(0xAD);
    EXPECT_EQ(r.gang.read(), 0u);
    r.cmp_data.write(0xA1);
    EXPECT_EQ(r.gang.read(), 0u);
    r.cmp_data.write(0x80);
    EXPECT_EQ(r.gang.read(), 0x8u) << "DUT 3 has its own third ID byte";
    // Picks up DUT 3's own byte from the gang read just made, without moving on to the fourth ID
    // byte.
    EXPECT_EQ(r.dut_read[3].read(), 0x90);

    // Page read with the status polls, then 0x00 goes back to data output at
    // the column the read set up, without a new array read.
    std::vector<uint8_t> page = pattern_page(3);
    // The page goes straight into all four arrays, because the gang compare below expects the same
    // data from each device.
    for (int d = 0; d < 4; ++d) r.devs.dut(d).write_page_raw(20, 7, page.data());
    const uint64_t loads = r.devs.dut(0).counters().page_loads;
    r.cmd(0x00);
    r.page_addr(20, 7, 100);
    r.cmd(0x30);
    EXPECT_EQ(r.wait_ready(300), 0u);
    r.cmd(0x00);
    r.cmp_mask.write(0xFF00);
    // Bytes 100 to 299 of the page, 200 in all, starting at the column given in the page address.
    // Had the second 0x00 reset the column to 0, the first compares would already be off by 100.
    EXPECT_EQ(r.compare(std::vector<uint8_t>(page.begin() + 100, page.begin() + 300)), 0u);
    // Two 0x00 commands were sent, but only the one confirmed by 0x30 may load a page.
    EXPECT_EQ(r.devs.dut(0).counters().page_loads, loads + 1);
    // counted() covers protocol violations and leaves out mere notes. Tests of correct sequences
    // end with this check, so a change that makes a legal sequence look wrong shows up here.
    EXPECT_EQ(r.counted(), 0u) << r.counted_text();
}

// One timed operation. The start function must return while the devices are still busy, since the
// test counts the polls from there.
struct BusyRow {
    const char* name;
    std::function<void(SimRig&)> start;
    int limit;
    // Both bounds are inclusive. For the read row, 21 to 24 polls is about 23 to 26 us, and for
    // the erase row 1815 to 1820 polls is about 1997 to 2002 us.
    int lo, hi;  // polls of 1.1 us
};

// The poll count stands in for time, so this test depends on the simulated cost of one pass of
// polls_until_ready as well as on the busy times. Changing the spin or the bus accesses in that
// loop shifts every band.
TEST(NandDevice, BusyPeriodsFollowTheDatasheetTypicals) {
    const BusyRow rows[] = {
        {"read", [](SimRig& r) { r.cmd(0x00); r.page_addr(1, 0); r.cmd(0x30); }, 300, 21, 24},
        {"program", [](SimRig& r) { r.program_cpu(1, 0, std::vector<uint8_t>(16, 0)); }, 500, 180, 183},
        {"erase", [](SimRig& r) { r.erase(1); }, 3000, 1815, 1820},
        {"reset", [](SimRig& r) { r.cmd(0xFF); }, 500, 4, 6},
    };
    for (const BusyRow& b : rows) {
        SimRig r(0x0010, 0);
        r.power_up();
        b.start(r);
        // A timeout gives -1, which lies below each lo and so fails the first check.
        const int n = polls_until_ready(r, b.limit);
        EXPECT_GE(n, b.lo) << b.name;
        EXPECT_LE(n, b.hi) << b.name;
        EXPECT_EQ(r.counted(), 0u) << b.name << r.counted_text();
    }
}

// Programming ANDs the new data into the cells: 0xF0 (1111 0000) followed by 0x3C (0011 1100)
// leaves 0x30 (0011 0000). Only an erase brings bits back to 1.
TEST(NandDevice, ProgramOnlyClearsBitsAndCountsPartialPrograms) {
    SimRig r(0x0010, 0);
    r.power_up();
    std::vector<uint8_t> a(2112, 0xF0), b(2112, 0x3C);
    r.program_cpu(2, 0, a);
    // status_check waits for the operation to end and returns the mask of failing devices. It has
    // to come between the programs, because a command sent to a busy device is counted as a
    // violation.
    ASSERT_EQ(r.status_check(500), 0u);
    r.program_cpu(2, 0, b);
    ASSERT_EQ(r.status_check(500), 0u);
    EXPECT_EQ(device_page(r.devs.dut(1), 2, 0), std::vector<uint8_t>(2112, 0x30));
    EXPECT_EQ(r.devs.dut(1).program_count(2, 0), 2u);
    r.erase(2);
    // The limit is 3000 polls here because an erase takes about 1815, far more than the 500
    // allowed for a program.
    ASSERT_EQ(r.status_check(3000), 0u);
    EXPECT_EQ(device_page(r.devs.dut(1), 2, 0), std::vector<uint8_t>(2112, 0xFF));
    // The erase resets the page's partial-program count to 0 and raises the block's erase count.
    // The totals in counters() keep running across it.
    EXPECT_EQ(r.devs.dut(1).program_count(2, 0), 0u);
    EXPECT_EQ(r.devs.dut(1).erase_count(2), 1u);
    const nand::Counters& c = r.devs.dut(1).counters();
    EXPECT_EQ(c.programs, 2u);
    EXPECT_EQ(c.erases, 1u);
    // Each page byte takes one bus word, so two full pages make 4224. Command and address cycles
    // are not included.
    EXPECT_EQ(c.words_in, 2u * 2112u);
    EXPECT_EQ(r.counted(), 0u) << r.counted_text();
}

// DUTs 0, 1 and 3 have block 4 marked with the default settings. DUT 2 has block 6 marked instead,
// with value 0x0F on page 63, which shows that the mark's value and page come from the profile.
TEST(NandDevice, FactoryMarksSurviveEraseAndProgram) {
    nand::Profile p;
    p.factory_bad = {4};
    SimRig r(0x0010, 0, p);
    nand::Profile q = p;
    q.factory_bad = {6};
    q.mark_value = 0x0F;
    q.mark_pages = {63};
    r.devs.configure(2, q);
    // With the default profile, pages 0 and 1 of a bad block carry 0x00 at column 2048 and page 2
    // stays erased.
    EXPECT_EQ(r.devs.dut(0).byte_at(4, 0, 2048), 0x00);
    EXPECT_EQ(r.devs.dut(0).byte_at(4, 1, 2048), 0x00);
    EXPECT_EQ(r.devs.dut(0).byte_at(4, 2, 2048), 0xFF);
    EXPECT_EQ(r.devs.dut(2).byte_at(6, 63, 2048), 0x0F);
    EXPECT_EQ(r.devs.dut(2).byte_at(4, 0, 2048), 0xFF);
    r.power_up();
    // The erase goes to all four devices, so block 4 is a marked block on three of them and an
    // ordinary one on DUT 2.
    r.erase(4);
    ASSERT_EQ(r.status_check(3000), 0u);
    r.erase(6);
    ASSERT_EQ(r.status_check(3000), 0u);
    EXPECT_EQ(r.devs.dut(0).byte_at(4, 0, 2048), 0x00);
    // The byte next to the mark reads as erased, so the mark does not spread into the main area.
    EXPECT_EQ(r.devs.dut(0).byte_at(4, 0, 2047), 0xFF);
    EXPECT_EQ(r.devs.dut(2).byte_at(6, 63, 2048), 0x0F);
    r.program_cpu(6, 63, std::vector<uint8_t>(2112, 0xFF));
    ASSERT_EQ(r.status_check(500), 0u);
    EXPECT_EQ(r.devs.dut(2).byte_at(6, 63, 2048), 0x0F);
    // The default mark scan (column 2048, data 0xFFFF under mask 0xFF00) finds it.
    ASSERT_EQ(r.read_setup(4, 0, 2048), 0u);
    r.cmp_data.write(0xFFFF);
    r.cmp_mask.write(0xFF00);
    // The value is 0xB: DUTs 0, 1 and 3 show 0x00 where 0xFF is expected, while DUT 2 has no mark
    // in block 4 and matches.
    EXPECT_EQ(r.gang.read(), 0xFu & ~0x4u);
    EXPECT_EQ(r.counted(), 0u) << r.counted_text();
}

TEST(NandDevice, WriteProtectPinBlocksProgramAndErase) {
    SimRig r(0x0010, 0);
    r.power_up();
    // Pin 12 is the write-protect line of all four devices, and low blocks changes to the array.
    // The ready wait does not look at the protect bit, so it still passes, while status_check also
    // needs bit 7 set and reports 0xF.
    r.fpga.set_pin_level(12, 0);
    EXPECT_EQ(r.wait_ready(300), 0u) << "ready waits pass";
    r.program_cpu(3, 0, std::vector<uint8_t>(2112, 0));
    EXPECT_EQ(r.status_check(500), 0xFu) << "bit 7 clear fails the status compare";
    EXPECT_EQ(device_page(r.devs.dut(0), 3, 0), std::vector<uint8_t>(2112, 0xFF));
    r.fpga.set_pin_level(12, 1);
    // The same program is sent again with the pin high, and now it must pass. The page was still
    // erased, so the blocked attempt used nothing up.
    r.program_cpu(3, 0, std::vector<uint8_t>(2112, 0));
    EXPECT_EQ(r.status_check(500), 0u);
    EXPECT_EQ(r.counted(), 0u) << r.counted_text();
}

TEST(NandDevice, PowerCycleLosesVolatileStateAndKeepsTheArray) {
    SimRig r(0x0010, 0);
    r.power_up();
    r.program_cpu(8, 0, pattern_page(8));
    ASSERT_EQ(r.status_check(500), 0u);
    r.fpga.set_drivers(false);
    r.fpga.set_supply(1, 0, false);
    r.fpga.set_supply(3, 0, false);
    r.fpga.set_supply(2, 0, true);
    EXPECT_FALSE(r.devs.powered());
    // Passing false leaves out the reset that the plain power_up() includes, so the status command
    // below is the first one the devices see.
    r.power_up(false);
    // The first command after power-on must be a reset.
    r.cmd(0x70);
    // Each of the four devices logs the violation for itself, hence 4.
    EXPECT_EQ(r.devs.diag().counted_of_kind("first command not reset"), 4u);
    // Drops the entries provoked on purpose, so the last check covers only what follows.
    r.devs.diag().clear();
    r.cmd(0xFF);
    EXPECT_EQ(r.wait_ready(500), 0u);
    // The page programmed before the power-off is still there, on DUT 3 as an example.
    EXPECT_EQ(device_page(r.devs.dut(3), 8, 0), pattern_page(8));
    EXPECT_EQ(r.counted(), 0u) << r.counted_text();
}

// ---- deliberately wrong sequences ----

struct WrongRow {
    const char* name;
    std::function<void(SimRig&)> run;
    // The diagnostic text to look for. It is null for the one row that the loop handles itself.
    const char* kind;
};

TEST(NandDevice, WrongSequencesAreCounted) {
    // Each run function performs one illegal sequence on a freshly powered rig. In
    // column_beyond_page, column 2111 is the last of the 2112 bytes, so the first data word fits
    // and the second goes past the end. The two tR rows send a cycle directly after 0x30, while
    // the page load still runs.
    const WrongRow rows[] = {
        {"confirm_without_setup", [](SimRig& r) { r.cmd(0x10); }, "confirm without set-up"},
        {"erase_confirm_short", [](SimRig& r) { r.cmd(0x60); r.addr(0); r.cmd(0xD0); }, "confirm without set-up"},
        {"cle_and_ale", [](SimRig& r) {
             // Both latch bits are raised for a single bus write and then cleared again. The other
             // control bits keep their values.
             r.ctrl.write(r.ctrl.read() | fpga::kCleBit | fpga::kAleBit);
             r.gang.write(0x70);
             r.ctrl.write(r.ctrl.read() & ~(fpga::kCleBit | fpga::kAleBit));
         }, "CLE and ALE together"},
        {"read_during_tR", [](SimRig& r) { r.cmd(0x00); r.page_addr(1, 0); r.cmd(0x30); r.cmd(0x00); }, "cycle while busy"},
        {"data_during_tR", [](SimRig& r) { r.cmd(0x00); r.page_addr(1, 0); r.cmd(0x30); (void)r.single.read(); }, "cycle while busy"},
        {"address_alone", [](SimRig& r) { r.addr(0x12); }, "address without command"},
        {"too_many_addresses", [](SimRig& r) { r.cmd(0x00); r.page_addr(1, 0); r.addr(0); }, "too many address cycles"},
        {"data_in_outside_program", [](SimRig& r) { r.gang.write(0x55); }, "data in outside program"},
        {"out_of_order", [](SimRig& r) {
             // Page 5 and then page 4 of the same block: going back to a lower page without an
             // erase is what gets counted. Going upward is fine even when pages are skipped.
             r.program_cpu(1, 5, {0});
             r.wait_ready(500);
             r.program_cpu(1, 4, {0});
         }, "out-of-order program"},
        {"too_many_partials", [](SimRig& r) {
             // Data 0xFF changes no cell, yet each program still counts toward the page's limit.
             // The limit is passed within these five, whereas two programs, as in the
             // partial-program test, are accepted.
             for (int k = 0; k < 5; ++k) {
                 r.program_cpu(1, 0, {0xFF});
                 // Without the wait, the next program would be counted as a cycle while busy
                 // instead.
                 r.wait_ready(500);
             }
         }, "too many partial programs"},
        {"reset_aborts_program", [](SimRig& r) { r.program_cpu(1, 0, {0}); r.cmd(0xFF); }, "reset aborted program/erase"},
        {"column_beyond_page", [](SimRig& r) { r.cmd(0x80); r.page_addr(1, 0, 2111); r.gang.write(1); r.gang.write(2); }, "column beyond page"},
        {"row_beyond_device", [](SimRig& r) { r.cmd(0x00); r.addr(0); r.addr(0); r.addr(0); r.addr(0); r.cmd(0x30); }, nullptr},
        {"unsupported_command", [](SimRig& r) { r.cmd(0x50); }, "unsupported command"},
        {"drivers_off", [](SimRig& r) { r.fpga.set_drivers(false); r.cmd(0x70); }, "cycle with drivers off"},
        {"pins_not_set_up", [](SimRig& r) { r.fpga.pins_init(); r.cmd(0x70); }, "control pins not set up"},
        {"wrong_supply", [](SimRig& r) { r.fpga.set_supply(1, 330, true); }, "wrong supply level"},
        {"single_socket_outside", [](SimRig& r) { r.fpga.set_socket_active(2, false); r.fpga.set_read_phase(2, 2); (void)r.single.read(); }, "single-socket read outside"},
    };
    for (const WrongRow& w : rows) {
        nand::Profile p;
        p.geo.blocks = 512;  // row 0 is fine; row_beyond_device needs a row past the end
        SimRig r(0x0010, 0, p);
        r.power_up();
        // Power-up itself must be free of violations, otherwise an entry found below might not
        // come from the row's own sequence.
        ASSERT_EQ(r.counted(), 0u) << w.name << r.counted_text();
        if (std::string(w.name) == "row_beyond_device") {
            r.cmd(0x00);
            // Block 600 is past the 512 blocks set above: its row is 600 * 64 = 38400, while the
            // last valid row is 32767.
            r.page_addr(600, 0);
            r.cmd(0x30);
            EXPECT_GE(r.devs.diag().counted_of_kind("row beyond device"), 1u) << w.name;
            // Skips the row's own run function and keeps its null kind from being used as a text
            // below.
            continue;
        }
        w.run(r);
        // At least one entry is enough, because several devices or several cycles may log the same
        // violation. Entries of other kinds do not fail the row.
        EXPECT_GE(r.devs.diag().counted_of_kind(w.kind), 1u) << w.name << "\n" << r.counted_text();
    }
}

TEST(NandDevice, AbandonedReadSetUpIsOnlyANote) {
    SimRig r(0x0010, 0);
    r.power_up();
    r.cmd(0x00);
    r.page_addr(0, 0);
    // The ready wait sends the status command while a read set-up is pending, so the set-up is
    // dropped.
    EXPECT_EQ(r.wait_ready(300), 0u);  // 0x70 instead of 0x30
    r.cmd(0x00);
    // of_kind also sees notes, while counted() below does not. Four means one note per device over
    // the whole sequence.
    EXPECT_EQ(r.devs.diag().of_kind("abandoned read set-up"), 4u);
    EXPECT_EQ(r.counted(), 0u) << r.counted_text();
}

// ---- faults ----

struct FaultRow {
    // A fault in the text form DUT:KIND:ARGUMENTS. The check function runs on a powered rig with
    // that fault already added.
    const char* spec;
    std::function<void(SimRig&)> check;
};

// Results are device masks, so a fault on DUT 2 shows up as 0x4 and one on DUT 3 as 0x8. The other
// three devices must stay clean in the same access, which the exact compare of the mask ensures.
TEST(NandFaults, EachKindIsObservableThroughThePorts) {
    const FaultRow rows[] = {
        {"2:id-byte:1:0x55:2", [](SimRig& r) {
             // The last field makes the fault start at the second ID read. This first one uses up
             // read 1 and returns DUT 0's bytes, and the sequence below is read 2, where DUT 2
             // gives 0x55 at index 1.
             EXPECT_EQ(read_id(r, 2), (std::vector<uint8_t>{0xAD, 0xA1}));
             r.cmd(0x90);
             r.addr(0);
             r.cmp_mask.write(0xFF00);
             r.cmp_data.write(0xAD);
             EXPECT_EQ(r.gang.read(), 0u);
             r.cmp_data.write(0xA1);
             EXPECT_EQ(r.gang.read(), 0x4u);
             EXPECT_EQ(r.dut_read[2].read(), 0x55);
         }},
        {"1:program-fail:5:3", [](SimRig& r) {
             // The spec names page 3, so the programs of pages 2 and 4 around it must pass.
             r.program_cpu(5, 2, {0});
             EXPECT_EQ(r.status_check(500), 0u);
             r.program_cpu(5, 3, {0});
             EXPECT_EQ(r.status_check(500), 0x2u);
             EXPECT_EQ(r.devs.dut(1).byte_at(5, 3, 0), 0xFF) << "array unchanged";
             r.program_cpu(5, 4, {0});
             EXPECT_EQ(r.status_check(500), 0u) << "a pass clears FAIL";
         }},
        {"0:program-fail:5:once", [](SimRig& r) {
             // Without a page the fault covers the whole block, but once ends it after the first
             // failure, so page 1 passes.
             r.program_cpu(5, 0, {0});
             EXPECT_EQ(r.status_check(500), 0x1u);
             r.program_cpu(5, 1, {0});
             EXPECT_EQ(r.status_check(500), 0u);
         }},
        {"3:erase-fail:9", [](SimRig& r) {
             // The block must hold something other than 0xFF beforehand, or a failed erase could
             // not be told from a good one.
             r.devs.dut(3).write_page_raw(9, 0, std::vector<uint8_t>(2112, 0).data());
             r.erase(9);
             EXPECT_EQ(r.status_check(3000), 0x8u);
             EXPECT_EQ(r.devs.dut(3).byte_at(9, 0, 0), 0x00) << "block unchanged";
         }},
        {"0:busy-forever:erase", [](SimRig& r) {
             // Limited to erases, the fault lets the reset finish. The next row names no busy
             // kind, so there even the reset never becomes ready.
             r.erase(9);
             EXPECT_EQ(r.status_check(3000), 0x1u);
             r.cmd(0xFF);
             EXPECT_EQ(r.wait_ready(500), 0u) << "a reset ends a stuck erase";
         }},
        {"0:busy-forever", [](SimRig& r) {
             r.cmd(0xFF);
             EXPECT_EQ(r.wait_ready(500), 0x1u) << "stuck reset";
         }},
        {"1:ready-after:299:read", [](SimRig& r) {
             // After 299 busy polls the device is ready on poll 300, the last one the limit
             // allows.
             r.cmd(0x00);
             r.page_addr(1, 0);
             r.cmd(0x30);
             EXPECT_EQ(r.wait_ready(300), 0u);
         }},
        {"1:ready-after:300:read", [](SimRig& r) {
             // One busy poll more than in the row above, so all 300 polls find DUT 1 busy and the
             // wait reports it.
             r.cmd(0x00);
             r.page_addr(1, 0);
             r.cmd(0x30);
             EXPECT_EQ(r.wait_ready(300), 0x2u);
         }},
        {"2:ready-after:2999:erase", [](SimRig& r) {
             r.erase(3);
             EXPECT_EQ(r.status_check(3000), 0u);
         }},
        {"2:stuck-bit:7:1:10:3", [](SimRig& r) {
             // Bit 3 of byte 10 is held at 0, which turns the erased 0xFF into 0xF7. The erase
             // below passes its status check but cannot raise the bit.
             EXPECT_EQ(r.devs.dut(2).byte_at(7, 1, 10), 0xF7);
             r.erase(7);
             EXPECT_EQ(r.status_check(3000), 0u);
             ASSERT_EQ(r.read_setup(7, 1), 0u);
             r.cmp_mask.write(0xFF00);
             std::vector<uint8_t> ff(2112, 0xFF);
             // compare gathers the mismatches of the whole run, so one bad byte among 2112 is
             // enough to set DUT 2's bit.
             EXPECT_EQ(r.compare(ff), 0x4u) << "blank check finds the cell";
         }},
        {"1:flip:6:2:100:0", [](SimRig& r) {
             ASSERT_EQ(r.read_setup(6, 2), 0u);
             // Points the single-device port at DUT 1. The setting is put back after the loop so
             // that later accesses work as usual.
             r.fpga.set_read_phase(2, 1);
             std::vector<uint8_t> got;
             for (int k = 0; k < 2112; ++k) got.push_back(static_cast<uint8_t>(r.single.read()));
             r.fpga.set_read_phase(1, 0);
             // Bit 0 is inverted on the way out, giving 0xFE at byte 100 alone. Unlike a stuck
             // bit, the fault leaves the stored data as it was.
             EXPECT_EQ(got[100], 0xFE);
             EXPECT_EQ(got[101], 0xFF);
             EXPECT_EQ(r.devs.dut(1).byte_at(6, 2, 100), 0xFF) << "array unchanged";
         }},
        {"3:write-protect", [](SimRig& r) {
             EXPECT_EQ(r.wait_ready(300), 0u);
             r.program_cpu(5, 0, {0});
             EXPECT_EQ(r.status_check(500), 0x8u);
             r.erase(5);
             EXPECT_EQ(r.status_check(3000), 0x8u);
         }},
        {"0:wear-out:10:3", [](SimRig& r) {
             // With a limit of 3, the first two erases pass and the third and later ones fail.
             const uint16_t want[4] = {0, 0, 1, 1};
             for (uint16_t w : want) {
                 r.erase(10);
                 EXPECT_EQ(r.status_check(3000), w);
             }
         }},
        {"1:grow-bad:11:2", [](SimRig& r) {
             // The block turns bad at its second erase: the marks appear at column 2048 of pages 0
             // and 1, although the status reports a pass both times.
             r.erase(11);
             EXPECT_EQ(r.status_check(3000), 0u);
             EXPECT_EQ(r.devs.dut(1).byte_at(11, 0, 2048), 0xFF);
             r.erase(11);
             EXPECT_EQ(r.status_check(3000), 0u) << "the erase passes";
             EXPECT_EQ(r.devs.dut(1).byte_at(11, 0, 2048), 0x00);
             EXPECT_EQ(r.devs.dut(1).byte_at(11, 1, 2048), 0x00);
         }},
        {"2:absent", [](SimRig& r) {
             // An empty socket reads as all ones. Bit 6 is therefore set, which looks ready, and
             // so is bit 0, which makes status_check report a failure.
             EXPECT_EQ(r.wait_ready(300), 0u) << "always ready";
             r.cmd(0x90);
             r.addr(0);
             r.cmp_mask.write(0xFF00);
             r.cmp_data.write(0xAD);
             EXPECT_EQ(r.gang.read(), 0x4u);
             EXPECT_EQ(r.dut_read[2].read(), 0xFFFF);
             r.program_cpu(5, 0, {0});
             EXPECT_EQ(r.status_check(500), 0x4u) << "status bit 0 set";
         }},
    };
    for (const FaultRow& f : rows) {
        SimRig r(0x0010, 0);
        r.power_up();
        const nand::ParsedFault pf = nand::parse_fault(f.spec);
        // The fault goes in after power-up, so it cannot disturb the power-on reset. With
        // busy-forever on each operation, that reset would hang.
        r.devs.dut(pf.dut).add_fault(pf.spec);
        SCOPED_TRACE(f.spec);
        f.check(r);
    }
}

// ---- parser ----

TEST(NandFaultParser, AcceptsEveryKindInDecimalOrHex) {
    struct Row {
        const char* text;
        int dut;
        nand::FaultSpec::Kind kind;
        // What these hold depends on the kind. For stuck-bit:1:2:0x83F:7 they are block 1, page 2,
        // byte 2111 and bit 7. Left-out fields take defaults: FROM_READ is 1 in c for id-byte, and
        // the erase number is 1 in b for grow-bad.
        uint32_t a, b, c, d;
        // Used by program-fail, with -1 standing for no given page. The page field of stuck-bit
        // and flip goes into b instead.
        int32_t page;
        uint8_t busy;
        bool once;
    };
    using K = nand::FaultSpec::Kind;
    const Row rows[] = {
        {"0:id-byte:1:0x55", 0, K::IdByte, 1, 0x55, 1, 0, -1, nand::kBusyAll, false},
        {"3:id-byte:0:0xAC:257", 3, K::IdByte, 0, 0xAC, 257, 0, -1, nand::kBusyAll, false},
        {"1:program-fail:0x123", 1, K::ProgramFail, 0x123, 0, 0, 0, -1, nand::kBusyAll, false},
        {"1:program-fail:3:7:once", 1, K::ProgramFail, 3, 0, 0, 0, 7, nand::kBusyAll, true},
        {"2:erase-fail:1023", 2, K::EraseFail, 1023, 0, 0, 0, -1, nand::kBusyAll, false},
        {"0:busy-forever", 0, K::BusyForever, 0, 0, 0, 0, -1, nand::kBusyAll, false},
        {"0:busy-forever:reset", 0, K::BusyForever, 0, 0, 0, 0, -1, nand::kBusyReset, false},
        {"0:ready-after:299", 0, K::ReadyAfter, 299, 0, 0, 0, -1, nand::kBusyAll, false},
        {"0:ready-after:5:program", 0, K::ReadyAfter, 5, 0, 0, 0, -1, nand::kBusyProgram, false},
        {"1:stuck-bit:1:2:0x83F:7", 1, K::StuckBit, 1, 2, 0x83F, 7, -1, nand::kBusyAll, false},
        {"1:flip:1:2:3:4", 1, K::Flip, 1, 2, 3, 4, -1, nand::kBusyAll, false},
        {"2:write-protect", 2, K::WriteProtect, 0, 0, 0, 0, -1, nand::kBusyAll, false},
        {"2:wear-out:5:3", 2, K::WearOut, 5, 3, 0, 0, -1, nand::kBusyAll, false},
        {"2:grow-bad:5", 2, K::GrowBad, 5, 1, 0, 0, -1, nand::kBusyAll, false},
        {"2:grow-bad:5:4", 2, K::GrowBad, 5, 4, 0, 0, -1, nand::kBusyAll, false},
        {"3:absent", 3, K::Absent, 0, 0, 0, 0, -1, nand::kBusyAll, false},
    };
    for (const Row& r : rows) {
        const nand::ParsedFault f = nand::parse_fault(r.text);
        EXPECT_EQ(f.dut, r.dut) << r.text;
        EXPECT_EQ(f.spec.kind, r.kind) << r.text;
        EXPECT_EQ(f.spec.a, r.a) << r.text;
        EXPECT_EQ(f.spec.b, r.b) << r.text;
        EXPECT_EQ(f.spec.c, r.c) << r.text;
        EXPECT_EQ(f.spec.d, r.d) << r.text;
        EXPECT_EQ(f.spec.page, r.page) << r.text;
        EXPECT_EQ(f.spec.busy_mask, r.busy) << r.text;
        EXPECT_EQ(f.spec.once, r.once) << r.text;
    }
}

TEST(NandFaultParser, RefusesBadSpecsWithAClearText) {
    struct Row {
        // The spec to refuse, and below it a piece of text the error message must contain.
        const char* text;
        const char* says;
    };
    // Page 4294967295 matters because it would turn into -1, the value for no given page, if it
    // were narrowed to int32_t before the range check. The block 99999999999 does not even fit 32
    // bits and gets its own message.
    const Row rows[] = {
        {"4:absent", "DUT must be 0 to 3"},
        {"x:absent", "not a decimal or 0x-hex number"},
        {"0:melt", "unknown kind \"melt\""},
        {"0", "expected DUT:KIND"},
        {"0:id-byte:1", "expected id-byte:INDEX:VALUE[:FROM_READ]"},
        {"0:id-byte:1:0x100", "VALUE must fit a byte"},
        {"0:id-byte:1:2:0", "FROM_READ counts from 1"},
        {"0:program-fail:", "missing BLOCK"},
        {"0:program-fail:0x", "is not a decimal or 0x-hex number"},
        {"0:busy-forever:write", "busy kind \"write\""},
        {"0:stuck-bit:1:2:3:8", "BIT must be 0 to 7"},
        {"0:wear-out:3", "expected wear-out:BLOCK:ERASES"},
        {"0:wear-out:3:0", "ERASES counts from 1"},
        {"0:write-protect:1", "expected write-protect"},
        {"0:erase-fail:99999999999", "out of range"},
        // Numbers the device has no place for: they would never fire.
        {"0:program-fail:1024", "BLOCK 1024 is beyond the device (BLOCK 0 to 1023)"},
        {"0:program-fail:5:64", "PAGE 64 is beyond the block (PAGE 0 to 63)"},
        {"0:program-fail:5:4294967295", "PAGE 4294967295 is beyond the block"},
        {"0:erase-fail:0x400", "BLOCK 0x400 is beyond the device"},
        {"0:stuck-bit:1:2:2112:0", "BYTE 2112 is beyond the page (BYTE 0 to 2111)"},
        {"0:flip:1:2:99999:0", "BYTE 99999 is beyond the page"},
        {"0:flip:1:64:0:0", "PAGE 64 is beyond the block"},
        {"0:stuck-bit:5000:0:0:0", "BLOCK 5000 is beyond the device"},
        {"0:wear-out:1024:3", "BLOCK 1024 is beyond the device"},
        {"0:grow-bad:1024", "BLOCK 1024 is beyond the device"},
        {"0:id-byte:12:0x55", "INDEX 12 is beyond the ID bytes the module reads (INDEX 0 to 11)"},
        {"0:id-byte:4000000000:0x55", "INDEX 4000000000 is beyond"},
        {"fpga:sm-hang", "not device faults"},
    };
    for (const Row& r : rows) {
        try {
            (void)nand::parse_fault(r.text);
            // Reached only when the parser returns normally. An exception of another type is not
            // caught here and fails the test as well.
            ADD_FAILURE() << r.text << " accepted";
        } catch (const std::invalid_argument& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(r.says), std::string::npos) << r.text << ": " << what;
            // The message must also quote the complete spec, so that a user who gives several can
            // tell which one is wrong.
            EXPECT_NE(what.find(r.text), std::string::npos) << "names the spec: " << what;
        }
    }
}

// ---- storage ----

TEST(NandStorage, UntouchedDevicesAllocateNothing) {
    nand::Profile p;
    p.factory_bad = {100};
    nand::NandArray a(p);
    // The bad block needs storage for its marks, while untouched blocks need none and read as
    // 0xFF.
    for (int d = 0; d < 4; ++d) EXPECT_EQ(a.dut(d).blocks_allocated(), 1u) << "only the factory-bad block";
    EXPECT_EQ(a.dut(0).byte_at(500, 3, 17), 0xFF);
    a.dut(0).write_page_raw(500, 3, pattern_page(1).data());
    EXPECT_EQ(a.dut(0).blocks_allocated(), 2u);
    EXPECT_EQ(device_page(a.dut(0), 500, 3), pattern_page(1));
    // 1024 blocks * 64 pages * 2112 bytes.
    EXPECT_EQ(a.dut(0).geo().device_bytes(), 138412032u);
}

// Gives each test its own empty folder under /tmp and removes it afterwards.
class NandDeviceFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/simdevXXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        // Results are ignored, since many tests leave some of these files unwritten. The final
        // rmdir removes just an empty folder, so a test that creates a file under another name
        // must delete it itself.
        for (int i = 0; i < 4; ++i) std::remove((dir + "/dut" + std::to_string(i) + ".nand").c_str());
        std::remove((dir + "/devices.json").c_str());
        ::rmdir(dir.c_str());
    }
    std::string dir;
};

TEST_F(NandDeviceFolder, RoundTripKeepsArraysProfilesAndEraseCounts) {
    nand::Profile p;
    // Sixteen blocks keep each saved file small: 16 * 64 * 2112 = 2162688 bytes.
    p.geo.blocks = 16;
    p.factory_bad = {3};
    nand::NandArray a(p);
    nand::Profile q = p;
    q.populated = false;
    a.configure(2, q);
    nand::Profile s = p;
    s.id = {0xAD, 0xA1, 0x11, 0x22};
    s.mark_value = 0x0F;
    a.configure(1, s);
    a.dut(0).write_page_raw(7, 9, pattern_page(5).data());
    a.dut(1).set_erase_count(7, 42);
    // A folder without devices.json is a normal case and gives false. A malformed one throws, as
    // the last test of this group shows.
    EXPECT_FALSE(nand::load_device_folder(dir, a)) << "no devices.json yet";
    nand::save_device_folder(dir, a);
    struct stat st;
    EXPECT_EQ(::stat((dir + "/dut0.nand").c_str(), &st), 0);
    EXPECT_EQ(static_cast<uint64_t>(st.st_size), p.geo.device_bytes());
    EXPECT_NE(::stat((dir + "/dut2.nand").c_str(), &st), 0) << "empty socket has no file";
    // No temporary may be left after a successful save.
    EXPECT_NE(::stat((dir + "/dut0.nand.tmp").c_str(), &st), 0);

    // Starts from the default profile, so the 16 blocks and the IDs checked below must come from
    // the folder.
    nand::NandArray b;
    ASSERT_TRUE(nand::load_device_folder(dir, b));
    EXPECT_EQ(b.dut(0).geo().blocks, 16u);
    EXPECT_EQ(device_page(b.dut(0), 7, 9), pattern_page(5));
    // The two are block 3 with its factory marks and block 7 with the written page.
    EXPECT_EQ(b.dut(0).blocks_allocated(), 2u) << "erased blocks stay unallocated";
    EXPECT_EQ(b.dut(1).profile().id, s.id);
    EXPECT_EQ(b.dut(1).byte_at(3, 0, 2048), 0x0F);
    EXPECT_EQ(b.dut(1).erase_count(7), 42u);
    EXPECT_FALSE(b.dut(2).profile().populated);
    // Bits 0, 1 and 3 are set, since the socket of DUT 2 is empty.
    EXPECT_EQ(b.populated_mask(), 0xBu);
    EXPECT_EQ(b.dut(0).profile().factory_bad, std::vector<uint32_t>{3});
    // A loaded copy is private: changing it leaves the file alone until saved.
    b.dut(0).write_page_raw(7, 9, std::vector<uint8_t>(2112, 0).data());
    // A third array, loaded from the same folder, shows what the files hold after b was changed in
    // memory.
    nand::NandArray c;
    ASSERT_TRUE(nand::load_device_folder(dir, c));
    EXPECT_EQ(device_page(c.dut(0), 7, 9), pattern_page(5));
}

TEST_F(NandDeviceFolder, MalformedJsonIsRefused) {
    {
        FILE* f = std::fopen((dir + "/devices.json").c_str(), "w");
        ASSERT_NE(f, nullptr);
        // This is well-formed JSON, but its list has no entries for the four devices. The load
        // must throw rather than return false as it does for a missing file.
        std::fputs("{\"format\": 1, \"duts\": []}", f);
        std::fclose(f);
    }
    nand::NandArray a;
    EXPECT_THROW(nand::load_device_folder(dir, a), std::runtime_error);
}

}  // namespace
