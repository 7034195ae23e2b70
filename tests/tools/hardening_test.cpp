// nandhost against bad input and sudden death: every refusal is one message
// with exit status 2 and leaves every file as it was; a job killed with
// SIGKILL leaves the previous device contents; a second job on a device
// folder sees what the first one left.
#include <gtest/gtest.h>

#include "tests/tools/NandhostRun.h"

#include "tests/support/FileText.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// Drives the built nandhost through a shell against one temporary folder and judges it by exit
// status, printed text and the files it leaves. DeviceFolder programs two device files once per
// process and the tests build on that dev folder, so a test that changes device contents must keep
// the first image readable or work on a copy. The refusal checks share one pattern: prepare the
// faulty input, take a snapshot, run, then compare status, message and a second snapshot. The kill
// check hashes the device files instead, before and after a job is killed midway.
constexpr uint32_t kPage = 2112;
// A page is 2048 main bytes plus 64 spare bytes, so a block is 64 * 2112 = 135168 bytes and the
// device below is 1024 * 135168 = 138412032 bytes. The byte counts written out in the expected
// messages follow from these numbers.
constexpr uint32_t kBlock = 64 * kPage;
constexpr uint64_t kDevice = uint64_t{1024} * kBlock;
constexpr uint32_t kImageBlocks = 8;

using nandhostrun::Outcome;
using nandhostrun::run_nandhost;
using nandhostrun::command_for;

using testfiles::read_file;
using testfiles::write_file;

// What a file looks like from outside: a rewrite in place changes the time,
// a rename the inode.
struct FileStamp {
    // Inode and time are compared as well as size, so a file replaced by one with identical bytes
    // still counts as touched.
    uint64_t size, ino, mtime_ns;
    bool operator==(const FileStamp& o) const { return size == o.size && ino == o.ino && mtime_ns == o.mtime_ns; }
};

// Walks the folder recursively and keys each entry by its path relative to dir. A folder that
// cannot be opened gives an empty map.
std::map<std::string, FileStamp> snapshot(const std::string& dir) {
    std::map<std::string, FileStamp> out;
    DIR* d = opendir(dir.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = dir + "/" + name;
        struct stat st;
        // lstat records a symbolic link as itself, so the link and its target are separate entries
        // when both lie under dir.
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            // The recursion returns names relative to the subfolder, so they get its name in
            // front: dut0.nand inside dev becomes dev/dut0.nand.
            for (const auto& kv : snapshot(path)) out[name + "/" + kv.first] = kv.second;
            // A folder is stamped by inode alone. Its own time moves when an entry is created and
            // removed again, which is not a lasting change; an entry left behind shows up under
            // its own key.
            out[name + "/"] = FileStamp{0, static_cast<uint64_t>(st.st_ino), 0};
            continue;
        }
        // Seconds and nanoseconds are joined into one number, so two writes within the same second
        // can still be told apart.
        out[name] = FileStamp{static_cast<uint64_t>(st.st_size), static_cast<uint64_t>(st.st_ino),
                              static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000u +
                                  static_cast<uint64_t>(st.st_mtim.tv_nsec)};
    }
    closedir(d);
    return out;
}

// Turns the difference of two snapshots into text. An empty result means they are equal, so
// callers compare with "" and a failure names the files concerned.
std::string describe(const std::map<std::string, FileStamp>& a, const std::map<std::string, FileStamp>& b) {
    std::string s;
    // This pass covers changed and removed entries. The count test comes before at(), which would
    // throw for a missing key.
    for (const auto& kv : a)
        if (!b.count(kv.first) || !(b.at(kv.first) == kv.second)) s += " changed or gone: " + kv.first;
    // Entries present in b alone are found here; the first loop cannot see them.
    for (const auto& kv : b)
        if (!a.count(kv.first)) s += " new: " + kv.first;
    return s;
}

// FNV-1a over a whole file.
uint64_t file_hash(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    // Reads in pieces of 1 MiB, so a device file of 132 MiB is never held in memory as a whole.
    std::vector<uint8_t> buf(1 << 20);
    // An unreadable file gave 0 above, while an empty file returns this start value, so the two
    // results differ.
    uint64_t h = 1469598103934665603ull;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0)
        for (size_t i = 0; i < n; ++i) h = (h ^ buf[i]) * 1099511628211ull;
    std::fclose(f);
    return h;
}

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would be found at each position and
// the loop would not end.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
    for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
    return s;
}

