// nandhost's outputs: special files and links are written where they lead and
// kept, leftover temporaries never lead a write outside the folder, an output
// that cannot be written fails the run naming it, and a new device folder is
// held by its job from the start.
#include <gtest/gtest.h>

#include "tests/tools/NandhostRun.h"

#include "tests/support/FileText.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using nandhostrun::Outcome;
using nandhostrun::run_nandhost;
using nandhostrun::start_nandhost;
using nandhostrun::finish_nandhost;

using testfiles::read_file;
using testfiles::write_file;

mode_t type_of(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & S_IFMT;
}

// Reads what a FIFO holds once its writer is gone.
std::string drain(int fd) {
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
    return s;
}

const char* const kJob = "run --sockets 1 --set \"Bad block handling type=1\" --ops initialize,powerup,powerdown";

class Outputs : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/nandhost-out-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // Files outside the job's outputs, which no run may change.
        for (const char* f : {"outside1", "outside2", "outside3"}) write_file(dir + "/" + f, std::string(f) + "\n");
        // The real /dev/full, reached through a link so no run can replace it.
        ASSERT_EQ(::symlink("/dev/full", (dir + "/full").c_str()), 0);
    }
    void TearDown() override {
        const std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    void expect_outside_unchanged() {
        for (const char* f : {"outside1", "outside2", "outside3"}) {
            // Compared, not printed: a wrong write may have left a device's worth of bytes.
            EXPECT_TRUE(read_file(dir + "/" + f) == std::string(f) + "\n") << f << " was overwritten";
            EXPECT_EQ(type_of(dir + "/" + f), S_IFREG) << f;
        }
    }
    std::string dir;
};

