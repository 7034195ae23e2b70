/*
 * Parses fault texts such as fpga:sm-hang:once and arms the faults they describe.
 * parse_fpga_hook() only validates the text and fills a record. FaultHooks::add() turns a record
 * into stuck bits, bad RAM words or flags, and clear() takes them all back. Parser and add() look
 * register names up in one shared table, so both accept the same set.
 */
#include "platform/fpga/FaultHooks.h"

#include <cctype>
#include <stdexcept>
#include <string>

#include "platform/fpga/Registers.h"

namespace fpga {

namespace {

// socket picks the page that off counts from. Both parts are needed to identify a register: offset
// 0x10 is "version" on the socket page and "dut-data0" in the NAND block.
struct RegName {
    const char* name;
    bool socket;
    uint32_t off;
};
// The names are part of the fault syntax and are matched exactly, so renaming one breaks existing
// fault texts. A name must not contain a colon, because the parser splits there.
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

}  // namespace

std::string register_names() {
    std::string s;
    for (const RegName& r : kRegNames) {
        if (!s.empty()) s += ", ";
        s += r.name;
    }
    return s;
}

// Stuck bits and bad words add up over several calls, while the other kinds overwrite their single
// setting. The checks that throw run before anything is stored.
void FaultHooks::add(const FpgaHook& h, Registers& regs) {
    switch (h.kind) {
        case FpgaHook::Kind::RegStuck: {
            const RegName* r = nullptr;
            for (const RegName& n : kRegNames) {
                if (h.reg == n.name) r = &n;
            }
            if (r == nullptr) throw std::invalid_argument("unknown register \"" + h.reg + "\"");
            // The mask keeps the shift defined for a record that did not come from the parser. Bit
            // 9 at level 1 stores mask 0x200 and value 0x200; at level 0 the value is 0.
            const uint32_t bit = 1u << (h.a & 31);
            // apply_stuck() goes through the list in order, so when two entries name the same bit
            // the later one wins.
            stuck.push_back(Stuck{r->socket, r->off, bit, h.value != 0 ? bit : 0});
            break;
        }
        case FpgaHook::Kind::RamBad: {
            Registers::RamRegion& r = regs.ram(h.ram);
            // h.a counts 32-bit words, not bytes. The limit comes from the RAM itself, which also
            // covers records built without the parser.
            if (h.a >= r.mem.size() / 4) throw std::invalid_argument("RAM word beyond the RAM");
            r.bad.push_back(Registers::RamRegion::BadWord{h.a, h.mask, h.value});
            // Handles keep what they resolved earlier; this makes them resolve again now that the
            // RAM has a bad word.
            bus::the_map().invalidate();
            break;
        }
        case FpgaHook::Kind::SmHang:
            hook_hang = true;
            // The latest hook decides: a plain sm-hang added after a "once" one makes the hang
            // lasting.
            hook_hang_once = h.once;
            break;
        case FpgaHook::Kind::SmStatus: hook_status = h.a; break;
        case FpgaHook::Kind::CompqInvalid: hook_compq = true; break;
        case FpgaHook::Kind::LoadHang: hook_load_hang = true; break;
        // Bits other than the three error bits are dropped: 0x1400 is stored as 0x1000.
        case FpgaHook::Kind::LoadError: hook_load_err = h.a & (kVqErrOverrun | kVqErrSource | kVqErrEnd); break;
        case FpgaHook::Kind::BramAddrXor: hook_xor = h.a; break;
    }
}

void FaultHooks::clear(Registers& regs) {
    stuck.clear();
    // Bad words live in the RAM regions rather than in this class, so each RAM is visited. A RAM
    // added to the enum must be added here as well, or its faults survive a clear.
    for (Ram r : {Ram::PageBuf0, Ram::AddrRam, Ram::PageBuf1, Ram::VqPageRam}) regs.ram(r).bad.clear();
    bus::the_map().invalidate();
    hook_hang = hook_hang_once = hook_compq = hook_load_hang = false;
    hook_status = hook_load_err = hook_xor = 0;
}

// Throws std::invalid_argument quoting the whole text on any error. Nothing is armed here, so a
// rejected text leaves the controller as it was.
FpgaHook parse_fpga_hook(const std::string& text) {
    // Only builds the exception; each use has to throw it.
    auto bad = [&](const std::string& why) -> std::invalid_argument {
        return std::invalid_argument("bad fault \"" + text + "\": " + why);
    };
    std::vector<std::string> f;
    size_t at = 0;
    // Empty fields are kept, so "fpga:sm-hang:" yields three fields and is refused rather than
    // read as "fpga:sm-hang".
    for (;;) {
        const size_t cpos = text.find(':', at);
        f.push_back(text.substr(at, cpos == std::string::npos ? std::string::npos : cpos - at));
        if (cpos == std::string::npos) break;
        at = cpos + 1;
    }
    if (f.size() < 2 || f[0] != "fpga") throw bad("expected fpga:HOOK[:ARG...]");
    // Reads field i as decimal or 0x-hex. A leading zero does not mean octal: "010" is ten.
    auto num = [&](size_t i, const char* what) -> uint32_t {
        if (i >= f.size() || f[i].empty()) throw bad(std::string("missing ") + what);
        const std::string& s = f[i];
        const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
        const std::string d = hex ? s.substr(2) : s;
        // The length limit keeps std::stoull from overflowing: ten decimal digits reach at most
        // 9999999999, which fits 64 bits. The check after the conversion then refuses values above
        // 32 bits, such as 4294967296.
        if (d.empty() || d.size() > (hex ? 8u : 10u)) throw bad(std::string(what) + " \"" + s + "\" is not a number");
        // std::stoull would accept leading blanks or a sign and stop at trailing text, so each
        // character is checked first.
        for (char ch : d) {
            const bool ok = hex ? std::isxdigit(static_cast<unsigned char>(ch)) != 0 : (ch >= '0' && ch <= '9');
            if (!ok) throw bad(std::string(what) + " \"" + s + "\" is not a decimal or 0x-hex number");
        }
        const unsigned long long v = std::stoull(d, nullptr, hex ? 16 : 10);
        if (v > 0xFFFFFFFFull) throw bad(std::string(what) + " \"" + s + "\" is out of range");
        return static_cast<uint32_t>(v);
    };
    // Demands an exact count, so surplus arguments are errors too.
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
        // add() would refuse the name as well, but here the message can list the valid ones.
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
        // The address RAM has 0x40 / 4 = 16 words, the streaming RAM 4608 and each page buffer
        // 2048, so the last valid WORD is 15, 4607 or 2047.
        const uint32_t words = h.ram == Ram::AddrRam ? kAddrRamBytes / 4 : h.ram == Ram::VqPageRam ? kVqRamBytes / 4 : kPageBufBytes / 4;
        if (h.a >= words) throw bad("WORD beyond the RAM");
        h.mask = num(4, "MASK");
        h.value = num(5, "VALUE");
    } else if (k == "sm-hang") {
        if (f.size() == 3 && f[2] == "once") {
            h.once = true;
        } else {
            // Reached with two fields, which pass, or with a third field other than "once", which
            // makes this throw.
            want(2, "fpga:sm-hang[:once]");
        }
        h.kind = FpgaHook::Kind::SmHang;
    } else if (k == "sm-status") {
        want(3, "fpga:sm-status:BITS");
        h.kind = FpgaHook::Kind::SmStatus;
        h.a = num(2, "BITS");
        // Combinations are allowed: 0x6 passes, while 0x1 and 0x10 are refused.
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
        // Exactly one error per text: 0x1800 is refused here although add() could store both bits.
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