// Main bytes a pattern per block and page; spare erased, so no page carries
// a bad-block mark.
std::string image_bytes(uint32_t blocks) {
    // The main byte is (7 * block + 3 * page + offset) modulo 256; block 1, page 2 starts with 7 +
    // 6 + 0 = 13. The same position differs by 7 from one block to the next, so a block stored in
    // the wrong place does not match.
    std::string img;
    img.reserve(size_t{blocks} * kBlock);
    for (uint32_t b = 0; b < blocks; ++b)
        for (uint32_t p = 0; p < 64; ++p)
            for (uint32_t i = 0; i < kPage; ++i)
                img.push_back(static_cast<char>(i < 2048 ? (b * 7 + p * 3 + i) & 0xFF : 0xFF));
    return img;
}

// The inner quotes are for the shell that runs the command, as the setting's name contains spaces.
const char* const kScheme = "--set \"Bad block handling type=1\"";

// One refused command line. The texts are plain literals in which {dir} and {scheme} stand for the
// suite's folder and kScheme; expand() fills in args, while setup is written without that step.
struct BadInput {
    const char* name;
    const char* setup;  // file to write before the run: "NAME=TEXT" (in the suite's folder), or ""
    // Passed through the shell, so a quoted \"\" reaches nandhost as an empty argument.
    const char* args;
    // Looked for as a part of the output, which leaves room for paths that differ from run to run.
    const char* message;
};

// One defect in a device folder, either in the description, through json_from and json_to, or in
// the file of DUT 0, through dut0. The rest of the folder is made valid, so the refusal can be
// traced to that defect.
struct BrokenFolder {
    const char* name;
    // Applied to a copy of the good devices.json; "" keeps it.
    const char* json_from;
    // Takes the place of the first occurrence of json_from, which for the per-device keys belongs
    // to DUT 0.
    const char* json_to;
    const char* dut0;  // "short", "long", "folder", "missing", "ok" (sparse, right size), "link" (to one outside)
    // Part of the expected message; the sizes in it are kDevice - 2112 for "short" and kDevice + 1
    // for "long".
    const char* message;
    bool json_link = false;  // devices.json a link to the description outside the folder
};

// Chooses the moment at which check_kill() sends SIGKILL.
struct KillPoint {
    const char* name;
    bool while_writing;  // at the device files' temporary copies, else during the operations
};

// One folder for the whole suite: two sockets with different factory bad
// blocks, programmed once (device folders are large; few are written).
class DeviceFolder : public ::testing::Test {
protected:
    // Runs once before the suite's first test. The outcome of the programming job is only stored
    // here; SetUp() checks it, so each test reports a failed first job itself.
    static void SetUpTestSuite() {
        // mkdtemp replaces the six X in place, so this has to be a writable array and not a
        // pointer to a literal.
        char templ[] = "/tmp/nandhost-hard-XXXXXX";
        const char* d = mkdtemp(templ);
        ASSERT_NE(d, nullptr);
        dir_ = d;
        image_ = image_bytes(kImageBlocks);
        write_file(dir_ + "/image.bin", image_);
        // Outputs of an earlier run, which a refused run must leave alone.
        write_file(dir_ + "/old.json", "{}\n");
        write_file(dir_ + "/old.log", "earlier\n");
        // Mask 0x3 populates DUT 0 and DUT 1. Their bad blocks differ, so the same image must land
        // in different physical blocks on the two, and a mix-up of the sockets shows.
        first_ = run_nandhost("run --sockets 0x3 --devices " + dir_ + "/dev --bad 0:5,17 --bad 1:2 " + kScheme +
                              " --image " + dir_ + "/image.bin --blocks 0-7 --erase-blocks 0-9 --report " + dir_ +
                              "/first.json");
    }
    // Also removes the copies and broken folders that the tests leave inside the suite's folder.
    static void TearDownTestSuite() {
        const std::string cmd = "rm -rf '" + dir_ + "'";
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir_.c_str());
    }
    // A fatal failure here keeps the test body from running, so the bodies can rely on the
    // programmed folder being there.
    void SetUp() override { ASSERT_EQ(first_.status, 0) << "the first job failed:\n" << first_.out; }

    // The placeholders are filled in at run time because the folder's name is known only after
    // mkdtemp.
    std::string expand(const std::string& args) const {
        std::string a = replace_all(args, "{dir}", dir_);
        return replace_all(a, "{scheme}", kScheme);
    }

    void check_bad_input(const BadInput& c);
    void check_image_too_large();
    void check_folder_in_use();
    void check_broken_folder(const BrokenFolder& c);
    void check_kill(const KillPoint& point);

    static std::string dir_;
    static std::string image_;
    static Outcome first_;
};

