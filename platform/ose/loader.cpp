// The load-module start-up: reads the module's configuration section, fills
// in the section's own address and starts the module's process.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/include/ByteOrder.h"
#include "core/include/LoadModule.h"
#include "platform/ose/internal.h"
#include "platform/ose/shell.h"

namespace {

constexpr uint32_t kTextAreaMax = 4096;
constexpr uint32_t kOffArea = 4;
constexpr uint32_t kOffLength = 8;
constexpr uint32_t kOffAddress = 20;
constexpr uint32_t kOffText = 68;

// Decimal or 0x-hex, 32 bits, nothing else.
bool parse_number(const std::string& s, uint32_t& out) {
    uint64_t v = 0;
    size_t i = 0;
    uint32_t base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        i = 2;
    }
    if (i >= s.size()) return false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        uint32_t d;
        if (c >= '0' && c <= '9') {
            d = static_cast<uint32_t>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            d = static_cast<uint32_t>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            d = static_cast<uint32_t>(c - 'A' + 10);
        } else {
            return false;
        }
        v = v * base + d;
        if (v > 0xFFFFFFFFu) return false;
    }
    out = static_cast<uint32_t>(v);
    return true;
}

bool parse_list(const std::string& s, std::vector<uint32_t>& out) {
    out.clear();
    size_t start = 0;
    for (;;) {
        const size_t comma = s.find(',', start);
        uint32_t v;
        if (!parse_number(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start), v)) {
            return false;
        }
        out.push_back(v);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

bool refuse(const std::string& why) {
    ose::detail::add_diagnostic("load module: " + why + "; no process started");
    return false;
}

bool read_config(const uint8_t* sec, ose::LoadConfig& cfg) {
    if (load_be32(sec) != kLmconMagic) return refuse("configuration magic missing");
    const uint32_t area = load_be32(sec + kOffArea);
    const uint32_t len = load_be32(sec + kOffLength);
    if (area > kTextAreaMax) return refuse("configuration text area larger than 4096 bytes");
    if (len > area) return refuse("configuration text longer than its area");
    const std::string text(reinterpret_cast<const char*>(sec + kOffText), len);
    if (text.find('\0') != std::string::npos) return refuse("zero byte inside the configuration text");
    if (!text.empty() && text.back() != '\n') return refuse("configuration line without line feed");

    std::map<std::string, std::string> values;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t lf = text.find('\n', pos);
        const std::string line = text.substr(pos, lf - pos);
        pos = lf + 1;
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) return refuse("configuration line \"" + line + "\" is not NAME=VALUE");
        if (!values.emplace(line.substr(0, eq), line.substr(eq + 1)).second) {
            return refuse("configuration name " + line.substr(0, eq) + " given twice");
        }
    }

    auto number = [&](const char* name, uint32_t& out, bool required) {
        auto it = values.find(name);
        if (it == values.end()) return !required || refuse(std::string(name) + " missing");
        return parse_number(it->second, out) || refuse(std::string(name) + " is not a number");
    };
    auto list = [&](const char* name, std::vector<uint32_t>& out, bool required) {
        auto it = values.find(name);
        if (it == values.end()) return !required || refuse(std::string(name) + " missing");
        return parse_list(it->second, out) || refuse(std::string(name) + " is not a list of numbers");
    };

    auto name = values.find("OSE_LM_MAIN_NAME");
    if (name == values.end() || name->second.empty()) return refuse("OSE_LM_MAIN_NAME missing");
    cfg.main_name = name->second;
    if (auto it = values.find("OSE_LM_IDENTITY"); it != values.end()) cfg.identity = it->second;
    if (auto it = values.find("OSE_LM_SUPERVISOR_MODE"); it != values.end()) cfg.supervisor_mode = it->second;
    if (!number("OSE_LM_MAIN_PRIORITY", cfg.main_priority, true)) return false;
    if (!number("OSE_LM_MAIN_STACK_SIZE", cfg.main_stack, true)) return false;
    if (!number("OSE_LM_POOL_SIZE", cfg.pool_size, false)) return false;
    if (!list("OSE_LM_SIGNAL_SIZES", cfg.signal_sizes, true)) return false;
    if (!list("OSE_LM_STACK_SIZES", cfg.stack_sizes, false)) return false;
    for (uint32_t v : cfg.signal_sizes) {
        if (v < 4) return refuse("OSE_LM_SIGNAL_SIZES holds a size below 4");
    }
    return true;
}

}  // namespace

namespace ose {

PROCESS load_module_start() {
    uint8_t* sec = lm_configuration.bytes;
    LoadConfig cfg;
    if (!read_config(sec, cfg)) return 0;
    if (!detail::claim_module_start()) {
        detail::add_diagnostic("load module: already started in this module life");
        return 0;
    }
    // The relocation at load: the section's own address, low 32 bits.
    store_be32(sec + kOffAddress, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&lm_configuration)));
    cfg.loaded = true;
    detail::record_config(cfg);
    return create_process(cfg.main_name, cfg.main_priority, cfg.main_stack, [] { lm_alg_main(); });
}

}  // namespace ose
