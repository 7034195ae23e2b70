// The controller: bus regions for the socket page, the NAND-block registers,
// the block RAMs and the stream-buffer window; the data-port cycle rules and
// the hardware compare; the state machine and the streaming engine, both run
// lazily against the virtual clock whenever the processor touches a register.
#include "platform/fpga/FpgaController.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/board/busmap.h"
#include "platform/ose/shell.h"

namespace fpga {

namespace {

std::string fmt(const char* f, uint32_t a = 0, uint32_t b = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, f, a, b);
    return buf;
}

inline uint64_t now() { return ose::vclock_now(); }

inline uint32_t popcount32(uint32_t v) {
    uint32_t n = 0;
    while (v != 0) {
        v &= v - 1;
        ++n;
    }
    return n;
}

constexpr uint64_t kNever = ~uint64_t{0};
constexpr uint32_t kStreamBytes = kVqRamBytes;
constexpr uint64_t kSampleNs = 1000;      // R/B# every 48 clocks
constexpr uint32_t kMaxSamples = 2000;    // 2 ms ready time-out
constexpr uint64_t kLoadStartNs = 1000;
constexpr uint64_t kSectorNs = 10240;

struct RegName {
    const char* name;
    bool socket;
    uint32_t off;
};
constexpr RegName kRegNames[] = {
    {"reg6", true, kRegDutCtrl},      {"reg5", true, kRegMode},          {"reg26", true, kRegModeCtrl},
    {"scope", true, kRegScope},       {"version", true, kRegVersion},    {"pin-cfg", true, kRegPinCfg},
    {"pin-func", true, kRegPinFunc},  {"reg9", true, kRegPinCfg2},       {"compare-data", false, kCompareData},
    {"compare-mask", false, kCompareMask}, {"dut-data0", false, kDutData0}, {"dut-data1", false, kDutData0 + 4},
    {"dut-data2", false, kDutData0 + 8},   {"dut-data3", false, kDutData0 + 12}, {"data-select", false, kDutDataSel},
    {"nand-ctrl", false, kNandCtrl},  {"sm-ctrl", false, kSmCtrl},       {"sm-count", false, kSmCount},
    {"sm-start", false, kSmStartAddr}, {"sm-compq", false, kSmCompQ},    {"switch-data", false, kSwitchData},
    {"switch-pin", false, kSwitchPin}, {"switch-flag", false, kSwitchFlag}, {"sm-pincfg", false, kSmPinCfg},
    {"bit-error", false, kBitErr},    {"ext-pin", false, kExtPin},       {"sm-busywait", false, kSmBusyWait},
    {"vq-bram-ofs", false, kVqBramOfs}, {"vq-ctrl", false, kVqCtrl},     {"vq-len1", false, kVqLen1},
    {"vq-len2", false, kVqLen2},      {"vq-bram-addr", false, kVqBramAddr},
};

bool is16_nand(uint32_t off) { return off <= kDutDataSel; }
bool is16_socket(uint32_t off) { return off != kRegVersion && off != kRegPinCfg && off != kRegPinFunc; }

}  // namespace

Kind kind_of(uint16_t version) {
    if ((version & 0xF000) == 0) return Kind::Standard;
    if (version == 0xF019) return Kind::Tsop16;
    if (version == 0xF110 || version == 0xF111) return Kind::Accelerated;
    if (version == 0xF112) return Kind::Streaming;
    return Kind::Unknown;
}

const char* kind_name(Kind k) {
    switch (k) {
        case Kind::Standard: return "standard";
        case Kind::Tsop16: return "x16 TSOP";
        case Kind::Accelerated: return "accelerated";
        case Kind::Streaming: return "streaming";
        default: return "unknown";
    }
}

bus::BusAddr resource_addr(int id) {
    switch (id) {
        case 0: case 1: case 2: case 3: return nand_addr(kDutData0 + 4u * static_cast<uint32_t>(id));
        case 4: return nand_addr(kNandCtrl);
        case 5: return socket_addr(kRegMode);
        case 6: return socket_addr(kRegDutCtrl);
        case 7: return nand_addr(kDutDataSel);
        case 8: return socket_addr(kRegPinCfg);
        case 9: return socket_addr(kRegPinCfg2);
        case 12: return socket_addr(kRegVersion);
        case 13: case 14: case 15: case 16: return nand_addr(kDutRead0 + 4u * static_cast<uint32_t>(id - 13));
        case 21: return socket_addr(kRegPinFunc);
        case 26: return socket_addr(kRegModeCtrl);
        default: return bus::BusAddr(0);
    }
}

std::string register_names() {
    std::string s;
    for (const RegName& r : kRegNames) {
        if (!s.empty()) s += ", ";
        s += r.name;
    }
    return s;
}

// ---------------------------------------------------------------------------

struct FpgaController::Impl {
    struct Stuck {
        bool socket;
        uint32_t off;
        uint32_t mask;
        uint32_t value;
    };
    struct BadWord {
        uint32_t word, mask, value;
    };

    // Generic 16/32-bit register window with the width rules of the bus.
    struct RegRegion : bus::Region {
        Impl* m;
        bool socket;
        RegRegion(Impl* mm, bool s) : m(mm), socket(s) {}
        uint32_t read(uint32_t off, unsigned w) override { return m->window_read(socket, off, w, false); }
        void write(uint32_t off, unsigned w, uint32_t v) override {
            // The processor path's page data: straight to the port.
            if (off == kGangData && w == 2 && !socket) {
                m->gang_write(static_cast<uint16_t>(v));
                return;
            }
            m->window_write(socket, off, w, v, false);
        }
        void write_run(uint32_t off, uint64_t cost, const uint8_t* p, uint32_t n, unsigned width) override {
            if (socket || off != kGangData || !m->gang_write_run(cost, p, n, width)) {
                bus::Region::write_run(off, cost, p, n, width);
            }
        }
        uint16_t compare_run(uint32_t value_off, uint64_t value_cost, uint32_t port_off, uint64_t port_cost,
                             const uint8_t* p, uint32_t n, unsigned width) override {
            uint16_t m16 = 0;
            if (!socket && value_off == kCompareData && port_off == kGangData &&
                m->gang_compare_run(value_cost + port_cost, p, n, width, &m16)) {
                return m16;
            }
            return bus::Region::compare_run(value_off, value_cost, port_off, port_cost, p, n, width);
        }
        uint32_t peek(uint32_t off, unsigned w) override { return m->window_read(socket, off, w, true); }
        void poke(uint32_t off, unsigned w, uint32_t v) override { m->window_write(socket, off, w, v, true); }
    };

    struct RamRegion : bus::Region {
        std::vector<uint8_t> mem;
        std::vector<BadWord> bad;
        explicit RamRegion(uint32_t bytes) : mem(bytes, 0) {}
        uint32_t apply(uint32_t off, uint32_t v) const {
            for (const BadWord& b : bad) {
                if (b.word == off / 4) v = (v & ~b.mask) | (b.value & b.mask);
            }
            return v;
        }
        uint32_t read(uint32_t off, unsigned w) override {
            const uint32_t base = off & ~3u;
            uint32_t v = apply(base, load_word(base));
            const uint32_t sh = 8 * (4 - w - (off - base));
            return w == 4 ? v : (v >> sh) & ((1u << (8 * w)) - 1);
        }
        void write(uint32_t off, unsigned w, uint32_t v) override {
            uint8_t* p = mem.data() + off;
            for (unsigned i = 0; i < w; ++i) p[i] = static_cast<uint8_t>(v >> (8 * (w - 1 - i)));
        }
        uint32_t load_word(uint32_t off) const {
            const uint8_t* p = mem.data() + off;
            return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
        }
        uint8_t* direct_bytes() override { return bad.empty() ? mem.data() : nullptr; }
    };

