// How outputs are written: a regular file replaced whole, a FIFO or device
// written in place and kept, a link followed to its target and kept, and a
// leftover temporary never followed to a file outside the folder.
#include <gtest/gtest.h>

#include "tests/support/FileText.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/nand/DeviceFiles.h"
#include "platform/nand/OutputFile.h"

namespace {

using testfiles::read_file;
using testfiles::write_file;

struct stat lstat_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path << ": " << std::strerror(errno);
    return st;
}

// Each test gets its own folder, holding the outside file from the start. error keeps the message
// of the latest write.
class OutputFile : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/outfileXXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // Stands for a file outside the job's folder that nothing may change.
        outside = dir + "/outside";
        write_file(outside, "not yours\n");
    }
    void TearDown() override {
        // Removes the whole tree, because the tests leave links, pipes and subfolders behind that
        // a plain rmdir would refuse.
        const std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    bool write(const std::string& path, const std::string& text) {
        // Cleared first, so a message from an earlier write in the same test cannot satisfy a
        // later check.
        error.clear();
        return nand::write_output(path, text.data(), text.size(), error);
    }
    std::string dir, outside, error;
};

TEST_F(OutputFile, RegularFileIsReplacedWhole) {
    const std::string out = dir + "/r.json";
    write_file(out, "old");
    // The old file still exists while the new one is being written, so the two cannot share an
    // inode number. A different number afterwards proves the replacement.
    const ino_t before = lstat_of(out).st_ino;
    ASSERT_TRUE(write(out, "new\n")) << error;
    EXPECT_EQ(read_file(out), "new\n");
    EXPECT_NE(lstat_of(out).st_ino, before) << "replaced by a rename, not rewritten in place";
    EXPECT_NE(::access((out + ".tmp").c_str(), F_OK), 0);
}

TEST_F(OutputFile, FifoIsWrittenInPlaceAndStaysAFifo) {
    const std::string fifo = dir + "/f";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    const std::string link = dir + "/to-fifo";
    ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
    // The pipe is written once by its own name and once through the link. Both must deliver the
    // bytes and leave pipe and link as they were.
    for (const std::string& path : {fifo, link}) {
        SCOPED_TRACE(path);
        // A reader first, so the write neither blocks nor fails.
        const int rd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(rd, 0);
        ASSERT_TRUE(write(path, "through the pipe\n")) << error;
        char buf[64] = {};
        const ssize_t n = ::read(rd, buf, sizeof buf);
        ::close(rd);
        // read returns -1 on an error, which would become a huge length if it were cast directly.
        EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "through the pipe\n");
        EXPECT_TRUE(S_ISFIFO(lstat_of(fifo).st_mode));
        EXPECT_TRUE(S_ISLNK(lstat_of(link).st_mode));
        // Output to a pipe does not go through a temporary, so none may appear beside the path
        // used.
        EXPECT_NE(::access((path + ".tmp").c_str(), F_OK), 0);
    }
}

TEST_F(OutputFile, LinkWritesItsTargetAndStaysALink) {
    const std::string target = dir + "/target.log", link = dir + "/link.log";
    write_file(target, "old");
    // The link text is relative and so resolves from the link's own folder, not from the working
    // directory of the test.
    ASSERT_EQ(::symlink("target.log", link.c_str()), 0);
    ASSERT_TRUE(write(link, "new\n")) << error;
    EXPECT_TRUE(S_ISLNK(lstat_of(link).st_mode));
    EXPECT_EQ(read_file(target), "new\n");
}

