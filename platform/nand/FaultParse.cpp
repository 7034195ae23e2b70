// The `--fault DUT:KIND[:ARG...][:once]` specs of the device faults.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/nand/NandDevice.h"

namespace nand {

namespace {

[[noreturn]] void bad(const std::string& spec, const std::string& why) {
    throw std::invalid_argument("bad fault \"" + spec + "\": " + why);
}

// Keeps empty fields and returns at least one: "0:absent" gives two fields, "0:" gives "0" and an
// empty one, and an empty text gives a single empty field. parse_fault can therefore read f[0]
// unchecked.
std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        const size_t c = s.find(':', at);
        out.push_back(s.substr(at, c == std::string::npos ? std::string::npos : c - at));
        if (c == std::string::npos) return out;
        at = c + 1;
    }
}

uint32_t number(const std::string& spec, const std::string& field, const char* what) {
    if (field.empty()) bad(spec, std::string("missing ") + what);
    // More than two characters are required, so a bare "0x" is treated as decimal and refused at
    // the x.
    const bool hex = field.size() > 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X');
    const std::string digits = hex ? field.substr(2) : field;
    // Each character is checked first because strtoull would skip leading blanks and accept a
    // sign, turning "-1" into a huge value.
    for (char ch : digits) {
        const bool ok = hex ? std::isxdigit(static_cast<unsigned char>(ch)) != 0 : (ch >= '0' && ch <= '9');
        if (!ok) bad(spec, std::string(what) + " \"" + field + "\" is not a decimal or 0x-hex number");
    }
    if (digits.empty()) bad(spec, std::string(what) + " \"" + field + "\" is not a number");
    // strtoull sets errno on overflow but does not clear it on success, so an older error would
    // look like a bad number. The base is explicit: "010" is ten, not octal eight.
    errno = 0;
    const unsigned long long v = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
    if (errno != 0 || v > 0xFFFFFFFFull) bad(spec, std::string(what) + " \"" + field + "\" is out of range");
    return static_cast<uint32_t>(v);
}

// The ID bytes the module reads after one READ ID: maker, device and at most
// ten extra IDs. A fault at a later index would never be read.
constexpr uint32_t kIdBytesRead = 12;

uint8_t busy_kind(const std::string& spec, const std::string& f) {
    if (f == "read") return kBusyRead;
    if (f == "program") return kBusyProgram;
    if (f == "erase") return kBusyErase;
    if (f == "reset") return kBusyReset;
    bad(spec, "busy kind \"" + f + "\" is not read, program, erase or reset");
}

}  // namespace