std::string DeviceFolder::dir_;
std::string DeviceFolder::image_;
Outcome DeviceFolder::first_;

// Checks the files on disk directly, so the layout is proven without nandhost reading its own work
// back.
TEST_F(DeviceFolder, FirstJobLeftEachSocketItsOwnFactoryBadBlocks) {
    const std::string dut0 = read_file(dir_ + "/dev/dut0.nand");
    const std::string dut1 = read_file(dir_ + "/dev/dut1.nand");
    ASSERT_EQ(dut0.size(), kDevice);
    ASSERT_EQ(dut1.size(), kDevice);
    std::ifstream in(dir_ + "/dev/devices.json");
    const nlohmann::json desc = nlohmann::json::parse(in);
    EXPECT_EQ(desc["duts"][0]["factory_bad"], (std::vector<uint32_t>{5, 17}));
    EXPECT_EQ(desc["duts"][1]["factory_bad"], (std::vector<uint32_t>{2}));
    EXPECT_FALSE(desc["duts"][2]["populated"]);
    // Skip handling: logical block 5 of DUT 0 lies in block 6, logical 2 of DUT 1 in block 3.
    auto block = [](const std::string& s, uint32_t b) { return s.substr(size_t{b} * kBlock, kBlock); };
    // Blocks before the bad one keep their number and the rest move up by one: logical 7 lies in
    // block 8 on both sockets. The second bad block of DUT 0, 17, is beyond the image and shifts
    // nothing here.
    for (uint32_t b = 0; b < kImageBlocks; ++b) {
        EXPECT_EQ(block(dut0, b < 5 ? b : b + 1), block(image_, b)) << "DUT 0 logical block " << b;
        EXPECT_EQ(block(dut1, b < 2 ? b : b + 1), block(image_, b)) << "DUT 1 logical block " << b;
    }
    // Offset 2048 is the first spare byte of the block's first page. The image holds 0xFF there,
    // so 0x00 must come from the factory mark and also shows that erase and program left the block
    // alone.
    EXPECT_EQ(static_cast<uint8_t>(dut0[size_t{5} * kBlock + 2048]), 0x00) << "factory mark of block 5";
    EXPECT_EQ(static_cast<uint8_t>(dut1[size_t{2} * kBlock + 2048]), 0x00) << "factory mark of block 2";
    // The search starts at block 18 because block 17 is bad too and carries a mark of its own.
    EXPECT_EQ(dut0.find_first_not_of('\xFF', size_t{18} * kBlock), std::string::npos) << "nothing beyond block 17";
}

// Programs the same image into the same blocks, so the tests that run later on this folder find
// equal contents.
TEST_F(DeviceFolder, ReprogrammingJobFindsTheMarksAndReadsBackEachSocket) {
    // The same devices again, without --bad and without --sockets: the folder
    // says which sockets hold devices and where their bad blocks are.
    const Outcome again = run_nandhost(expand("run --devices {dir}/dev {scheme} --image {dir}/image.bin --blocks 0-7 "
                                              "--erase-blocks 0-9 --log {dir}/again.log"));
    ASSERT_EQ(again.status, 0) << again.out;
    const std::string log = read_file(dir_ + "/again.log");
    // The log counts sockets the other way round from the DUTs: DUT 0 is Skt4, DUT 1 is Skt3 and
    // the empty DUT 2 is Skt2.
    EXPECT_NE(log.find("Skt4 bad blocks= < 2> 5, 17,"), std::string::npos) << log;
    EXPECT_NE(log.find("Skt3 bad blocks= < 1> 2,"), std::string::npos) << log;
    EXPECT_NE(log.find("Skt2 bad blocks= <disabled>"), std::string::npos) << log;

    // No image is given to this run, so the bytes it writes out must come from the device files.
    const Outcome read = run_nandhost(expand("run --devices {dir}/dev {scheme} --ops initialize,powerup,read,powerdown "
                                             "--blocks 0-7 --read-out {dir}/readout.bin --report {dir}/read.json"));
    ASSERT_EQ(read.status, 0) << read.out;
    const std::string back = read_file(dir_ + "/readout.bin");
    // The read-out file spans the whole device even though 8 blocks were selected; a block's place
    // in it is its logical number, so the image appears without a gap for bad block 5.
    ASSERT_EQ(back.size(), kDevice);
    EXPECT_TRUE(back.compare(0, image_.size(), image_) == 0) << "read-back of DUT 0 differs from the image";
    EXPECT_EQ(back.find_first_not_of('\xFF', image_.size()), std::string::npos) << "unread blocks stay 0xFF";
}