TEST_F(Outputs, FifoAndLinksAreWrittenWhereTheyLeadAndKept) {
    ASSERT_EQ(::mkfifo((dir + "/report.fifo").c_str(), 0666), 0);
    ASSERT_EQ(::mkfifo((dir + "/debug.fifo").c_str(), 0666), 0);
    write_file(dir + "/log.txt", "old\n");
    ASSERT_EQ(::symlink("log.txt", (dir + "/log.link").c_str()), 0);
    ASSERT_EQ(::symlink("debug.fifo", (dir + "/debug.link").c_str()), 0);
    // Readers first: the outputs are small enough for the pipe buffers.
    const int report_rd = ::open((dir + "/report.fifo").c_str(), O_RDONLY | O_NONBLOCK);
    const int debug_rd = ::open((dir + "/debug.fifo").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(report_rd, 0);
    ASSERT_GE(debug_rd, 0);
    const Outcome o = run_nandhost(std::string(kJob) + " --report " + dir + "/report.fifo --log " + dir +
                                   "/log.link --debug-log " + dir + "/debug.link");
    const std::string report = drain(report_rd), debug = drain(debug_rd);
    ::close(report_rd);
    ::close(debug_rd);
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(type_of(dir + "/report.fifo"), S_IFIFO);
    EXPECT_EQ(type_of(dir + "/debug.fifo"), S_IFIFO);
    EXPECT_EQ(type_of(dir + "/log.link"), S_IFLNK);
    EXPECT_EQ(type_of(dir + "/debug.link"), S_IFLNK);
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(nlohmann::json::parse(report)["exit_status"], 0);
    EXPECT_FALSE(debug.empty());
    const std::string log = read_file(dir + "/log.txt");
    EXPECT_NE(log, "old\n");
    EXPECT_FALSE(log.empty());
}

TEST_F(Outputs, LeftoverTemporariesNeverLeadOutsideTheFolder) {
    // An existing empty folder: new devices, written at the end of the job.
    const std::string dev = dir + "/dev";
    ASSERT_EQ(::mkdir(dev.c_str(), 0777), 0);
    ASSERT_EQ(::symlink((dir + "/outside1").c_str(), (dev + "/devices.json.tmp").c_str()), 0);
    ASSERT_EQ(::link((dir + "/outside2").c_str(), (dev + "/dut0.nand.tmp").c_str()), 0);
    ASSERT_EQ(::symlink((dir + "/outside3").c_str(), (dir + "/r.json.tmp").c_str()), 0);
    const Outcome o = run_nandhost(std::string(kJob) + " --devices " + dev + " --report " + dir + "/r.json");
    EXPECT_EQ(o.status, 0) << o.out;
    expect_outside_unchanged();
    for (const char* f : {"/dev/devices.json", "/dev/dut0.nand", "/r.json"}) EXPECT_EQ(type_of(dir + f), S_IFREG) << f;
    EXPECT_EQ(type_of(dev + "/devices.json.tmp"), 0);
    EXPECT_EQ(type_of(dev + "/dut0.nand.tmp"), 0);
    // The folder written loads again.
    const Outcome again = run_nandhost(std::string(kJob) + " --devices " + dev);
    EXPECT_EQ(again.status, 0) << again.out;
}

TEST_F(Outputs, StandardOutputSentToAFileKeepsTheConsoleAndTheReport) {
    // /dev/stdout as a link in the test's folder: no run can replace the real one.
    ASSERT_EQ(::symlink("/proc/self/fd/1", (dir + "/stdout").c_str()), 0);
    const Outcome o = run_nandhost(std::string(kJob) + " --report " + dir + "/stdout > " + dir + "/console.txt");
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(type_of(dir + "/stdout"), S_IFLNK);
    const std::string console = read_file(dir + "/console.txt");
    EXPECT_NE(console.find("\"exit_status\": 0"), std::string::npos) << console;
    EXPECT_NE(console.find("socket 4 (DUT 0): pass"), std::string::npos) << console;
}

struct FailedOutput {
    const char* name;
    const char* args;     // {dir} is the test's folder
    const char* message;  // "nandhost: cannot write ..." naming the output
};

const FailedOutput kFailedOutputs[] = {
    {"LogOnAFullDevice", "{job} --log {dir}/full", "nandhost: cannot write {dir}/full: "},
    {"ReportOnAFullDevice", "{job} --report {dir}/full", "nandhost: cannot write {dir}/full: "},
    {"DebugLogOnAFullDevice", "{job} --debug-log {dir}/full", "nandhost: cannot write {dir}/full: "},
    {"ReadOutOnAFullDevice",
     "run --sockets 1 --set \"Bad block handling type=1\" --ops initialize,powerup,read,powerdown --blocks 0-0 "
     "--read-out {dir}/full",
     "nandhost: cannot write {dir}/full: "},
    {"FolderInTheWayOfTheReport", "{job} --report {dir}/blocked.json", "nandhost: cannot write {dir}/blocked.json: "},
    {"DemoOutIsAFile", "demo --out {dir}/outside1", "nandhost: cannot write {dir}/outside1: not a folder"},
    {"DemoReportBlocked", "demo --out {dir}/demo", "nandhost: cannot write {dir}/demo/report.json: "},
};

std::string expand(std::string s, const std::string& dir) {
    for (const auto& kv : {std::make_pair(std::string("{job}"), std::string(kJob)), std::make_pair(std::string("{dir}"), dir)})
        for (size_t p = s.find(kv.first); p != std::string::npos; p = s.find(kv.first, p + kv.second.size()))
            s.replace(p, kv.first.size(), kv.second);
    return s;
}

TEST_F(Outputs, OutputThatCannotBeWrittenFailsTheRunNamingIt) {
    // Folders, with a file in them, where the temporaries would go.
    for (const char* f : {"/blocked.json.tmp", "/demo", "/demo/report.json.tmp"})
        ASSERT_EQ(::mkdir((dir + f).c_str(), 0777), 0) << f;
    write_file(dir + "/blocked.json.tmp/x", "x");
    write_file(dir + "/demo/report.json.tmp/x", "x");
    for (const FailedOutput& c : kFailedOutputs) {
        SCOPED_TRACE(c.name);
        const Outcome o = run_nandhost(expand(c.args, dir));
        EXPECT_EQ(o.status, 1) << o.out;
        EXPECT_NE(o.out.find(expand(c.message, dir)), std::string::npos) << o.out;
        EXPECT_EQ(o.out.find("demo: pass"), std::string::npos) << o.out;
        EXPECT_EQ(o.out.find("note: "), std::string::npos) << "an error, not a note: " << o.out;
        expect_outside_unchanged();
    }
    EXPECT_EQ(type_of(dir + "/full"), S_IFLNK);
}

TEST_F(Outputs, SecondRunOnANewFolderIsRefusedNotOverwriting) {
    const std::string dev = dir + "/new";
    // Started together on a folder neither finds, each with its own factory bad block.
    const std::string job = std::string(kJob) + " --devices " + dev + " --bad 0:";
    FILE* first = start_nandhost(job + "5");
    FILE* second = start_nandhost(job + "9");
    const Outcome a = finish_nandhost(first), b = finish_nandhost(second);
    ASSERT_EQ(std::min(a.status, b.status), 0) << a.out << b.out;
    ASSERT_EQ(std::max(a.status, b.status), 2) << a.out << b.out;
    const Outcome& refused = a.status == 2 ? a : b;
    // Refused while the first holds the folder, or after it, finding its devices.
    EXPECT_TRUE(refused.out.find("is in use by another job") != std::string::npos ||
                refused.out.find("--bad describes new devices") != std::string::npos)
        << refused.out;
    std::ifstream in(dev + "/devices.json");
    const nlohmann::json desc = nlohmann::json::parse(in);
    EXPECT_EQ(desc["duts"][0]["factory_bad"], (std::vector<uint32_t>{a.status == 0 ? 5u : 9u}));

    // A refused run leaves no new folder behind.
    const Outcome r = run_nandhost(std::string(kJob) + " --devices " + dir + "/other --fault 1:write-protect");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_EQ(type_of(dir + "/other"), 0);
}

}  // namespace