    struct StreamRegion : bus::Region {
        Impl* m;
        explicit StreamRegion(Impl* mm) : m(mm) {}
        uint32_t read(uint32_t off, unsigned w) override {
            m->advance(now());
            uint32_t v = 0;
            for (unsigned i = 0; i < w; ++i) v = v << 8 | m->sbuf[(off + i) % kStreamBytes];
            return v;
        }
        void write(uint32_t off, unsigned, uint32_t) override {
            m->log.count(now(), -1, "write to stream buffer", fmt("processor write at stream buffer offset 0x%X", off));
        }
        uint32_t peek(uint32_t off, unsigned w) override {
            uint32_t v = 0;
            for (unsigned i = 0; i < w; ++i) v = v << 8 | m->sbuf[(off + i) % kStreamBytes];
            return v;
        }
        void poke(uint32_t off, unsigned w, uint32_t v) override {
            for (unsigned i = 0; i < w; ++i) m->sbuf[(off + i) % kStreamBytes] = static_cast<uint8_t>(v >> (8 * (w - 1 - i)));
        }
    };

    // ---- state-machine run ----
    enum class Step : uint8_t { Idle, Poll, Status, Compare, Done };
    struct Run {
        bool running = false;
        bool hang = false;
        bool program = false;
        bool deliver = true;
        bool verify = false;   // interleaved verify (program) or compare
        bool mode0 = false;
        Step step = Step::Idle;
        Step after_poll = Step::Status;
        uint64_t next_t = 0;
        uint8_t in = 0;        // DUTs still taking part
        uint8_t out = 0;       // DUTs timed out or failed (bits 0-3)
        uint32_t len = 0;      // words
        uint32_t naddr = 0;
        bool two_byte = false;
        uint32_t set = 0;      // address-RAM word offset (0 or 8)
        std::vector<uint8_t> data;  // page data when it has to be gathered
        const uint8_t* src = nullptr;  // page data as sent / expected
    };

    FpgaController& c;
    nand::NandArray& devs;
    nand::DiagLog& log;
    Kind kind;
    uint16_t version;
    uint8_t revision;
    bool has_sm, has_vq, has_pb0, has_pb1, has_addr;
    bool x16;

    RegRegion sock{this, true};
    RegRegion regs{this, false};
    RamRegion pb0{kPageBufBytes}, addr{kAddrRamBytes}, pb1{kPageBufBytes}, vqram{kVqRamBytes};
    StreamRegion sregion{this};
    bool mapped = false;
    uint64_t bus_diag_base = 0;

    // socket page
    uint16_t reg6 = 0, reg5 = 0, reg26 = 0, scope = 0, reg9 = 0;
    uint32_t pincfg = 0, pinfunc = 0;
    // NAND block
    uint16_t cmp_data = 0, cmp_mask = 0, dut_data[4] = {}, dut_read[4] = {}, data_sel = 0;
    uint32_t nand_ctrl = 0xF;
    uint32_t sm_ctrl = 0, sm_status = 0, sm_count = 0, sm_start = 0, sm_compq = 0;
    uint32_t sw_data = 0, sw_pin = 0, sw_flag = 0, sm_pincfg = 0, bit_err = 0, ext_pin = 0, busywait = 0, vq_ofs = 0;
    uint32_t vq_ctrl = 0x0F000000, vq_len1 = 0, vq_len2 = 0, vq_ptr = 0, vq_err = 0, vq_half = 0, bram_ctr = 0;
    uint64_t vq_busy_until = 0;
    uint16_t bus_level = 0xFFFF;

    // stream buffer and its validity stamps
    std::vector<uint8_t> sbuf = std::vector<uint8_t>(kStreamBytes, 0xFF);
    std::vector<uint64_t> stamp = std::vector<uint64_t>(kStreamBytes, kNever);
    StreamSource* src = nullptr;
    uint64_t consumed = 0;

    // host side
    bool drivers = false;
    std::array<int8_t, 256> pin_lvl{};
    std::array<int8_t, 256> pin_mode{};

    // participation cache
    bool dirty = true;
    uint32_t dev_gen = 0;
    uint8_t want = 0;      // register-6 mask & populated
    uint8_t part = 0;      // want, with drivers and power
    uint8_t ce_low = 0;    // of part: CE# low
    uint32_t cle = kCleBit, ale = kAleBit;
    bool pins_ok = false;
    bool fast = false;     // gang data cycles reach exactly the devices in `cyc`
    int ncyc = 0;
    nand::Device* cyc[4] = {};
    uint16_t wmask = 0xFF;

    Run sm;
    uint64_t starts = 0;

    // hooks
    std::vector<Stuck> stuck;
    bool hook_hang = false, hook_hang_once = false;
    uint32_t hook_status = 0;
    bool hook_compq = false, hook_load_hang = false;
    uint32_t hook_load_err = 0, hook_xor = 0;

    Impl(FpgaController& cc, nand::NandArray& d, Kind k, uint16_t v, uint8_t r)
        : c(cc), devs(d), log(d.diag()), kind(k), version(v), revision(r) {
        has_sm = k == Kind::Accelerated || k == Kind::Streaming;
        has_vq = k == Kind::Streaming;
        has_pb0 = k == Kind::Accelerated;
        has_pb1 = k == Kind::Accelerated && r >= 4;
        has_addr = has_sm;
        x16 = devs.dut(0).geo().x16;
        pin_lvl.fill(1);
        pin_mode.fill(0);
        reg6 = static_cast<uint16_t>(devs.populated_mask() << 12);
    }

    // ---- participation ----
    void refresh() {
        dirty = false;
        dev_gen = devs.generation();
        x16 = devs.dut(0).geo().x16;
        wmask = x16 ? 0xFFFF : 0x00FF;
        const bool dut_ce = (reg26 & 0x100) != 0;
        cle = dut_ce ? kCleBitDutCe : kCleBit;
        ale = dut_ce ? kAleBitDutCe : kAleBit;
        pins_ok = dut_ce || (pin_mode[188] == 1 && pin_mode[189] == 1 && pin_mode[8] == 1 && pin_mode[10] == 4 &&
                             pin_mode[187] == 4);
        want = static_cast<uint8_t>((reg6 >> 12) & 0xF & devs.populated_mask());
        part = drivers && devs.powered() ? want : 0;
        ce_low = 0;
        for (int i = 0; i < 4; ++i) {
            const bool high = dut_ce ? ((nand_ctrl >> i) & 1) != 0 : pin_lvl[8] != 0;
            if (!high) ce_low = static_cast<uint8_t>(ce_low | 1u << i);
        }
        ce_low &= part;
        ncyc = 0;
        for (int i = 0; i < 4; ++i) {
            if (ce_low & (1u << i)) cyc[ncyc++] = &devs.dut(i);
        }
        const bool drive_only = (pincfg & 0x40) != 0 && (nand_ctrl & kDataDriveBit) != 0;
        fast = (nand_ctrl & (cle | ale)) == 0 && !drive_only && pins_ok && part == want && ce_low == part &&
               (data_sel & part) == 0 && part != 0;
    }
    bool stale() const { return dirty || dev_gen != devs.generation(); }