// Every window size reads the selected blocks only, though the devices hold
// the image in the blocks after them.
TEST_F(DeviceFolder, ReadHonoursTheSelectionWhateverTheWindowSize) {
    // The sizes cover 0, a window smaller than the two selected blocks, one larger than them, and
    // one larger than the whole device of 1024 blocks.
    for (const char* w : {"0", "1", "16", "5000"}) {
        SCOPED_TRACE(std::string("--window-blocks ") + w);
        const std::string out = dir_ + "/window-" + w + ".bin";
        const Outcome o = run_nandhost(expand(std::string("run --devices {dir}/dev {scheme} --ops "
                                                          "initialize,powerup,read,powerdown --blocks 0-1 "
                                                          "--window-blocks ") +
                                              w + " --read-out " + out));
        ASSERT_EQ(o.status, 0) << o.out;
        const std::string back = read_file(out);
        ASSERT_EQ(back.size(), kDevice);
        EXPECT_TRUE(back.compare(0, 2 * kBlock, image_, 0, 2 * kBlock) == 0) << "blocks 0-1 differ from the image";
        // Blocks 2 to 7 hold image data on the device, so a window that reads too far would leave
        // bytes other than 0xFF here.
        EXPECT_EQ(back.find_first_not_of('\xFF', 2 * kBlock), std::string::npos) << "an unselected block was read";
        ::unlink(out.c_str());
    }
}

// The whole-device erase also erases the blocks past the skip scheme's
// logical ones (its reserve, 1004-1023), selected or not; other unselected
// blocks keep their data.
TEST_F(DeviceFolder, EraseClearsTheSchemeReserveButNoOtherUnselectedBlock) {
    // Works on a copy because the erase would destroy the image the other tests read. The sparse
    // copy keeps long runs of zero bytes from taking disk space.
    const std::string copy = dir_ + "/erase-copy";
    ASSERT_EQ(std::system(("cp -r --sparse=always '" + dir_ + "/dev' '" + copy + "'").c_str()), 0);
    // Main bytes only: a spare byte other than 0xFF would read as a factory mark.
    std::string pattern;
    // Adds up to exactly one block: 64 pages of 2048 bytes 0x5A and 64 bytes 0xFF.
    for (uint32_t p = 0; p < 64; ++p) pattern += std::string(2048, '\x5A') + std::string(kPage - 2048, '\xFF');
    {
        // Opening for both reading and writing keeps the existing contents; output alone would
        // truncate the file. The inner scope closes the stream before nandhost loads the folder.
        std::fstream f(copy + "/dut0.nand", std::ios::in | std::ios::out | std::ios::binary);
        // Both sides of the boundary are marked: the reserve is 20 blocks, so 1024 - 20 = 1004 is
        // its first block, 1003 the last logical one and 1023 the last of the device. Block 500
        // stands for the ordinary unselected blocks.
        for (uint32_t b : {500u, 1003u, 1004u, 1023u}) {
            f.seekp(static_cast<std::streamoff>(uint64_t{b} * kBlock));
            f.write(pattern.data(), static_cast<std::streamsize>(pattern.size()));
        }
        ASSERT_TRUE(f.good());
    }
    const Outcome o = run_nandhost("run --devices " + copy + " " + kScheme +
                                   " --ops initialize,powerup,erase,powerdown --erase-blocks 0-9");
    ASSERT_EQ(o.status, 0) << o.out;
    const std::string dut0 = read_file(copy + "/dut0.nand");
    ASSERT_EQ(dut0.size(), kDevice);
    auto block = [&](uint32_t b) { return dut0.substr(size_t{b} * kBlock, kBlock); };
    const std::string erased(kBlock, '\xFF');
    // Comparing inside EXPECT_TRUE prints this note on a failure and not the 135168 bytes of each
    // side.
    EXPECT_TRUE(block(500) == pattern) << "block 500 is neither selected nor reserve";
    EXPECT_TRUE(block(1003) == pattern) << "block 1003 is a logical block of the scheme";
    EXPECT_TRUE(block(1004) == erased) << "block 1004 is reserve";
    EXPECT_TRUE(block(1023) == erased) << "block 1023 is reserve";
    EXPECT_EQ(std::system(("rm -rf '" + copy + "'").c_str()), 0);
}