// Splits the text, takes the DUT and an optional trailing "once", then lets the kind decide how
// many arguments are allowed and what they mean. For example, "1:program-fail:5:once" gives DUT 1,
// block 5, no page, and once set.
ParsedFault parse_fault(const std::string& text, const Geometry& geo) {
    std::vector<std::string> f = split(text);
    if (f.size() < 2) bad(text, "expected DUT:KIND[:ARG...]");
    // Value-initialised, so fields that a kind does not use hold defined values.
    ParsedFault out{};
    // Tested before the DUT is parsed, or the user would only be told that "fpga" is not a number.
    if (f[0] == "fpga") bad(text, "controller hooks (fpga:...) are not device faults");
    const uint32_t dut = number(text, f[0], "DUT");
    if (dut >= static_cast<uint32_t>(kDuts)) bad(text, "DUT must be 0 to 3");
    out.dut = static_cast<int>(dut);
    FaultSpec& s = out.spec;
    // The size test keeps "0:once" from losing its kind; it is then reported as an unknown one.
    // The word is removed before nargs is computed, so it never counts as an argument.
    if (f.size() > 2 && f.back() == "once") {
        s.once = true;
        f.pop_back();
    }
    const std::string& kind = f[1];
    const size_t nargs = f.size() - 2;
    // Must run before arg, which indexes the fields without checking that they exist.
    auto want = [&](size_t lo, size_t hi, const char* form) {
        if (nargs < lo || nargs > hi) bad(text, std::string("expected ") + form);
    };
    auto arg = [&](size_t i, const char* what) { return number(text, f[2 + i], what); };
    // A number the device has no place for never fires: refused, naming it.
    auto below = [&](size_t i, const char* what, uint32_t limit, const char* unit) {
        // The limit itself is excluded: with 1024 blocks, 1023 is accepted and 1024 refused.
        const uint32_t v = arg(i, what);
        if (v >= limit)
            bad(text, std::string(what) + " " + f[2 + i] + " is beyond the " + unit + " (" + what + " 0 to " +
                          std::to_string(limit - 1) + ")");
        return v;
    };
    auto block = [&](size_t i) { return below(i, "BLOCK", geo.blocks, "device"); };
    auto page = [&](size_t i) { return below(i, "PAGE", geo.pages, "block"); };
    if (kind == "id-byte") {
        want(2, 3, "id-byte:INDEX:VALUE[:FROM_READ]");
        s.kind = FaultSpec::Kind::IdByte;
        s.a = below(0, "INDEX", kIdBytesRead, "ID bytes the module reads");
        s.b = arg(1, "VALUE");
        if (s.b > 0xFF) bad(text, "VALUE must fit a byte");
        // Left out, it defaults to 1, the lowest count accepted.
        s.c = nargs == 3 ? arg(2, "FROM_READ") : 1;
        if (s.c == 0) bad(text, "FROM_READ counts from 1");
    } else if (kind == "program-fail") {
        want(1, 2, "program-fail:BLOCK[:PAGE]");
        s.kind = FaultSpec::Kind::ProgramFail;
        s.a = block(0);
        // Page 0 is a valid page, so -1 records that none was given.
        s.page = nargs == 2 ? static_cast<int32_t>(page(1)) : -1;
    } else if (kind == "erase-fail") {
        want(1, 1, "erase-fail:BLOCK");
        s.kind = FaultSpec::Kind::EraseFail;
        s.a = block(0);
    } else if (kind == "busy-forever") {
        want(0, 1, "busy-forever[:read|program|erase|reset]");
        s.kind = FaultSpec::Kind::BusyForever;
        // Without an operation name the mask is kBusyAll; a name narrows it to that one operation,
        // and several cannot be combined.
        s.busy_mask = nargs == 1 ? busy_kind(text, f[2]) : kBusyAll;
    } else if (kind == "ready-after") {
        want(1, 2, "ready-after:POLLS[:read|program|erase|reset]");
        s.kind = FaultSpec::Kind::ReadyAfter;
        // There is no upper limit, and zero is accepted.
        s.a = arg(0, "POLLS");
        s.busy_mask = nargs == 2 ? busy_kind(text, f[3]) : kBusyAll;
    } else if (kind == "stuck-bit" || kind == "flip") {
        want(4, 4, kind == "flip" ? "flip:BLOCK:PAGE:BYTE:BIT" : "stuck-bit:BLOCK:PAGE:BYTE:BIT");
        s.kind = kind == "flip" ? FaultSpec::Kind::Flip : FaultSpec::Kind::StuckBit;
        s.a = block(0);
        s.b = page(1);
        // Counted in bytes over the whole page, spare included, also on a 16-bit bus. With
        // 2112-byte pages the last valid BYTE is 2111.
        s.c = below(2, "BYTE", geo.page_bytes, "page");
        s.d = arg(3, "BIT");
        if (s.d > 7) bad(text, "BIT must be 0 to 7");
    } else if (kind == "write-protect") {
        want(0, 0, "write-protect");
        s.kind = FaultSpec::Kind::WriteProtect;
    } else if (kind == "wear-out") {
        want(2, 2, "wear-out:BLOCK:ERASES");
        s.kind = FaultSpec::Kind::WearOut;
        s.a = block(0);
        s.b = arg(1, "ERASES");
        if (s.b == 0) bad(text, "ERASES counts from 1");
    } else if (kind == "grow-bad") {
        want(1, 2, "grow-bad:BLOCK[:AFTER_ERASES]");
        s.kind = FaultSpec::Kind::GrowBad;
        s.a = block(0);
        // Without the argument the count is 1, the smallest value the next check allows.
        s.b = nargs == 2 ? arg(1, "AFTER_ERASES") : 1;
        if (s.b == 0) bad(text, "AFTER_ERASES counts from 1");
    } else if (kind == "absent") {
        want(0, 0, "absent");
        s.kind = FaultSpec::Kind::Absent;
    } else {
        // A new kind needs its own branch above and its name in this list, which is what users see
        // after a typing error.
        bad(text, "unknown kind \"" + kind +
                      "\" (id-byte, program-fail, erase-fail, busy-forever, ready-after, stuck-bit, flip, "
                      "write-protect, wear-out, grow-bad, absent)");
    }
    return out;
}

}  // namespace nand
