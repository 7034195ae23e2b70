// A controller with four devices on the bus, driven through register handles
// the way the module's primitives drive them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/board/board.h"
#include "platform/board/bus.h"
#include "platform/board/busmap.h"
#include "platform/fpga/AddressMap.h"
#include "platform/fpga/FpgaController.h"
#include "platform/nand/NandDevice.h"
#include "platform/ose/shell.h"

namespace simtest {

using fpga::nand_addr;
using fpga::socket_addr;

// The handles are built from bus addresses, so they are of use once the constructor has mapped the
// controller and until the destructor unmaps it. The helpers build on one another: cmd and addr
// make single cycles, page_addr, erase and read_setup string them together, and the sm_ helpers do
// page work through the state machine's registers.
struct SimRig {
    // Must stay ahead of fpga: the controller is constructed with this array, and members are
    // built in this order and destroyed in reverse.
    nand::NandArray devs;
    fpga::FpgaController fpga;
    bus::Reg16 gang{nand_addr(fpga::kGangData)};
    bus::Reg16 single{nand_addr(fpga::kSingleData)};
    bus::Reg16 cmp_data{nand_addr(fpga::kCompareData)};
    bus::Reg16 cmp_mask{nand_addr(fpga::kCompareMask)};
    bus::Reg16 dut_data[4] = {bus::Reg16(fpga::resource_addr(0)), bus::Reg16(fpga::resource_addr(1)),
                              bus::Reg16(fpga::resource_addr(2)), bus::Reg16(fpga::resource_addr(3))};
    bus::Reg16 dut_read[4] = {bus::Reg16(fpga::resource_addr(13)), bus::Reg16(fpga::resource_addr(14)),
                              bus::Reg16(fpga::resource_addr(15)), bus::Reg16(fpga::resource_addr(16))};
    bus::Reg16 data_sel{fpga::resource_addr(7)};
    bus::Reg16 reg6{fpga::resource_addr(6)};
    bus::Reg16 reg9{fpga::resource_addr(9)};
    bus::Reg16 mode{fpga::resource_addr(26)};
    bus::Reg32 ctrl{fpga::resource_addr(4)};
    bus::Reg32 sm_ctrl{nand_addr(fpga::kSmCtrl)};
    bus::Reg32 sm_count{nand_addr(fpga::kSmCount)};
    bus::Reg32 sm_start{nand_addr(fpga::kSmStartAddr)};
    bus::Reg32 compq{nand_addr(fpga::kSmCompQ)};
    bus::Reg32 sw_data{nand_addr(fpga::kSwitchData)};
    bus::Reg32 sw_pin{nand_addr(fpga::kSwitchPin)};
    bus::Reg32 sw_flag{nand_addr(fpga::kSwitchFlag)};
    bus::Reg32 bit_err{nand_addr(fpga::kBitErr)};
    bus::Reg32 vq_ofs{nand_addr(fpga::kVqBramOfs)};
    bus::Reg32 vq_ctrl{nand_addr(fpga::kVqCtrl)};
    bus::Reg32 vq_addr{nand_addr(fpga::kVqBramAddr)};
    // Sizes count 32-bit words: 2048 words are 0x2000 bytes, 4608 words are 0x4800.
    bus::Ram32 pb0{nand_addr(fpga::kPageBuf0), 2048};
    bus::Ram32 pb1{nand_addr(fpga::kPageBuf1), 2048};
    bus::Ram32 addr_ram{nand_addr(fpga::kAddrRam), 16};
    bus::Ram32 vq_ram{nand_addr(fpga::kVqPageRam), 4608};
    bus::Ram32 stream{nand_addr(fpga::kStreamBuf), 4608};

    explicit SimRig(uint16_t version = 0xF111, uint8_t revision = 6, const nand::Profile& p = nand::Profile{})
        : devs(p), fpga(version, revision, devs) {
        // The map is shared between rigs, so diagnostics of an earlier test are dropped before
        // this controller is mapped.
        bus::the_map().clear_diagnostics();
        fpga.map();
    }
    ~SimRig() { fpga.unmap(); }

    bool x16() const { return devs.dut(0).geo().x16; }