// ---- bad input: one message, exit status 2, no file touched ----

const BadInput kBadInputs[] = {
    BadInput{"SettingWithoutEquals", "s1.txt=Bad block handling type=1\\nVerify After Programming\\n",
                 "run --devices {dir}/dev --settings {dir}/s1.txt", "s1.txt:2: setting line has no \"=\""},
        BadInput{"DuplicateInFile", "s2.txt=Bad block handling type=1\\nBad block handling type=1\\n",
                 "run --devices {dir}/dev --settings {dir}/s2.txt", "given twice (first at " },
        BadInput{"DuplicateSet", "", "run --devices {dir}/dev {scheme} --set \"Bad block handling type=2\"",
                 "--set:2: setting \"Bad block handling type\" given twice"},
        BadInput{"SchemeNotANumber", "",
                 "run --devices {dir}/dev --set \"Bad block handling type=1x\" --report {dir}/old.json "
                 "--log {dir}/old.log",
                 "setting \"Bad block handling type\" has value \"1x\", which is not a number"},
        BadInput{"HandshakeSettingNotANumber", "",
                 "run --devices {dir}/dev {scheme} --set \"Debug Messages in Eventlog=yes\" --report {dir}/old.json "
                 "--debug-log {dir}/old.log",
                 "setting \"Debug Messages in Eventlog\" has value \"yes\", which is not a number"},
        BadInput{"ImageNotWholePages", "short.bin=0123456789",
                 "run --devices {dir}/dev {scheme} --image {dir}/short.bin",
                 "image size 10 is not a whole number of 2112-byte pages"},
        BadInput{"MissingImage", "", "run --devices {dir}/dev {scheme} --image {dir}/none.bin", "cannot read image file"},
        BadInput{"BadWithExistingFolder", "", "run --devices {dir}/dev {scheme} --bad 0:9",
                 "--bad describes new devices, but device folder"},
        BadInput{"SocketsDisagreeWithFolder", "", "run --devices {dir}/dev {scheme} --sockets 0xF",
                 "holds devices for the DUT mask 0x3, but --sockets is 0xF"},
        BadInput{"FaultOnEmptySocket", "", "run --devices {dir}/dev {scheme} --fault 3:write-protect",
                 "names DUT 3, which is not populated"},
        BadInput{"RevisionWithoutVersion", "", "run --devices {dir}/dev {scheme} --fpga-revision 2",
                 "--fpga-revision needs --fpga-version"},
        BadInput{"ReadOutWithoutRead", "", "run --devices {dir}/dev {scheme} --read-out {dir}/ro.bin",
                 "--read-out needs a \"read\" operation"},
        BadInput{"ReportOverADeviceFile", "", "run --devices {dir}/dev {scheme} --report {dir}/dev/dut0.nand",
                 "would overwrite the --devices file"},
        BadInput{"ReadOutOverTheImage", "",
                 "run --devices {dir}/dev {scheme} --image {dir}/image.bin --ops initialize,powerup,read "
                 "--read-out {dir}/image.bin",
                 "would overwrite the --image file"},
        BadInput{"ReportInAMissingFolder", "", "run --devices {dir}/dev {scheme} --report {dir}/no/r.json",
                 "does not exist"},
        BadInput{"BlocksBeyondTheDevice", "", "run --devices {dir}/dev {scheme} --blocks 1000-1030",
                 "--blocks: block 1024 is beyond the device"},
        BadInput{"OperationOrder", "", "run --devices {dir}/dev {scheme} --ops initialize,erase",
                 "operation \"erase\" needs an earlier \"powerup\""},
        BadInput{"EmptyImage", "", "run --devices {dir}/dev {scheme} --image \"\" --blocks 0-1 --erase-blocks 0-1",
                 "--image needs a value"},
        BadInput{"FolderAsSettings", "", "run --devices {dir}/dev {scheme} --settings {dir}/dev",
                 "dev: cannot read settings file: not a regular file"},
        BadInput{"FaultBeyondTheDevice", "",
                 "run --devices {dir}/dev {scheme} --blocks 0-1 --erase-blocks 0-1 --fault 0:erase-fail:1024",
                 "BLOCK 1024 is beyond the device"},
};

