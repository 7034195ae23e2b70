// The demo job: the main job on an embedded default, its outputs under a
// folder it names.
#include "tools/nandhost/Demo.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <sys/stat.h>

#include "tools/nandhost/Commands.h"

namespace nandhost {

namespace {

bool make_out_dir(std::string& dir, std::string& error) {
    if (dir.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/nandhost-demo-XXXXXX";
        if (!mkdtemp(templ.data())) {
            error = "cannot create a temporary folder: " + std::string(std::strerror(errno));
            return false;
        }
        dir = templ;
        return true;
    }
    if (mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
        error = dir + ": cannot create folder: " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace

int demo_command(const std::string& out_dir) {
    std::string dir = out_dir;
    std::string error;
    if (!make_out_dir(dir, error)) {
        std::cerr << "nandhost: " << error << "\n";
        return 2;
    }
    std::cout << "nandhost demo: outputs in " << dir << "\n";
    host::HostConfig cfg;
    cfg.ops.clear();  // start-up, handshake and destruction
    cfg.log_file = dir + "/eventlog.txt";
    host::JobReport r;
    const int status = run_job(cfg, dir + "/report.json", dir + "/debug.log", false, &r, false);
    std::cout << "  handshake: " << (r.handshake_ok ? "answered" : "no algorithm") << "\n";
    std::cout << "  destruction: " << (r.destruction_answered ? "answered" : "no answer") << "\n";
    std::cout << "  module buffer elements left: " << r.module_buffer_live << "\n";
    std::cout << "  report: " << dir << "/report.json, debug print: " << dir << "/debug.log\n";
    std::cout << "nandhost demo: " << (status == 0 ? "pass" : "FAIL") << "\n";
    return status;
}

}  // namespace nandhost