    // ---- register windows ----
    uint32_t apply_stuck(bool socket, uint32_t off, uint32_t v) const {
        for (const Stuck& s : stuck) {
            if (s.socket == socket && s.off == off) v = (v & ~s.mask) | (s.value & s.mask);
        }
        return v;
    }

    uint32_t window_read(bool socket, uint32_t off, unsigned w, bool back) {
        const uint32_t base = off & ~3u;
        const bool r16 = socket ? is16_socket(base) : is16_nand(base);
        if (r16) {
            if (w == 4) {
                if (!back) log.note(now(), -1, "32-bit access", fmt("32-bit read of 16-bit register 0x%X", base));
                return uint32_t{reg16_read(socket, base, back)} << 16;
            }
            if (off - base >= 2) return 0;
            const uint32_t v = reg16_read(socket, base, back);
            return w == 2 ? v : (off == base ? v >> 8 : v & 0xFF);
        }
        const uint32_t v = reg32_read(socket, base, back);
        if (w == 4) return v;
        const uint32_t sh = 8 * (4 - w - (off - base));
        return (v >> sh) & ((1u << (8 * w)) - 1);
    }

    void window_write(bool socket, uint32_t off, unsigned w, uint32_t v, bool back) {
        const uint32_t base = off & ~3u;
        const bool r16 = socket ? is16_socket(base) : is16_nand(base);
        if (r16) {
            if (w == 4) {
                if (!back) log.note(now(), -1, "32-bit access", fmt("32-bit write of 16-bit register 0x%X", base));
                reg16_write(socket, base, static_cast<uint16_t>(v >> 16), back);
                return;
            }
            if (off - base >= 2) return;
            if (w == 1) {
                const uint32_t cur = reg16_read(socket, base, true);
                v = off == base ? (cur & 0xFF) | (v & 0xFF) << 8 : (cur & 0xFF00) | (v & 0xFF);
            }
            reg16_write(socket, base, static_cast<uint16_t>(v), back);
            return;
        }
        if (w != 4) {
            const uint32_t cur = reg32_read(socket, base, true);
            const uint32_t sh = 8 * (4 - w - (off - base));
            const uint32_t m = ((1u << (8 * w)) - 1) << sh;
            v = (cur & ~m) | ((v << sh) & m);
        }
        reg32_write(socket, base, v, back);
    }

    void unmapped(uint32_t off, bool write, bool back) {
        if (back) return;
        log.count(now(), -1, "unmapped access",
                  fmt(write ? "write to unimplemented register B + 0x%X on this FPGA" : "read of unimplemented register B + 0x%X on this FPGA", off));
    }

    uint16_t reg16_read(bool socket, uint32_t off, bool back) {
        uint32_t v = 0;
        if (socket) {
            switch (off) {
                case kRegDutCtrl: v = reg6; break;
                case kRegMode: v = reg5; break;
                case kRegModeCtrl: v = reg26; break;
                case kRegScope: v = scope; break;
                case kRegPinCfg2: v = reg9 & 0xFF; break;
                default: break;
            }
            return static_cast<uint16_t>(apply_stuck(true, off, v));
        }
        if (!back) advance(now());
        switch (off) {
            case kGangData: v = back ? 0 : gang_read(); break;
            case kSingleData: v = back ? 0 : single_read(); break;
            case kCompareData: v = cmp_data; break;
            case kCompareMask: v = cmp_mask; break;
            case kDutDataSel: v = data_sel; break;
            default:
                if (off >= kDutData0 && off < kDutData0 + 16) {
                    v = dut_data[(off - kDutData0) / 4];
                } else if (off >= kDutRead0 && off < kDutRead0 + 16) {
                    v = dut_read[(off - kDutRead0) / 4];
                }
                break;
        }
        return static_cast<uint16_t>(apply_stuck(false, off, v));
    }

    void reg16_write(bool socket, uint32_t off, uint16_t v, bool back) {
        v = static_cast<uint16_t>(apply_stuck(socket, off, v));
        if (socket) {
            switch (off) {
                case kRegDutCtrl: reg6 = v; dirty = true; break;
                case kRegMode: reg5 = static_cast<uint16_t>((v & ~0x807Cu) | (reg5 & 0x807Cu)); break;
                case kRegModeCtrl: reg26 = v; dirty = true; break;
                case kRegScope: scope = v; break;
                case kRegPinCfg2: reg9 = static_cast<uint16_t>(v & 0xFF); break;
                default: break;
            }
            return;
        }
        if (!back) advance(now());
        switch (off) {
            case kGangData:
                if (!back) gang_write(v);
                break;
            case kSingleData:
                if (!back) single_write(v);
                break;
            case kCompareData: cmp_data = v; break;
            case kCompareMask: cmp_mask = v; break;
            case kDutDataSel: data_sel = v; dirty = true; break;
            default:
                if (off >= kDutData0 && off < kDutData0 + 16) {
                    dut_data[(off - kDutData0) / 4] = v;
                } else if (off >= kDutRead0 && off < kDutRead0 + 16) {
                    if (!back) log.count(now(), -1, "write to read-only register", fmt("write to read-back register B + 0x%X", off));
                }
                break;
        }
    }

    uint32_t reg32_read(bool socket, uint32_t off, bool back) {
        uint32_t v = 0;
        if (socket) {
            switch (off) {
                case kRegVersion: v = version | uint32_t{revision} << 24; break;
                case kRegPinCfg: v = pincfg; break;
                case kRegPinFunc: v = pinfunc; break;
                default: break;
            }
            return apply_stuck(true, off, v);
        }
        const uint64_t t = now();
        if (!back) advance(t);
        switch (off) {
            case kNandCtrl: v = nand_ctrl; break;
            case kSmCtrl: v = (sm_ctrl & (kSmReset | kSmDataInput)) | sm_status | (sm.running ? 1u : 0u); break;
            case kSmCount: v = sm_count; break;
            case kSmStartAddr: v = sm_start; break;
            case kSmCompQ: v = sm_compq; break;
            case kSwitchData: v = sw_data; break;
            case kSwitchPin: v = sw_pin; break;
            case kSwitchFlag: v = sw_flag; break;
            case kSmPinCfg: v = sm_pincfg; break;
            case kBitErr: v = bit_err; break;
            case kExtPin: v = ext_pin; break;
            case kSmBusyWait: v = busywait; break;
            case kVqBramOfs: v = vq_ofs; break;
            case kVqCtrl:
                v = (vq_ctrl & 0xFF800000u) | (vq_half ? kVqHalf : 0) | vq_err;
                if (t < vq_busy_until) v |= kVqBusy;
                break;
            case kVqLen1:
            case kVqLen2:
            case kVqBramAddr:
                if (!has_vq) {
                    unmapped(off, false, back);
                    return 0;
                }
                if (off == kVqLen1) v = vq_len1;
                if (off == kVqLen2) v = vq_len2;
                if (off == kVqBramAddr) {
                    v = ((2 * vq_ptr) | (bram_ctr & 7)) ^ hook_xor;
                    if (!back) bram_ctr = (bram_ctr + 1) & 7;
                }
                break;
            default: unmapped(off, false, back); return 0;
        }
        return apply_stuck(false, off, v);
    }