// Each case runs in this one test: every test process writes the suite's
// device folder once.
TEST_F(DeviceFolder, BadInputGivesOneMessageExitTwoAndChangesNoFile) {
    // A failed ASSERT inside a check returns from that check alone, so the remaining cases still
    // run; SCOPED_TRACE adds the case's name to each failure.
    for (const BadInput& c : kBadInputs) {
        SCOPED_TRACE(c.name);
        check_bad_input(c);
    }
    check_image_too_large();
    check_folder_in_use();
}

// Plays the other job by locking the folder itself, then expects nandhost to refuse at once and
// not to wait.
void DeviceFolder::check_folder_in_use() {
    SCOPED_TRACE("FolderInUse");
    // Another job holds the folder: this one must neither load nor write it.
    const int fd = ::open((dir_ + "/dev").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // The lock stays with this open descriptor until it is closed after the run. LOCK_NB makes the
    // test fail here, and not hang, if something else holds the folder.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const auto before = snapshot(dir_);
    const Outcome o = run_nandhost(expand("run --devices {dir}/dev {scheme} --blocks 0-1 --erase-blocks 0-1"));
    ::close(fd);
    EXPECT_EQ(o.status, 2) << o.out;
    EXPECT_NE(o.out.find("dev is in use by another job"), std::string::npos) << o.out;
    EXPECT_EQ(describe(before, snapshot(dir_)), "");
}

// Common check for one row of kBadInputs. Setup files stay in the suite's folder afterwards, so
// each row uses its own file name.
void DeviceFolder::check_bad_input(const BadInput& c) {
    const std::string setup = c.setup;
    if (!setup.empty()) {
        // Splits at the first '=' only, because the text has more of them: "s1.txt=Bad block
        // handling type=1..." gives the name s1.txt and leaves the rest whole.
        const size_t eq = setup.find('=');
        // The table holds a backslash followed by n, two characters, which become a real line end
        // here.
        write_file(dir_ + "/" + setup.substr(0, eq), replace_all(setup.substr(eq + 1), "\\n", "\n"));
    }
    // Taken after the setup file is written, which would otherwise be reported as new.
    const auto before = snapshot(dir_);
    const Outcome o = run_nandhost(expand(c.args));
    EXPECT_EQ(o.status, 2) << o.out;
    EXPECT_NE(o.out.find(c.message), std::string::npos) << o.out;
    // One message, nothing else printed.
    EXPECT_EQ(o.out.rfind("nandhost: ", 0), 0u) << o.out;
    // The first line end must be the last character. With empty output both sides would be npos
    // and agree, but the checks above have then already failed.
    EXPECT_EQ(o.out.find('\n'), o.out.size() - 1) << o.out;
    EXPECT_EQ(describe(before, snapshot(dir_)), "");
}

// The file has 65537 whole pages, one more than the device's 65536, so it satisfies the rule on
// whole pages and must be refused for its size.
void DeviceFolder::check_image_too_large() {
    // A sparse file one page beyond the device: refused by its size.
    const std::string big = dir_ + "/big.bin";
    {
        const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        // Extending by ftruncate sets the size without writing data, so the 132 MiB cost hardly
        // any disk space.
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kDevice + kPage)), 0);
        ::close(fd);
    }
    const auto before = snapshot(dir_);
    const Outcome o = run_nandhost(expand("run --devices {dir}/dev {scheme} --image " + big));
    EXPECT_EQ(o.status, 2) << o.out;
    EXPECT_NE(o.out.find("image size 138414144 exceeds the device size 138412032"), std::string::npos) << o.out;
    EXPECT_EQ(describe(before, snapshot(dir_)), "");
    ::unlink(big.c_str());
}

// ---- broken device folders: each built small (or sparse) beside the good one ----

