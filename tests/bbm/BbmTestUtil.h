// Small helpers shared by the framework tests.
#pragma once

#include <string>
#include <vector>

#include "platform/ose/shell.h"

namespace bbmtest {

// The debug-print lines a body printed.
template <typename F>
std::vector<std::string> DebugLinesOf(F&& body) {
    ose::debug_flush();
    const size_t before = ose::debug_lines().size();
    body();
    ose::debug_flush();
    const auto all = ose::debug_lines();
    std::vector<std::string> out;
    for (size_t i = before; i < all.size(); ++i) out.push_back(all[i].text);
    return out;
}

// Everything a body printed, as one text.
template <typename F>
std::string DebugTextOf(F&& body) {
    const std::string before = ose::debug_raw();
    body();
    const std::string after = ose::debug_raw();
    return after.substr(before.size());
}

inline bool Contains(const std::vector<std::string>& v, const std::string& s) {
    for (const auto& e : v) {
        if (e == s) return true;
    }
    return false;
}

}  // namespace bbmtest