    void reg32_write(bool socket, uint32_t off, uint32_t v, bool back) {
        v = apply_stuck(socket, off, v);
        if (socket) {
            switch (off) {
                case kRegVersion:
                    if (!back) log.count(now(), -1, "write to read-only register", "write to the FPGA version register");
                    break;
                case kRegPinCfg: pincfg = v; dirty = true; break;
                case kRegPinFunc: pinfunc = v; break;
                default: break;
            }
            return;
        }
        const uint64_t t = now();
        if (!back) advance(t);
        switch (off) {
            case kNandCtrl: nand_ctrl = v; dirty = true; break;
            case kSmCtrl:
                if (back) {
                    sm_ctrl = v & (kSmReset | kSmDataInput);
                } else {
                    ctrl_write(v, t);
                }
                break;
            case kSmCount: sm_count = v; break;
            case kSmStartAddr: sm_start = v; break;
            case kSmCompQ:
            case kBitErr:
                if (!back) log.count(t, -1, "write to read-only register", fmt("write to B + 0x%X", off));
                break;
            case kSwitchData:
                sw_data = v;
                if (v == 0 && sm.running && !back) lose_bus(t);
                break;
            case kSwitchPin: sw_pin = v; break;
            case kSwitchFlag: sw_flag = v; break;
            case kSmPinCfg: sm_pincfg = v; break;
            case kExtPin: ext_pin = v; break;
            case kSmBusyWait: busywait = v; break;
            case kVqBramOfs: vq_ofs = v; break;
            case kVqCtrl:
                vq_ctrl = v & 0xFF800000u;
                if ((v & kVqLoadStart) != 0 && !back) load_start(t);
                break;
            case kVqLen1:
            case kVqLen2:
            case kVqBramAddr:
                if (!has_vq) {
                    unmapped(off, true, back);
                    return;
                }
                if (off == kVqLen1) vq_len1 = v;
                if (off == kVqLen2) vq_len2 = v;
                if (off == kVqBramAddr) vq_ptr = (v / 2) % kStreamBytes;
                break;
            default: unmapped(off, true, back); break;
        }
    }

    // ---- data ports ----
    bool bus_taken_for_write(uint64_t t) {
        if (sw_data != 0) {
            log.count(t, -1, "write while bus switched", "processor data-port write while the bus belongs to the state machine");
            return true;
        }
        return false;
    }

    void cycle_checks(uint64_t t) {
        if (want != part) {
            log.count(t, -1, drivers ? "cycle without power" : "cycle with drivers off",
                      drivers ? "data-port cycle while the devices are unpowered" : "data-port cycle while the drivers are off");
        }
        if (!pins_ok) log.count(t, -1, "control pins not set up", "data-port cycle before ALE, CLE, CE, WE and OE are set up");
    }

    void deliver_write(int i, uint32_t type, uint16_t w, uint64_t t) {
        nand::Device& d = devs.dut(i);
        w &= wmask;
        if (type == 1) {
            d.command(static_cast<uint8_t>(w), t);
        } else if (type == 2) {
            d.address(static_cast<uint8_t>(w), t);
        } else {
            d.data_in(w, t);
        }
    }

    void gang_write(uint16_t v) { port_write(v, 0xF); }

    // Whether the next gang data cycles are plain data cycles to the devices
    // in `cyc`, with nothing to record: no state machine on the bus, data
    // lines not driven alone, every selected device taking part with CE# low.
    bool plain_cycles(unsigned width) {
        if (sm.running || sw_data != 0) return false;
        if (stale()) refresh();
        return fast && width == (x16 ? 2u : 1u);
    }

    // A processor-path write burst; false leaves it to the single cycles.
    bool gang_write_run(uint64_t cost, const uint8_t* p, uint32_t n, unsigned width) {
        if (!plain_cycles(width)) return false;
        for (int k = 0; k < ncyc; ++k) {
            if (cyc[k]->data_in_room() < n) return false;
        }
        for (int k = 0; k < ncyc; ++k) cyc[k]->data_in_run(p, n);
        ose::vclock_advance(n * cost);
        return true;
    }

    // A processor-path compare burst (compare data written, gang port read);
    // false leaves it to the single cycles.
    bool gang_compare_run(uint64_t cost, const uint8_t* p, uint32_t n, unsigned width, uint16_t* out) {
        if (n == 0 || !stuck.empty() || !plain_cycles(width)) return false;
        // The first read comes one compare write and one read after now.
        const uint64_t t1 = now() + cost;
        for (int k = 0; k < ncyc; ++k) {
            if (!cyc[k]->data_out_ready(n, t1)) return false;
        }
        const bool per_dut = (reg26 & 0x8) != 0;
        const uint16_t care = static_cast<uint16_t>(~cmp_mask);
        const uint32_t bytes = n * width;
        uint16_t m = 0;
        for (int k = 0; k < ncyc; ++k) {
            const int i = cyc[k]->dut();
            const uint8_t* got = cyc[k]->data_out_run(n);
            dut_read[i] = bus::Region::run_value(got, n - 1, width);
            bool differs = false;
            if (!per_dut && care == 0xFFFF) {
                differs = std::memcmp(got, p, bytes) != 0;
            } else {
                for (uint32_t j = 0; j < n && !differs; ++j) {
                    const uint16_t e = per_dut ? dut_data[i] : bus::Region::run_value(p, j, width);
                    differs = ((bus::Region::run_value(got, j, width) ^ e) & care) != 0;
                }
            }
            if (differs) m = static_cast<uint16_t>(m | 1u << i);
        }
        cmp_data = bus::Region::run_value(p, n - 1, width);
        ose::vclock_advance(n * cost);
        *out = m;
        return true;
    }

    void port_write(uint16_t v, uint8_t only) {
        const uint64_t t = now();
        if (bus_taken_for_write(t)) return;
        if (sm.running) lose_bus(t);
        if (stale()) refresh();
        if ((pincfg & 0x40) != 0 && (nand_ctrl & kDataDriveBit) != 0) {
            bus_level = v;
            return;
        }
        const bool is_cle = (nand_ctrl & cle) != 0, is_ale = (nand_ctrl & ale) != 0;
        if (is_cle && is_ale) {
            log.count(t, -1, "CLE and ALE together", fmt("write 0x%04X with CLE and ALE both set", v));
            return;
        }
        const uint32_t type = is_cle ? 1 : is_ale ? 2 : 3;
        cycle_checks(t);
        for (int i = 0; i < 4; ++i) {
            if ((part & only & (1u << i)) == 0) continue;
            if ((ce_low & (1u << i)) == 0) {
                log.note(t, i, "CE high", fmt("write cycle 0x%04X on a die whose CE# is high", v));
                continue;
            }
            const uint16_t w = (data_sel & (1u << i)) != 0 ? dut_data[i] : v;
            deliver_write(i, type, w, t);
        }
    }

    uint16_t read_one(int i, uint64_t t) {
        if ((ce_low & (1u << i)) == 0) {
            log.note(t, i, "CE high", "read cycle on a die whose CE# is high");
            return 0xFFFF;
        }
        nand::Device& d = devs.dut(i);
        if (d.absent()) {
            (void)d.data_out(t);
            return 0xFFFF;
        }
        return static_cast<uint16_t>(d.data_out(t) & wmask);
    }

    bool bus_taken_for_read(uint64_t t) {
        if (sw_data == 0) return false;
        if (sm.running) {
            log.count(t, -1, "read while state machine runs", "processor data-port read while the state machine runs on the bus");
        } else {
            log.note(t, -1, "read while bus switched", "processor data-port read while the bus is switched to an idle state machine");
        }
        return true;
    }