const BrokenFolder kBrokenFolders[] = {
    BrokenFolder{"Truncated", "", "", "short", "dut0.nand has 138409920 bytes, but"},
        BrokenFolder{"Oversized", "", "", "long", "dut0.nand has 138412033 bytes, but"},
        BrokenFolder{"NotAFile", "", "", "folder", "dut0.nand is not a regular file"},
        BrokenFolder{"Missing", "", "", "missing", "lists DUT 0 as populated, but"},
        BrokenFolder{"Malformed", "\"duts\"", "\"duts\" [", "ok", "devices.json: not valid JSON"},
        BrokenFolder{"OtherGeometry", "\"pages\": 64", "\"pages\": 32", "ok",
                     "devices.json: geometry.pages is 32, but this device has 64 pages per block"},
        BrokenFolder{"MoreBlocks", "\"blocks\": 1024", "\"blocks\": 2048", "ok",
                     "devices.json: geometry.blocks is 2048, but this device has 1024 blocks"},
        BrokenFolder{"SixteenBitBus", "\"x16\": false", "\"x16\": true", "ok",
                     "devices.json: geometry.x16 is true, but this device has an 8-bit bus"},
        BrokenFolder{"EmptySocketWithAFile", "\"populated\": true", "\"populated\": false", "ok",
                     "lists DUT 0 as not populated, but"},
        BrokenFolder{"BadBlockBeyond", "\"factory_bad\": [\n        5,", "\"factory_bad\": [\n        5000,", "ok",
                     "duts[0].factory_bad[0] is 5000, not from 0 to 1023"},
        BrokenFolder{"NegativeIdByte", "\"id\": [\n        173", "\"id\": [\n        -1", "ok",
                     "duts[0].id[0] must be a whole number from 0 to 255"},
        BrokenFolder{"TextForANumber", "\"nop\": 4", "\"nop\": \"four\"", "ok",
                     "duts[0].nop must be a whole number"},
        BrokenFolder{"WrongFormat", "\"format\": 1", "\"format\": 2", "ok", "format is 2, not from 1 to 1"},
        BrokenFolder{"LinkedDeviceFile", "", "", "link", "dut0.nand is a symbolic link, not a regular file"},
        BrokenFolder{"LinkedDescription", "", "", "ok", "devices.json is a symbolic link, not a regular file", true},
};

// Each row gets a folder of its own, named after the row, so the defects cannot mix and the good
// dev folder is only read.
TEST_F(DeviceFolder, BrokenFoldersAreRefusedWithExitTwoAndLeftAsTheyWere) {
    for (const BrokenFolder& c : kBrokenFolders) {
        SCOPED_TRACE(c.name);
        check_broken_folder(c);
    }
}

// Builds the folder from the good description and sparse device files, applies the one defect,
// then runs an ordinary job on it.
void DeviceFolder::check_broken_folder(const BrokenFolder& c) {
    const std::string bad = dir_ + "/broken-" + c.name;
    ASSERT_EQ(::mkdir(bad.c_str(), 0777), 0) << std::strerror(errno);
    std::string desc = read_file(dir_ + "/dev/devices.json");
    ASSERT_FALSE(desc.empty());
    if (*c.json_from) {
        const size_t at = desc.find(c.json_from);
        // The search text includes the line breaks and indentation nandhost writes. If that layout
        // changes, the row stops here, as it would otherwise run with an undamaged description.
        ASSERT_NE(at, std::string::npos) << c.json_from;
        desc.replace(at, std::strlen(c.json_from), c.json_to);
    }
    if (c.json_link) {
        // The link's target is a complete description beside the folder, so the link itself is the
        // one thing left to refuse.
        write_file(bad + ".json", desc);
        ASSERT_EQ(::symlink((bad + ".json").c_str(), (bad + "/devices.json").c_str()), 0) << std::strerror(errno);
    } else {
        write_file(bad + "/devices.json", desc);
    }
    // Makes a file of the given size whose bytes all read as zero, and returns false if it cannot
    // be opened or sized.
    auto sparse = [](const std::string& path, uint64_t size) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return false;
        const bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
        ::close(fd);
        return ok;
    };
    const std::string dut0 = c.dut0;
    bool made = true;
    // One page short, 138412032 - 2112 = 138409920 bytes, is still a whole number of pages, so
    // only a comparison with the device size finds it. The "missing" case matches none of these
    // lines and leaves made true.
    if (dut0 == "short") made = sparse(bad + "/dut0.nand", kDevice - kPage);
    if (dut0 == "long") made = sparse(bad + "/dut0.nand", kDevice + 1);
    if (dut0 == "ok") made = sparse(bad + "/dut0.nand", kDevice);
    if (dut0 == "folder") made = ::mkdir((bad + "/dut0.nand").c_str(), 0777) == 0;
    if (dut0 == "link")
        made = sparse(bad + ".nand", kDevice) && ::symlink((bad + ".nand").c_str(), (bad + "/dut0.nand").c_str()) == 0;
    ASSERT_TRUE(made);
    // DUT 1 gets a file of the right size in each row, which leaves DUT 0 or the description as
    // the cause of the refusal.
    ASSERT_TRUE(sparse(bad + "/dut1.nand", kDevice));

    // Covers the suite's whole folder and not just the broken one, because the targets of the
    // links lie beside it and must stay untouched too.
    const auto before = snapshot(dir_);
    const Outcome o = run_nandhost("run --devices " + bad + " " + kScheme + " --blocks 0-3 --erase-blocks 0-3");
    EXPECT_EQ(o.status, 2) << o.out;
    EXPECT_NE(o.out.find(c.message), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find('\n'), o.out.size() - 1) << "one message: " << o.out;
    EXPECT_EQ(describe(before, snapshot(dir_)), "");
}

