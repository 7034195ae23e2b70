// Runs the built nandhost (under the cross build's emulator where there is
// one) and collects its status and console.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace nandhostrun {

struct Outcome {
    int status = -1;
    std::string out;  // standard output and error together
};

inline std::string command_for(const std::string& args) {
    const std::string emulator = NANDPROG_EMULATOR;
    return (emulator.empty() ? "" : emulator + " ") + NANDHOST_PATH + std::string(" ") + args;
}

inline FILE* start_nandhost(const std::string& args) { return popen((command_for(args) + " 2>&1").c_str(), "r"); }

inline Outcome finish_nandhost(FILE* p) {
    Outcome o;
    if (!p) return o;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) o.out.append(buf.data(), n);
    const int rc = pclose(p);
    o.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return o;
}

inline Outcome run_nandhost(const std::string& args) { return finish_nandhost(start_nandhost(args)); }

}  // namespace nandhostrun