    uint16_t gang_read() {
        const uint64_t t = now();
        if (bus_taken_for_read(t)) return 0;
        if (sm.running) lose_bus(t);
        if (stale()) refresh();
        if ((pincfg & 0x40) != 0 && (nand_ctrl & kDataDriveBit) != 0) return 0;
        if ((nand_ctrl & (cle | ale)) != 0) log.count(t, -1, "read with CLE or ALE", "all-socket read with CLE or ALE set");
        cycle_checks(t);
        uint16_t m = 0;
        const bool per_dut = (reg26 & 0x8) != 0;
        for (int i = 0; i < 4; ++i) {
            if ((part & (1u << i)) == 0) continue;
            const uint16_t w = read_one(i, t);
            dut_read[i] = w;
            const uint16_t e = per_dut ? dut_data[i] : cmp_data;
            if (((w ^ e) & ~cmp_mask & 0xFFFF) != 0) m = static_cast<uint16_t>(m | 1u << i);
        }
        return m;
    }

    int read_dut() const { return (reg6 >> 8) & 3; }

    uint16_t single_read() {
        const uint64_t t = now();
        if (bus_taken_for_read(t)) return 0;
        if (sm.running) lose_bus(t);
        if (stale()) refresh();
        const int d = read_dut();
        if ((part & (1u << d)) == 0) {
            log.count(t, d, "single-socket read outside", fmt("single-socket read of DUT %u, which takes no part", static_cast<uint32_t>(d)));
            return 0xFFFF;
        }
        if ((nand_ctrl & (cle | ale)) != 0) log.count(t, d, "read with CLE or ALE", "single-socket read with CLE or ALE set");
        cycle_checks(t);
        const uint16_t w = read_one(d, t);
        dut_read[d] = w;
        return w;
    }

    void single_write(uint16_t v) { port_write(v, static_cast<uint8_t>(1u << read_dut())); }

    // ---- state machine ----
    static uint64_t cycles_ns(uint64_t n, uint32_t clocks) { return (n * clocks * 125 + 5) / 6; }
    uint32_t cycle_clocks() const { return 3 + ((sm_count >> 12) & 7); }
    uint64_t busywait_ns() const { return (uint64_t{busywait} * 125 + 5) / 6; }

    uint8_t addr_byte(uint32_t k, int dut) {
        const uint32_t w = addr.load_word(4 * (sm.set + k));
        return static_cast<uint8_t>(w >> (8 * dut));
    }

    void send_addr(nand::Device& d, int i, uint64_t t) {
        for (uint32_t k = 0; k < sm.naddr; ++k) d.address(addr_byte(k, i), t);
    }

    // Points sm.src at the page data the run uses (gathered when it wraps).
    bool gather(uint64_t t) {
        const uint32_t bpw = x16 ? 2 : 1;
        const uint32_t bytes = sm.len * bpw;
        if (kind == Kind::Streaming) {
            const bool from_ram = (sm_ctrl & kSmDataInput) != 0;
            const uint32_t start = (vq_ofs * bpw) % kStreamBytes;
            const uint8_t* base = from_ram ? vqram.mem.data() : sbuf.data();
            if (from_ram && start + bytes <= kStreamBytes) {
                sm.src = base + start;
                return true;
            }
            sm.data.resize(bytes);
            sm.src = sm.data.data();
            bool unloaded = false;
            for (uint32_t k = 0, at = start; k < bytes;) {
                const uint32_t run = std::min(bytes - k, kStreamBytes - at);
                std::memcpy(sm.data.data() + k, base + at, run);
                if (!from_ram && !unloaded) {
                    const uint64_t* st = stamp.data() + at;
                    uint64_t latest = 0;
                    for (uint32_t j = 0; j < run; ++j) latest = std::max(latest, st[j]);
                    unloaded = latest > t;
                }
                k += run;
                at = (at + run) % kStreamBytes;
            }
            if (!from_ram) {
                consumed += bytes;
                if (unloaded) log.count(t, -1, "unloaded stream data", "state machine read unloaded stream data");
            }
            return true;
        }
        const bool set1 = (sm_start & 0x20000000) != 0;
        const uint8_t* base = pb0.mem.data();
        uint32_t room = kPageBufBytes;
        if (set1 && revision >= 4) {
            base = pb1.mem.data();
        } else if (set1) {
            base += 0x1000;
            room -= 0x1000;
        }
        if (bytes > room) {
            log.count(t, -1, "page beyond buffer", fmt("state-machine page of %u bytes exceeds the %u-byte buffer", bytes, room));
            sm.data.assign(bytes, 0xFF);
            std::memcpy(sm.data.data(), base, room);
            sm.src = sm.data.data();
            return true;
        }
        sm.src = base;
        return true;
    }

    void start_checks(uint64_t t) {
        const uint32_t width_bits = sm_count & 0x700;
        if (width_bits != (x16 ? 0x400u : 0x300u)) {
            log.count(t, -1, "state-machine width", fmt("mode word 0x%X does not match the x%u bus", sm_count, x16 ? 16u : 8u));
        }
        const bool dut_ce = (reg26 & 0x100) != 0;
        const uint32_t want_pin = dut_ce ? 0xF0 : 0x38000000, want_flag = dut_ce ? 0 : 2;
        if (sw_data != (x16 ? 0xFFFFu : 0xFFu) || sw_pin != want_pin || sw_flag != want_flag) {
            log.count(t, -1, "switch registers", fmt("switch data 0x%X pin 0x%X at a start", sw_data, sw_pin));
        }
        if (kind == Kind::Accelerated) {
            if ((sm_start & 0x20000000) != 0) {
                const uint32_t sel = (sm_start >> 16) & ~0x2000u;
                const uint32_t need = x16 ? (revision >= 4 ? 0x1000u : 0x800u) : (revision >= 4 ? 0x4000u : 0x1000u);
                if (sel != need) log.count(t, -1, "buffer selector", fmt("selector 0x%X, expected 0x%X", sel, need));
            }
            if ((sm_ctrl & kSmDataInput) == 0) log.count(t, -1, "data input", "state-machine start with data input 0 on the accelerated FPGA");
        } else if ((vq_ctrl >> 30) != 2) {
            log.count(t, -1, "block-RAM multiplexer", fmt("state-machine start with multiplexer mode %u", vq_ctrl >> 30));
        }
    }

    void ctrl_write(uint32_t v, uint64_t t) {
        const uint32_t starts_bits = v & (kSmStartProgram | kSmStartCompare1 | kSmStartCompare0);
        const bool was_reset = (sm_ctrl & kSmReset) != 0;
        sm_ctrl = v & (kSmReset | kSmDataInput);
        if ((v & kSmReset) != 0) {
            sm.running = false;
            sm.step = Step::Idle;
            sm_status = 0;
            sm_compq = 0;
            bit_err = 0;
        }
        if (starts_bits == 0) return;
        if (!has_sm) {
            log.count(t, -1, "no state machine", "state-machine start on an FPGA without one");
            return;
        }
        if ((starts_bits & (starts_bits - 1)) != 0 || sm.running || (v & kSmReset) != 0 || was_reset) {
            log.count(t, -1, "bad start", fmt("start bits 0x%X while ", starts_bits) +
                                                  (sm.running ? "busy" : (v & kSmReset) || was_reset ? "held in reset" : "idle"));
            return;
        }
        start(starts_bits, t);
    }