    // Supplies, pins and drivers as the host's power-up leaves them, then the
    // reset every power-up starts with.
    void power_up(bool reset = true) {
        fpga.pins_init();
        fpga.set_pin_mode(188, 1, 0);
        fpga.set_pin_mode(189, 1, 0);
        fpga.set_pin_mode(8, 1, 1);
        fpga.set_pin_mode(10, 4, 1);
        fpga.set_pin_mode(187, 4, 1);
        fpga.set_pin_level(12, 1);
        fpga.set_supply(3, 170, false);
        fpga.set_supply(1, 180, false);
        fpga.set_supply(2, 800, true);
        fpga.set_drivers(true);
        // CE# goes low last, with supplies set and drivers on; the reset command below needs it
        // low to reach the devices.
        fpga.set_pin_level(8, 0);
        if (reset) {
            cmd(0xFF);
            EXPECT_EQ(wait_ready(500), 0u);
        }
    }

    void cmd(uint8_t c) {
        // CLE has to be up for this one write and down again afterwards, or the next data byte
        // would be taken as a command. Reading the register first keeps its other bits.
        ctrl.write(ctrl.read() | fpga::kCleBit);
        gang.write(c);
        ctrl.write(ctrl.read() & ~fpga::kCleBit);
    }
    void addr(uint8_t a) {
        ctrl.write(ctrl.read() | fpga::kAleBit);
        gang.write(a);
        ctrl.write(ctrl.read() & ~fpga::kAleBit);
    }
    // One address cycle with each DUT's own byte.
    void addr_each(const uint8_t a[4]) {
        for (int i = 0; i < 4; ++i) dut_data[i].write(a[i]);
        const uint16_t saved = data_sel.read();
        // With the select bits set, a DUT takes its own dut_data register instead of the gang
        // value, so the 0 passed to addr goes unused.
        data_sel.write(0xFFFF);
        addr(0);
        data_sel.write(saved);
        for (int i = 0; i < 4; ++i) dut_data[i].write(0);
    }
    void page_addr(uint32_t block, uint32_t page, uint32_t col = 0) {
        // Block 5 page 3 is row 323 = 0x143, sent as 0x43 then 0x01 after the two column cycles.
        // Two row cycles carry 16 bits, so blocks from 1024 up would wrap. The column counts words
        // on an x16 bus.
        const uint32_t row = block * 64 + page;
        addr(static_cast<uint8_t>(col));
        addr(static_cast<uint8_t>(col >> 8));
        addr(static_cast<uint8_t>(row));
        addr(static_cast<uint8_t>(row >> 8));
    }
    // The module's ready wait: mismatch mask of the last poll, 0 = ready.
    uint16_t wait_ready(int limit) {
        cmp_data.write(0x40);
        // Set mask bits are ignored: 0xFFBF leaves the ready bit 0x40 to compare. A limit of 0
        // polls nothing and answers 0.
        cmp_mask.write(0xFFBF);
        cmd(0x70);
        uint16_t m = 0;
        for (int k = 0; k < limit; ++k) {
            m = gang.read();
            if (m == 0) return 0;
            board::spin(10);
        }
        return m;
    }
    // The module's status check after a program or an erase.
    uint16_t status_check(int limit) {
        cmp_data.write(0xC0);
        // Compares bits 0xC1 and expects 0xC0: ready, not protected, fail bit clear. A failed
        // device (0xE1) does not match, so the polls run out and its bit is returned.
        cmp_mask.write(0xFF3E);
        cmd(0x70);
        uint16_t m = 0;
        for (int k = 0; k < limit; ++k) {
            m = gang.read();
            if (m == 0) return 0;
            board::spin(10);
        }
        return m;
    }
    void program_cpu(uint32_t block, uint32_t page, const std::vector<uint8_t>& data) {
        cmd(0x80);
        page_addr(block, page);
        for (uint8_t b : data) gang.write(b);
        cmd(0x10);
        board::spin(10);
    }
    void erase(uint32_t block) {
        cmd(0x60);
        const uint32_t row = block * 64;
        addr(static_cast<uint8_t>(row));
        addr(static_cast<uint8_t>(row >> 8));
        cmd(0xD0);
    }
    uint16_t read_setup(uint32_t block, uint32_t page, uint32_t col = 0) {
        cmd(0x00);
        page_addr(block, page, col);
        cmd(0x30);
        const uint16_t m = wait_ready(300);
        // The ready wait left the devices answering status; this command turns them back to page
        // data. The compare registers still hold the wait's values, so callers set the mask anew.
        cmd(0x00);
        return m;
    }
    // DataCompareBuff8: OR of the mismatch answers.
    uint16_t compare(const std::vector<uint8_t>& data) {
        uint16_t m = 0;
        for (uint8_t b : data) {
            // The expected byte goes in first, because the read that follows does the comparing
            // and moves the column on.
            cmp_data.write(b);
            m = static_cast<uint16_t>(m | gang.read());
        }
        return m;
    }

