// Whole files as text, for tests that look at what a run wrote.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace testfiles {

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace testfiles