    void start(uint32_t bits, uint64_t t) {
        if (stale()) refresh();
        ++starts;
        sm_status = 0;
        sm_compq = 0;
        bit_err = 0;
        sm.len = sm_start & 0xFFFF;
        if (sm.len == 0) {
            log.count(t, -1, "zero length", "state-machine start with length 0");
            return;
        }
        start_checks(t);
        sm.deliver = sw_data != 0;
        if (!sm.deliver) {
            log.count(t, -1, "bus not switched", "state-machine start with the switch data register 0");
        } else {
            cycle_checks(t);
        }
        sm.program = bits == kSmStartProgram;
        sm.mode0 = bits == kSmStartCompare0;
        sm.verify = !sm.program || (sm_count & 0x20) != 0;
        sm.naddr = sm_count & 7;
        sm.two_byte = (sm_count & 0x10) != 0;
        sm.set = (sm_start & 0x20000000) != 0 ? 8 : 0;
        sm.in = sm.deliver ? ce_low : 0;
        sm.out = 0;
        sm.hang = false;
        if (hook_hang) {
            sm.hang = true;
            if (hook_hang_once) hook_hang = false;
        }
        gather(t);
        sm.running = true;
        const uint32_t clk = cycle_clocks();
        const uint32_t bpw = x16 ? 2 : 1;
        if (sm.program) {
            const uint64_t t_data = t + cycles_ns(1 + sm.naddr, clk);
            const uint64_t t_conf = t_data + cycles_ns(sm.len, clk);
            for (int i = 0; i < 4; ++i) {
                if ((sm.in & (1u << i)) == 0) continue;
                nand::Device& d = devs.dut(i);
                d.command(0x80, t);
                send_addr(d, i, t);
                d.data_in_burst(sm.src, sm.len, static_cast<uint8_t>(sw_data), t_data);
                d.command(0x10, t_conf);
            }
            (void)bpw;
            sm.after_poll = Step::Status;
            sm.step = Step::Poll;
            sm.next_t = t_conf + cycles_ns(1, clk) + busywait_ns();
        } else if (sm.mode0) {
            sm.step = Step::Compare;
            sm.next_t = t;
        } else {
            send_read(t);
        }
    }

    void send_read(uint64_t t) {
        const uint32_t clk = cycle_clocks();
        for (int i = 0; i < 4; ++i) {
            if ((sm.in & (1u << i)) == 0) continue;
            nand::Device& d = devs.dut(i);
            d.command(0x00, t);
            send_addr(d, i, t);
            if (sm.two_byte) d.command(0x30, t + cycles_ns(1 + sm.naddr, clk));
        }
        sm.after_poll = Step::Compare;
        sm.step = Step::Poll;
        sm.next_t = t + cycles_ns(1 + sm.naddr + (sm.two_byte ? 1 : 0), clk) + busywait_ns();
    }

    void step_poll(uint64_t t) {
        uint64_t ready = t;
        for (int i = 0; i < 4; ++i) {
            if ((sm.in & (1u << i)) == 0) continue;
            const uint32_t k = devs.dut(i).rb_busy_samples(t, kSampleNs, kMaxSamples);
            if (k >= kMaxSamples) {
                sm.out = static_cast<uint8_t>(sm.out | 1u << i);
                sm.in = static_cast<uint8_t>(sm.in & ~(1u << i));
                ready = std::max(ready, t + uint64_t{kMaxSamples} * kSampleNs);
            } else {
                ready = std::max(ready, t + uint64_t{k} * kSampleNs);
            }
        }
        sm.step = sm.after_poll;
        sm.next_t = ready + cycles_ns(1, cycle_clocks());
    }

    void step_status(uint64_t t) {
        const uint32_t clk = cycle_clocks();
        for (int i = 0; i < 4; ++i) {
            if ((sm.in & (1u << i)) == 0) continue;
            nand::Device& d = devs.dut(i);
            d.command(0x70, t);
            const uint16_t s = d.absent() ? 0xFFFF : d.data_out(t + cycles_ns(1, clk));
            if ((s & 0x01) != 0 || (s & 0x80) == 0) {
                sm.out = static_cast<uint8_t>(sm.out | 1u << i);
                sm.in = static_cast<uint8_t>(sm.in & ~(1u << i));
            }
        }
        sm_status |= hook_status & 0x0E;
        const uint64_t t2 = t + cycles_ns(2, clk);
        if (sm.verify) {
            send_read(t2);
        } else {
            sm.step = Step::Done;
            sm.next_t = t2;
        }
    }

    void step_compare(uint64_t t) {
        const uint32_t bpw = x16 ? 2 : 1;
        const uint32_t bits = (sw_data & ~uint32_t{cmp_mask}) & (x16 ? 0xFFFFu : 0xFFu);
        for (int i = 0; i < 4; ++i) {
            if ((sm.in & (1u << i)) == 0) continue;
            nand::Device& d = devs.dut(i);
            const uint8_t* p = d.absent() ? nullptr : d.data_out_burst(sm.len, t);
            uint32_t errs = 0;
            const uint32_t n = sm.len * bpw;
            if (p == nullptr) {
                for (uint32_t k = 0; k < n; ++k) {
                    errs += popcount32((0xFFu ^ sm.src[k]) & (bpw == 2 ? (k % 2 == 0 ? bits >> 8 : bits & 0xFF) : bits));
                }
            } else if (std::memcmp(p, sm.src, n) != 0) {
                for (uint32_t k = 0; k < n; ++k) {
                    const uint32_t diff = static_cast<uint32_t>(p[k] ^ sm.src[k]);
                    if (diff == 0) continue;
                    errs += popcount32(diff & (bpw == 2 ? (k % 2 == 0 ? bits >> 8 : bits & 0xFF) : bits));
                }
            }
            if (errs != 0) {
                sm_compq |= 1u << i;
                bit_err = (bit_err & ~(0xFu << (4 * i))) | (std::min<uint32_t>(errs, 15) << (4 * i));
            }
        }
        if (hook_compq) sm_compq |= 0x100;
        sm.step = Step::Done;
        sm.next_t = t + cycles_ns(sm.len, cycle_clocks());
    }

    void advance(uint64_t t) {
        while (sm.running && !sm.hang && sm.next_t <= t) {
            const uint64_t at = sm.next_t;
            switch (sm.step) {
                case Step::Poll: step_poll(at); break;
                case Step::Status: step_status(at); break;
                case Step::Compare: step_compare(at); break;
                case Step::Done:
                default:
                    sm.running = false;
                    sm.step = Step::Idle;
                    sm_status |= uint32_t{sm.out} << 4;
                    break;
            }
        }
    }

    void lose_bus(uint64_t t) {
        advance(t);
        if (!sm.running) return;
        log.note(t, -1, "state machine lost the bus", "state machine lost the bus; its remaining cycles are dropped");
        sm.running = false;
        sm.step = Step::Idle;
        sm_status |= uint32_t{sm.out} << 4;
    }

    // ---- streaming engine ----
    void put_stream(uint32_t at, const uint8_t* p, uint32_t n, uint64_t valid_t) {
        // In at most two runs: up to the buffer's end, then from its start.
        while (n != 0) {
            at %= kStreamBytes;
            const uint32_t run = std::min(n, kStreamBytes - at);
            std::memcpy(sbuf.data() + at, p, run);
            std::fill(stamp.begin() + at, stamp.begin() + at + run, valid_t);
            at += run;
            p += run;
            n -= run;
        }
    }

