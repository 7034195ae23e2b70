// The settings parser: settings-file text, then --set options (the input
// split at 0x01 bytes), then every value read as a number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t p = input.find('\x01', start);
        parts.push_back(input.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    host::Settings s;
    try {
        s.load_text(parts[0], "fuzz.txt");
    } catch (const host::SettingsError&) {
        // A refused file leaves the store as it was.
        if (!s.entries().empty()) std::abort();
    }
    for (size_t i = 1; i < parts.size(); ++i) {
        const size_t before = s.entries().size();
        try {
            s.apply_set(parts[i]);
        } catch (const host::SettingsError&) {
            if (s.entries().size() != before) std::abort();
        }
    }
    for (const host::Settings::Entry& e : s.entries()) {
        if (e.name.empty() || s.peek(e.name) == nullptr) std::abort();
        uint32_t v = 0;
        const bool number = host::Settings::parse_number(e.value, &v);
        // A number has no blanks and no sign but a leading minus.
        if (number && (e.value.empty() || e.value.find_first_of(" \t+") != std::string::npos)) std::abort();
        (void)s.read(e.name);
    }
    if (!s.unread().empty()) std::abort();
    uint32_t v = 0;
    (void)host::Settings::parse_number(input, &v);
    return 0;
}