TEST_F(OutputFile, FullDeviceFailsNamingTheOutput) {
    // /dev/full through a link: as root a mistake must not replace the real one.
    const std::string link = dir + "/full.log";
    ASSERT_EQ(::symlink("/dev/full", link.c_str()), 0);
    EXPECT_FALSE(write(link, "lost\n"));
    // The message has to name the path the caller gave, not the device it leads to, and also carry
    // the system's reason.
    EXPECT_NE(error.find(link), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << error;
    EXPECT_TRUE(S_ISLNK(lstat_of(link).st_mode));
    struct stat st {};
    // stat on the real path confirms that the device node is still a character device.
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// A leftover temporary that leads outside the folder.
struct Leftover {
    const char* name;
    // Creates the leftover at tmp and returns 0 on success, as symlink and link do.
    int (*plant)(const char* outside, const char* tmp);
};

// Both lead to the same data by different means. Opening the symbolic link would follow it, while
// the hard link is the outside file under a second name, so truncating it in place would destroy
// the contents without following anything.
const Leftover kLeftovers[] = {
    {"SymbolicLink", [](const char* o, const char* t) { return ::symlink(o, t); }},
    {"HardLink", [](const char* o, const char* t) { return ::link(o, t); }},
};

TEST_F(OutputFile, LeftoverTemporaryIsNeverFollowed) {
    const std::string out = dir + "/r.json";
    for (const Leftover& l : kLeftovers) {
        SCOPED_TRACE(l.name);
        // On the second pass r.json already exists from the first, but its temporary is gone, so
        // the new link can be planted.
        ASSERT_EQ(l.plant(outside.c_str(), (out + ".tmp").c_str()), 0) << std::strerror(errno);
        ASSERT_TRUE(write(out, "report\n")) << error;
        EXPECT_EQ(read_file(outside), "not yours\n");
        EXPECT_TRUE(S_ISREG(lstat_of(out).st_mode));
        EXPECT_EQ(read_file(out), "report\n");
        // A count of 1 means the planted hard link was removed. Renaming it into place would have
        // left r.json sharing the outside file's inode.
        EXPECT_EQ(lstat_of(outside).st_nlink, 1u);
    }
}

TEST_F(OutputFile, FolderInTheWayOfTheTemporaryFailsAndKeepsTheOldFile) {
    const std::string out = dir + "/r.json";
    write_file(out, "old");
    ASSERT_EQ(::mkdir((out + ".tmp").c_str(), 0777), 0);
    // A file inside keeps the folder from being removed as an empty one, so the temporary cannot
    // be created and the write must fail with the old output intact.
    write_file(out + ".tmp/x", "x");
    EXPECT_FALSE(write(out, "new"));
    EXPECT_NE(error.find(out), std::string::npos) << error;
    EXPECT_EQ(read_file(out), "old");
}

TEST_F(OutputFile, DeviceFolderLeftoversAreNeverFollowed) {
    nand::Profile p;
    // A tiny geometry of 8 * 4 * 32 = 1024 bytes per device. The mark column moves along to 24,
    // the first byte after the main area, because the default 2048 would lie outside a 32-byte
    // page.
    p.geo.blocks = 8;
    p.geo.pages = 4;
    p.geo.page_bytes = 32;
    p.geo.main_bytes = 24;
    p.mark_column = 24;
    nand::NandArray a(p);
    const std::string dev = dir + "/dev";
    ASSERT_EQ(::mkdir(dev.c_str(), 0777), 0);
    write_file(dir + "/outside2", "not yours either\n");
    // One leftover of each type, on the two files a save writes: a symbolic link for the JSON and
    // a hard link for the first device image.
    ASSERT_EQ(::symlink(outside.c_str(), (dev + "/devices.json.tmp").c_str()), 0);
    ASSERT_EQ(::link((dir + "/outside2").c_str(), (dev + "/dut0.nand.tmp").c_str()), 0);
    nand::save_device_folder(dev, a);
    EXPECT_EQ(read_file(outside), "not yours\n");
    EXPECT_EQ(read_file(dir + "/outside2"), "not yours either\n");
    EXPECT_TRUE(S_ISREG(lstat_of(dev + "/devices.json").st_mode));
    EXPECT_EQ(lstat_of(dev + "/dut0.nand").st_size, static_cast<off_t>(p.geo.device_bytes()));
    nand::NandArray back(p);
    // The saved folder must also load again, so the leftovers did not spoil the files.
    EXPECT_TRUE(nand::load_device_folder(dev, back));
}

}  // namespace