    void load_start(uint64_t t) {
        if (!has_vq) return;
        if (t < vq_busy_until) {
            log.count(t, -1, "load while busy", "stream load started while a load is busy");
            return;
        }
        vq_err = 0;
        const uint32_t n = ((vq_ctrl >> 24) & 0x3F) + 1;
        const bool wrap = (vq_ctrl & kVqWrap) != 0;
        uint8_t sector[512];
        uint32_t k = 0;
        for (; k < n; ++k) {
            if (!wrap && vq_ptr + 512 > kStreamBytes) {
                vq_err |= kVqErrOverrun;
                break;
            }
            if (src == nullptr) {
                std::memset(sector, 0xFF, sizeof sector);
            } else if (!src->read_sector(sector)) {
                vq_err |= kVqErrSource;
                break;
            }
            put_stream(vq_ptr % kStreamBytes, sector, 512, t + kLoadStartNs + (k + 1) * kSectorNs);
            vq_ptr = wrap ? (vq_ptr + 512) % kStreamBytes : vq_ptr + 512;
        }
        vq_busy_until = hook_load_hang ? kNever : t + kLoadStartNs + uint64_t{std::max<uint32_t>(k, 1)} * kSectorNs;
        vq_err |= hook_load_err;
    }

    // ---- map ----
    void map_all() {
        bus::BusMap& m = bus::the_map();
        m.map(bus::BusAddr(kSocketBase), kSocketPageBytes, sock);
        m.map(bus::BusAddr(kNandBase), kNandRegBytes, regs);
        if (has_pb0) m.map(nand_addr(kPageBuf0), kPageBufBytes, pb0);
        if (has_addr) m.map(nand_addr(kAddrRam), kAddrRamBytes, addr);
        if (has_pb1) m.map(nand_addr(kPageBuf1), kPageBufBytes, pb1);
        if (has_vq) {
            m.map(nand_addr(kVqPageRam), kVqRamBytes, vqram);
            m.map(nand_addr(kStreamBuf), kVqRamBytes, sregion);
        }
        mapped = true;
        bus_diag_base = m.diagnostic_count();
    }

    void unmap_all() {
        bus::BusMap& m = bus::the_map();
        m.unmap_region(sock);
        m.unmap_region(regs);
        m.unmap_region(pb0);
        m.unmap_region(addr);
        m.unmap_region(pb1);
        m.unmap_region(vqram);
        m.unmap_region(sregion);
        mapped = false;
    }

    RamRegion& ram(Ram r) {
        switch (r) {
            case Ram::PageBuf0: return pb0;
            case Ram::AddrRam: return addr;
            case Ram::PageBuf1: return pb1;
            default: return vqram;
        }
    }
};

// ---------------------------------------------------------------------------

FpgaController::FpgaController(uint16_t version, uint8_t revision, nand::NandArray& devices)
    : kind_(kind_of(version)), version_(version), revision_(revision), devs_(devices),
      impl_(new Impl(*this, devices, kind_, version, revision)) {}

FpgaController::~FpgaController() {
    if (impl_) impl_->unmap_all();
}

void FpgaController::map() { impl_->map_all(); }
void FpgaController::unmap() { impl_->unmap_all(); }

void FpgaController::set_drivers(bool on) {
    impl_->drivers = on;
    impl_->dirty = true;
}

void FpgaController::set_pin_level(int pin, int level) {
    if (pin < 0 || pin > 255) return;
    impl_->pin_lvl[static_cast<size_t>(pin)] = static_cast<int8_t>(level != 0 ? 1 : 0);
    if (pin == 12) {
        for (int i = 0; i < nand::kDuts; ++i) devs_.dut(i).set_wp_pin_low(level == 0);
    }
    impl_->dirty = true;
}

int FpgaController::pin_level(int pin) const {
    return pin < 0 || pin > 255 ? 0 : impl_->pin_lvl[static_cast<size_t>(pin)];
}

void FpgaController::set_pin_mode(int pin, int mode, int level) {
    if (pin < 0 || pin > 255) return;
    impl_->pin_mode[static_cast<size_t>(pin)] = static_cast<int8_t>(mode);
    (void)level;
    impl_->dirty = true;
}

void FpgaController::pins_init() {
    impl_->pin_mode.fill(0);
    impl_->dirty = true;
}

void FpgaController::set_supply(int which, uint16_t level, bool apply) {
    devs_.set_supply(which, level, apply, now());
    impl_->dirty = true;
}

void FpgaController::set_read_phase(int phase, int read_dut) {
    Impl& m = *impl_;
    if (phase == 2) {
        m.reg6 = static_cast<uint16_t>((m.reg6 & ~0x300u) | (static_cast<uint32_t>(read_dut & 3) << 8));
        m.reg5 = static_cast<uint16_t>(m.reg5 | 0x200);
    } else {
        m.reg5 = static_cast<uint16_t>(m.reg5 & ~0x200u);
    }
    m.dirty = true;
}

void FpgaController::set_socket_active(int dut, bool on) {
    Impl& m = *impl_;
    const uint16_t bit = static_cast<uint16_t>(1u << (12 + (dut & 3)));
    m.reg6 = on ? static_cast<uint16_t>(m.reg6 | bit) : static_cast<uint16_t>(m.reg6 & ~bit);
    m.dirty = true;
}

uint8_t FpgaController::active_mask() const { return static_cast<uint8_t>((impl_->reg6 >> 12) & 0xF); }

void FpgaController::set_stream_source(StreamSource* s) { impl_->src = s; }

void FpgaController::prefetch(const uint8_t* data, uint32_t bytes, int half) {
    Impl& m = *impl_;
    const uint64_t t = now();
    bytes = std::min<uint32_t>(bytes, 0x2000);
    const uint32_t at = static_cast<uint32_t>(half & 1) * 0x2000;
    const uint64_t done = t + kLoadStartNs + 16 * kSectorNs;
    for (uint32_t k = 0; k < bytes; k += 512) {
        const uint32_t n = std::min<uint32_t>(512, bytes - k);
        m.put_stream(at + k, data + k, n, t + kLoadStartNs + (k / 512 + 1) * kSectorNs);
    }
    m.vq_half = static_cast<uint32_t>(half & 1);
    m.vq_err = 0;
    m.vq_busy_until = std::max(m.vq_busy_until > t ? m.vq_busy_until : 0, done);
}

void FpgaController::stream_invalidate() { std::fill(impl_->stamp.begin(), impl_->stamp.end(), kNever); }

uint32_t FpgaController::stream_len1() const { return impl_->vq_len1; }
uint32_t FpgaController::stream_len2() const { return impl_->vq_len2; }
uint64_t FpgaController::stream_bytes_consumed() const { return impl_->consumed; }
uint64_t FpgaController::sm_starts() const { return impl_->starts; }