    // ---- state machine, as SetFPGADefaults / SM_InitNandParameters / InitPins leave it ----
    void sm_setup(bool interleaved = false) {
        sm_count.write((x16() ? 0x414u : 0x314u) | (interleaved ? 0x20u : 0u));
        sm_start.write(2112);
        cmp_mask.write(x16() ? 0 : 0xFF00);
        // Hands the data lines to the state machine, 16 or 8 of them; from here processor cycles
        // are refused until sm_release.
        sw_data.write(x16() ? 0xFFFF : 0xFF);
        sw_pin.write(0x38000000);
        sw_flag.write(2);
        if (fpga.kind() == fpga::Kind::Streaming) {
            vq_ctrl.write((vq_ctrl.read() & ~0xC0000000u) | 0x80000000u);
        }
        sm_ctrl.write(sm_ctrl.read() | fpga::kSmDataInput);
    }
    void sm_release() {
        sw_data.write(0);
        sw_pin.write(0);
        sw_flag.write(0);
        sm_ctrl.write(sm_ctrl.read() & ~fpga::kSmDataInput);
    }
    // GenerateDevAddr for style 2 and the same die block on every DUT.
    void sm_addr(uint32_t block, uint32_t page, bool set1) {
        const uint32_t row = block * 64 + page;
        // The multiplication copies the row byte into the four byte lanes, one per DUT. Block 9
        // page 1 is row 0x241: words 0x41414141 and 0x02020202. Set 1 starts at word 8.
        const uint32_t b0 = (row & 0xFF) * 0x01010101u, b1 = ((row >> 8) & 0xFF) * 0x01010101u;
        const uint32_t w[5] = {0, 0, b0, b1, 0};
        for (uint32_t k = 0; k < 5; ++k) addr_ram.write(k + (set1 ? 8 : 0), w[k]);
    }
    void copy_to(bus::Ram32& ram, uint32_t byte_off, const std::vector<uint8_t>& data) {
        for (size_t k = 0; k < data.size(); k += 4) {
            uint32_t w = 0;
            // The first byte lands in the top bits, and a short last word is filled with 0xFF, the
            // erased value. byte_off must be a multiple of 4.
            for (size_t j = 0; j < 4; ++j) w = w << 8 | (k + j < data.size() ? data[k + j] : 0xFF);
            ram.write(static_cast<uint32_t>((byte_off + k) / 4), w);
        }
    }
    // Polls the control register's low byte like the result calls do.
    uint32_t sm_wait(int limit = 1000001) {
        uint32_t v = 0;
        for (int k = 0; k < limit; ++k) {
            // Failed DUTs keep bits of this byte set, so a bad page uses up the limit and returns
            // them. The reads themselves move the virtual clock on.
            v = sm_ctrl.read() & 0xFF;
            if (v == 0) return 0;
        }
        return v;
    }
    void sm_reset() {
        sm_ctrl.write(sm_ctrl.read() | fpga::kSmReset);
        sm_ctrl.write(sm_ctrl.read() & ~fpga::kSmReset);
    }

    uint64_t counted() const { return fpga.counted_diagnostics(); }
    std::string counted_text() const { return devs.diag().counted_text(); }
};

inline std::vector<uint8_t> pattern_page(uint32_t seed, uint32_t n = 2112) {
    std::vector<uint8_t> p(n);
    // Unsigned arithmetic wraps, so a seed gives the same page on every run.
    uint32_t x = seed * 2654435761u + 12345;
    for (uint32_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345;
        p[i] = static_cast<uint8_t>(x >> 16);
    }
    return p;
}

inline std::vector<uint8_t> device_page(const nand::Device& d, uint32_t block, uint32_t page) {
    std::vector<uint8_t> p(d.geo().page_bytes);
    // Asks the device model directly, with no bus cycle and no change to the compare registers.
    d.read_page(block, page, p.data());
    return p;
}

}  // namespace simtest
