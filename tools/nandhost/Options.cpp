/*
 * Converts the text of option values into numbers, block ranges, bad-block lists, settings and
 * operation names. The list parsers cut their text with split and pass numeric pieces to
 * parse_u32; apart from parse_u32, which only returns false, the public parsers also fill in an
 * error message. Parsing stops at the first bad piece, and a list output may then hold the pieces
 * accepted so far, so callers should use it only after success. Only form and numeric limits are
 * checked, not whether a block exists on a device.
 */
#include "tools/nandhost/Options.h"

#include <cctype>
#include <cstdlib>

namespace nandhost {

const char* const kDefaultOps = "initialize,powerup,idcheck,erase,blankcheck,program,verify,powerdown";
// The closing nullptr ends the loop in parse_ops, so new names must go before it.
const char* const kKnownOps[] = {"initialize", "powerup", "idcheck", "erase",   "blankcheck", "program",
                                 "verify",     "read",    "protect", "powerdown", nullptr};

// Writes out only on success. The whole text must be digits: signs, spaces and trailing characters
// are refused.
bool parse_u32(const std::string& text, uint32_t& out) {
    if (text.empty()) return false;
    uint64_t v = 0;
    size_t i = 0;
    int base = 10;
    // A bare "0x" is too short for the hex form, so it is read as decimal and fails at the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        i = 2;
    }
    if (i >= text.size()) return false;
    for (; i < text.size(); ++i) {
        // The character functions are undefined for negative values, which a plain char can hold.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int d;
        if (std::isdigit(c))
            d = c - '0';
        else if (base == 16 && std::isxdigit(c))
            d = std::tolower(c) - 'a' + 10;
        else
            return false;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        // Checking after each digit keeps v within 32 bits before the next multiplication, so the
        // 64-bit value cannot wrap however long the text is. 4294967295 passes and 4294967296
        // fails.
        if (v > 0xFFFFFFFFull) return false;
    }
    out = static_cast<uint32_t>(v);
    return true;
}

namespace {
// Digits of the number form, whatever their value: told apart from a word
// so a number too large is reported as such.
bool number_form(const std::string& text) {
    // Must recognize the same prefix as parse_u32, or the two would disagree on what counts as a
    // number.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty()) return false;
    for (char ch : digits) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (!(hex ? std::isxdigit(c) : std::isdigit(c))) return false;
    }
    return true;
}

// Keeps empty pieces: "1,,2" gives three parts and an empty text gives one empty part. The parsers
// then refuse stray commas instead of ignoring them.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t p = text.find(sep, start);
        parts.push_back(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return parts;
}
}  // namespace

bool parse_ranges(const std::string& text, std::vector<BlockRange>& out, std::string& error) {
    out.clear();
    for (const std::string& part : split(text, ',')) {
        const size_t dash = part.find('-');
        BlockRange r{};
        const std::string first = part.substr(0, dash);
        const std::string last = dash == std::string::npos ? first : part.substr(dash + 1);
        // Runs before the form checks to give oversized numbers their own message: "0-4294967296"
        // is reported as out of range, while "0-x" falls through to the FIRST-LAST error.
        for (const std::string& n : {first, last}) {
            uint32_t v = 0;
            if (number_form(n) && !parse_u32(n, v)) {
                error = "block range \"" + part + "\": block " + n + " is out of range";
                return false;
            }
        }
        if (dash == std::string::npos) {
            if (!parse_u32(part, r.first)) {
                error = "block range \"" + part + "\" is not a block number";
                return false;
            }
            r.last = r.first;
        } else if (!parse_u32(part.substr(0, dash), r.first) || !parse_u32(part.substr(dash + 1), r.last)) {
            error = "block range \"" + part + "\" is not of the form FIRST-LAST";
            return false;
        }
        // Equal ends are allowed, so "7-7" means the same as "7". Overlapping ranges are neither
        // merged nor refused.
        if (r.last < r.first) {
            error = "block range \"" + part + "\" ends before it starts";
            return false;
        }
        out.push_back(r);
    }
    return true;
}

bool parse_bad(const std::string& text, FactoryBad& out, std::string& error) {
    const size_t colon = text.find(':');
    // "1:5,9" gives DUT 1 with blocks 5 and 9. The number is stored before its limit is tested, so
    // a refused "7:1" leaves 7 in out.dut.
    if (colon == std::string::npos || !parse_u32(text.substr(0, colon), out.dut) || out.dut > 3) {
        error = "--bad \"" + text + "\" must be DUT:BLOCK[,BLOCK...] with DUT 0 to 3";
        return false;
    }
    out.blocks.clear();
    for (const std::string& b : split(text.substr(colon + 1), ',')) {
        uint32_t block = 0;
        if (!parse_u32(b, block)) {
            error = "--bad \"" + text + "\": \"" + b + "\" is not a block number";
            return false;
        }
        out.blocks.push_back(block);
    }
    return true;
}

bool parse_set(const std::string& text, std::pair<std::string, std::string>& out, std::string& error) {
    const size_t eq = text.find('=');
    // Only the name must be non-empty: "a=" is accepted with an empty value, "=b" is not.
    if (eq == std::string::npos || eq == 0) {
        error = "--set \"" + text + "\" must be NAME=VALUE";
        return false;
    }
    out = {text.substr(0, eq), text.substr(eq + 1)};
    return true;
}

// Keeps the given order and any repeats, and matches names case-sensitively. Empty text fails as
// an unknown operation with an empty name.
bool parse_ops(const std::string& text, std::vector<std::string>& out, std::string& error) {
    out.clear();
    for (const std::string& op : split(text, ',')) {
        bool known = false;
        for (const char* const* k = kKnownOps; *k; ++k) known = known || op == *k;
        if (!known) {
            error = "unknown operation \"" + op + "\" in --ops";
            return false;
        }
        out.push_back(op);
    }
    return true;
}

}  // namespace nandhost