void FpgaController::add_hook(const FpgaHook& h) {
    Impl& m = *impl_;
    switch (h.kind) {
        case FpgaHook::Kind::RegStuck: {
            const RegName* r = nullptr;
            for (const RegName& n : kRegNames) {
                if (h.reg == n.name) r = &n;
            }
            if (r == nullptr) throw std::invalid_argument("unknown register \"" + h.reg + "\"");
            const uint32_t bit = 1u << (h.a & 31);
            m.stuck.push_back(Impl::Stuck{r->socket, r->off, bit, h.value != 0 ? bit : 0});
            break;
        }
        case FpgaHook::Kind::RamBad: {
            Impl::RamRegion& r = m.ram(h.ram);
            if (h.a >= r.mem.size() / 4) throw std::invalid_argument("RAM word beyond the RAM");
            r.bad.push_back(Impl::BadWord{h.a, h.mask, h.value});
            bus::the_map().invalidate();
            break;
        }
        case FpgaHook::Kind::SmHang:
            m.hook_hang = true;
            m.hook_hang_once = h.once;
            break;
        case FpgaHook::Kind::SmStatus: m.hook_status = h.a; break;
        case FpgaHook::Kind::CompqInvalid: m.hook_compq = true; break;
        case FpgaHook::Kind::LoadHang: m.hook_load_hang = true; break;
        case FpgaHook::Kind::LoadError: m.hook_load_err = h.a & (kVqErrOverrun | kVqErrSource | kVqErrEnd); break;
        case FpgaHook::Kind::BramAddrXor: m.hook_xor = h.a; break;
    }
}

void FpgaController::clear_hooks() {
    Impl& m = *impl_;
    m.stuck.clear();
    for (Ram r : {Ram::PageBuf0, Ram::AddrRam, Ram::PageBuf1, Ram::VqPageRam}) m.ram(r).bad.clear();
    bus::the_map().invalidate();
    m.hook_hang = m.hook_hang_once = m.hook_compq = m.hook_load_hang = false;
    m.hook_status = m.hook_load_err = m.hook_xor = 0;
}

uint32_t FpgaController::peek_reg(uint32_t nand_off) const { return impl_->window_read(false, nand_off, 4, true); }

uint8_t* FpgaController::ram_bytes(Ram r) { return impl_->ram(r).mem.data(); }
uint32_t FpgaController::ram_size(Ram r) const { return static_cast<uint32_t>(impl_->ram(r).mem.size()); }

bool FpgaController::sm_busy_now() {
    impl_->advance(now());
    return impl_->sm.running;
}

uint64_t FpgaController::counted_diagnostics() const {
    const uint64_t b = bus::the_map().diagnostic_count();
    const uint64_t bus_part = impl_->mapped && b >= impl_->bus_diag_base ? b - impl_->bus_diag_base : 0;
    return devs_.diag().counted() + bus_part;
}

// ---------------------------------------------------------------------------

FpgaHook parse_fpga_hook(const std::string& text) {
    auto bad = [&](const std::string& why) -> std::invalid_argument {
        return std::invalid_argument("bad fault \"" + text + "\": " + why);
    };
    std::vector<std::string> f;
    size_t at = 0;
    for (;;) {
        const size_t cpos = text.find(':', at);
        f.push_back(text.substr(at, cpos == std::string::npos ? std::string::npos : cpos - at));
        if (cpos == std::string::npos) break;
        at = cpos + 1;
    }
    if (f.size() < 2 || f[0] != "fpga") throw bad("expected fpga:HOOK[:ARG...]");
    auto num = [&](size_t i, const char* what) -> uint32_t {
        if (i >= f.size() || f[i].empty()) throw bad(std::string("missing ") + what);
        const std::string& s = f[i];
        const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
        const std::string d = hex ? s.substr(2) : s;
        if (d.empty() || d.size() > (hex ? 8u : 10u)) throw bad(std::string(what) + " \"" + s + "\" is not a number");
        for (char ch : d) {
            const bool ok = hex ? std::isxdigit(static_cast<unsigned char>(ch)) != 0 : (ch >= '0' && ch <= '9');
            if (!ok) throw bad(std::string(what) + " \"" + s + "\" is not a decimal or 0x-hex number");
        }
        const unsigned long long v = std::stoull(d, nullptr, hex ? 16 : 10);
        if (v > 0xFFFFFFFFull) throw bad(std::string(what) + " \"" + s + "\" is out of range");
        return static_cast<uint32_t>(v);
    };
    auto want = [&](size_t n, const char* form) {
        if (f.size() != n) throw bad(std::string("expected ") + form);
    };
    FpgaHook h;
    const std::string& k = f[1];
    if (k == "reg-stuck") {
        want(5, "fpga:reg-stuck:NAME:BIT:0|1");
        h.kind = FpgaHook::Kind::RegStuck;
        h.reg = f[2];
        bool known = false;
        for (const RegName& n : kRegNames) known = known || h.reg == n.name;
        if (!known) throw bad("unknown register \"" + h.reg + "\" (" + register_names() + ")");
        h.a = num(3, "BIT");
        if (h.a > 31) throw bad("BIT must be 0 to 31");
        h.value = num(4, "level");
        if (h.value > 1) throw bad("the stuck level must be 0 or 1");
    } else if (k == "ram-bad") {
        want(6, "fpga:ram-bad:REGION:WORD:MASK:VALUE");
        h.kind = FpgaHook::Kind::RamBad;
        if (f[2] == "pb0") {
            h.ram = Ram::PageBuf0;
        } else if (f[2] == "pb1") {
            h.ram = Ram::PageBuf1;
        } else if (f[2] == "addr") {
            h.ram = Ram::AddrRam;
        } else if (f[2] == "vqram") {
            h.ram = Ram::VqPageRam;
        } else {
            throw bad("REGION must be pb0, pb1, addr or vqram");
        }
        h.a = num(3, "WORD");
        const uint32_t words = h.ram == Ram::AddrRam ? kAddrRamBytes / 4 : h.ram == Ram::VqPageRam ? kVqRamBytes / 4 : kPageBufBytes / 4;
        if (h.a >= words) throw bad("WORD beyond the RAM");
        h.mask = num(4, "MASK");
        h.value = num(5, "VALUE");
    } else if (k == "sm-hang") {
        if (f.size() == 3 && f[2] == "once") {
            h.once = true;
        } else {
            want(2, "fpga:sm-hang[:once]");
        }
        h.kind = FpgaHook::Kind::SmHang;
    } else if (k == "sm-status") {
        want(3, "fpga:sm-status:BITS");
        h.kind = FpgaHook::Kind::SmStatus;
        h.a = num(2, "BITS");
        if ((h.a & ~0x0Eu) != 0) throw bad("BITS must lie in bits 1-3 (0x2, 0x4, 0x8)");
    } else if (k == "compq-invalid") {
        want(2, "fpga:compq-invalid");
        h.kind = FpgaHook::Kind::CompqInvalid;
    } else if (k == "load-hang") {
        want(2, "fpga:load-hang");
        h.kind = FpgaHook::Kind::LoadHang;
    } else if (k == "load-error") {
        want(3, "fpga:load-error:0x800|0x1000|0x2000");
        h.kind = FpgaHook::Kind::LoadError;
        h.a = num(2, "BITS");
        if (h.a != 0x800 && h.a != 0x1000 && h.a != 0x2000) throw bad("load-error takes 0x800, 0x1000 or 0x2000");
    } else if (k == "bramaddr-xor") {
        want(3, "fpga:bramaddr-xor:MASK");
        h.kind = FpgaHook::Kind::BramAddrXor;
        h.a = num(2, "MASK");
    } else {
        throw bad("unknown hook \"" + k +
                  "\" (reg-stuck, ram-bad, sm-hang, sm-status, compq-invalid, load-hang, load-error, bramaddr-xor)");
    }
    return h;
}

}  // namespace fpga
