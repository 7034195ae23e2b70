// The register file and the block RAMs: what the processor finds at each
// address of the socket page and the NAND block, with the bus's width rules.
// Accesses with an effect beyond a stored value go to the part that owns it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/board/busmap.h"
#include "platform/fpga/ControllerCommon.h"
#include "platform/fpga/FpgaController.h"
#include "platform/nand/NandDevice.h"

namespace fpga {

class Registers {
public:
    // A block RAM: bytes, with the bad words a fault hook adds.
    struct RamRegion : bus::Region {
        struct BadWord {
            uint32_t word, mask, value;
        };
        std::vector<uint8_t> mem;
        std::vector<BadWord> bad;
        explicit RamRegion(uint32_t bytes) : mem(bytes, 0) {}
        uint32_t apply(uint32_t off, uint32_t v) const {
            for (const BadWord& b : bad) {
                if (b.word == off / 4) v = (v & ~b.mask) | (b.value & b.mask);
            }
            return v;
        }
        uint32_t read(uint32_t off, unsigned w) override;
        void write(uint32_t off, unsigned w, uint32_t v) override;
        uint32_t load_word(uint32_t off) const {
            const uint8_t* p = mem.data() + off;
            return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
        }
        uint8_t* direct_bytes() override { return bad.empty() ? mem.data() : nullptr; }
    };

    // The 16/32-bit register windows of the socket page and the NAND block.
    struct RegRegion : bus::Region {
        Registers* m;
        bool socket;
        RegRegion(Registers* mm, bool s) : m(mm), socket(s) {}
        uint32_t read(uint32_t off, unsigned w) override { return m->window_read(socket, off, w, false); }
        void write(uint32_t off, unsigned w, uint32_t v) override;
        void write_run(uint32_t off, uint64_t cost, const uint8_t* p, uint32_t n, unsigned width) override;
        uint16_t compare_run(uint32_t value_off, uint64_t value_cost, uint32_t port_off, uint64_t port_cost,
                             const uint8_t* p, uint32_t n, unsigned width) override;
        uint32_t peek(uint32_t off, unsigned w) override { return m->window_read(socket, off, w, true); }
        void poke(uint32_t off, unsigned w, uint32_t v) override { m->window_write(socket, off, w, v, true); }
    };

    Registers(Kind k, uint16_t v, uint8_t rev, nand::NandArray& d, FaultHooks& h, DataPorts& p, StateMachine& sm,
              StreamEngine& e);
    Registers(const Registers&) = delete;
    Registers& operator=(const Registers&) = delete;

    RamRegion& ram(Ram r);
    uint32_t window_read(bool socket, uint32_t off, unsigned w, bool back);
    void window_write(bool socket, uint32_t off, unsigned w, uint32_t v, bool back);
    void unmapped(uint32_t off, bool write, bool back);
    uint16_t reg16_read(bool socket, uint32_t off, bool back);
    void reg16_write(bool socket, uint32_t off, uint16_t v, bool back);
    uint32_t reg32_read(bool socket, uint32_t off, bool back);
    void reg32_write(bool socket, uint32_t off, uint32_t v, bool back);

    const Kind kind;
    const uint16_t version;
    const uint8_t revision;
    bool has_sm, has_vq, has_pb0, has_pb1, has_addr;
    bool x16;

    RegRegion sock{this, true};
    RegRegion regs{this, false};
    RamRegion pb0{kPageBufBytes}, addr_ram{kAddrRamBytes}, pb1{kPageBufBytes}, vqram{kVqRamBytes};

    // socket page
    uint16_t reg6 = 0, reg5 = 0, reg26 = 0, scope = 0, reg9 = 0;
    uint32_t pincfg = 0, pinfunc = 0;
    // NAND block
    uint16_t cmp_data = 0, cmp_mask = 0, dut_data[4] = {}, dut_read[4] = {}, data_sel = 0;
    uint32_t nand_ctrl = 0xF;
    uint32_t sm_ctrl = 0, sm_status = 0, sm_count = 0, sm_start = 0, sm_compq = 0;
    uint32_t sw_data = 0, sw_pin = 0, sw_flag = 0, sm_pincfg = 0, bit_err = 0, ext_pin = 0, busywait = 0, vq_ofs = 0;
    // the streaming engine's registers and the state they show
    uint32_t vq_ctrl = 0x0F000000, vq_len1 = 0, vq_len2 = 0, vq_ptr = 0, vq_err = 0, vq_half = 0, bram_ctr = 0;
    uint64_t vq_busy_until = 0;
    uint16_t bus_level = 0xFFFF;

private:
    nand::NandArray& devs;
    nand::DiagLog& log;
    FaultHooks& hooks;
    DataPorts& ports;
    StateMachine& machine;
    StreamEngine& stream;
};

}  // namespace fpga