// ---- a job killed outright ----

TEST_F(DeviceFolder, KilledJobLeavesThePreviousContents) {
    // The second round starts from the files the first one left; check_kill() hashes them anew
    // each time.
    for (const KillPoint& p : {KillPoint{"DuringTheOperations", false}, KillPoint{"WhileWritingTheFiles", true}}) {
        SCOPED_TRACE(p.name);
        check_kill(p);
    }
}

// Starts a long job in a child process, polls until the chosen moment, kills it and checks that
// the folder holds the old contents and still loads.
void DeviceFolder::check_kill(const KillPoint& point) {
    const std::string dev = dir_ + "/dev";
    const uint64_t h0 = file_hash(dev + "/dut0.nand"), h1 = file_hash(dev + "/dut1.nand");
    const std::string desc = read_file(dev + "/devices.json");
    // A job that erases and programs more than the first one did.
    const std::string cmd = command_for(expand("run --devices {dir}/dev {scheme} --image {dir}/image.bin "
                                               "--blocks 0-199 --erase-blocks 0-199"));
    // Forked by hand, since popen does not hand out the process id that the kill needs.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // In the child the exec in the shell command replaces the shell, so the id from fork is that
    // of the job, or of the emulator running it, and the signal does not stop at a shell in
    // between.
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execl("/bin/sh", "sh", "-c", ("exec " + cmd).c_str(), static_cast<char*>(nullptr));
        // Reached only if the shell could not be started; _exit leaves without running the test
        // program's exit handlers in the copy.
        _exit(127);
    }
    bool killed = false;
    int status = 0;
    const timespec tick{0, 1000000};  // 1 ms
    // Counts polls of at least 1 ms each, so the job gets at least 600 seconds before the test
    // gives up on it.
    for (int waited_ms = 0; waited_ms < 600000; ++waited_ms) {
        // With WNOHANG the call returns 0 while the job runs. Getting the child's id means it
        // ended by itself, which leaves killed false and fails the test below.
        if (::waitpid(child, &status, WNOHANG) == child) break;
        struct stat st;
        // A temporary copy with bytes in it means that saving has begun and the rename over
        // dut0.nand was still to come when stat looked.
        const bool writing = ::stat((dev + "/dut0.nand.tmp").c_str(), &st) == 0 && st.st_size > 0;
        // Without while_writing the job is killed after 300 polls, about 300 ms. Waiting for the
        // child after the signal makes sure it is gone before the files are compared.
        if ((point.while_writing && writing) || (!point.while_writing && waited_ms >= 300)) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            killed = true;
            break;
        }
        nanosleep(&tick, nullptr);
    }
    if (!killed) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(killed) << "the job ended before it could be killed (status " << status << ")";
    // Both files and the description must be the old ones together; new contents in one of them
    // would leave a mixed folder.
    EXPECT_EQ(file_hash(dev + "/dut0.nand"), h0);
    EXPECT_EQ(file_hash(dev + "/dut1.nand"), h1);
    EXPECT_EQ(read_file(dev + "/devices.json"), desc);
    // The folder still loads: a job that only powers the devices up passes.
    const Outcome o = run_nandhost(expand("run --devices {dir}/dev {scheme} --ops initialize,powerup,powerdown"));
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_EQ(file_hash(dev + "/dut0.nand"), h0) << "a job without erase or program leaves the array";
}

}  // namespace
