// The image loader: what an operator's image file may be, on a small
// geometry; a file too large is refused by its size, before it is read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/host/ImageStore.h"

namespace {

// Gives a device of 4 * 64 = 256 bytes with 16-byte pages, small enough to test each size limit
// with tiny files.
host::HostConfig small_config() {
    host::HostConfig cfg;
    cfg.image_blocks = 4;
    cfg.page_bytes = 16;
    cfg.block_bytes = 64;
    return cfg;
}

class ImageLoad : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name into this array, so it must be writable and not a string
        // literal.
        char tmpl[] = "/tmp/imageloadXXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    // rmdir removes only empty folders, so the contents go first. A test that did not create one
    // of them just gets a failed call, which is ignored.
    void TearDown() override {
        ::unlink((dir + "/image.bin").c_str());
        ::rmdir((dir + "/sub").c_str());
        ::rmdir(dir.c_str());
    }
    // Loads `size` bytes as a file; the error text or "" when accepted.
    std::string load_file_of(uint64_t size, std::vector<uint8_t>* out = nullptr) {
        const std::string path = dir + "/image.bin";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return "setup";
        // From 4096 bytes up nothing is written. ftruncate below then extends the empty file to
        // the wanted size without storing data.
        std::vector<uint8_t> bytes(static_cast<size_t>(size < 4096 ? size : 0));
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
        if (!bytes.empty() && ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return "setup";
        if (::ftruncate(fd, static_cast<off_t>(size)) != 0) return "setup";
        ::close(fd);
        host::HostConfig cfg = small_config();
        cfg.image_file = path;
        std::vector<uint8_t> got;
        bool given = false;
        std::string error;
        // A refusal without a message must not come back as "", since that means accepted here.
        if (!host::load_image_bytes(cfg, &got, &given, &error)) return error.empty() ? "no message" : error;
        // An empty file is accepted and still has to count as a given image.
        if (!given) return "not given";
        if (got != bytes && size < 4096) return "bytes differ";
        if (out) *out = got;
        return "";
    }
    std::string dir;
};

// The sizes lie on both sides of each rule. 272 is 17 whole pages, so only the device limit of 256
// can refuse it, while 15 and 17 fail on the page rule alone.
TEST_F(ImageLoad, SizesAcceptedAndRefused) {
    struct Case {
        uint64_t size;
        const char* error;  // "" accepted
    } const cases[] = {
        {0, ""},
        {16, ""},
        {256, ""},  // the whole device
        {15, "image size 15 is not a whole number of 16-byte pages"},
        {17, "image size 17 is not a whole number of 16-byte pages"},
        {272, "image size 272 exceeds the device size 256"},
        // Far too large and never read (a sparse file of 1 GiB).
        {uint64_t{1} << 30, "image size 1073741824 exceeds the device size 256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string e = load_file_of(c.size);
        if (*c.error == 0) {
            EXPECT_EQ(e, "");
        } else {
            EXPECT_NE(e.find(c.error), std::string::npos) << e;
            // Position 0 means that the message begins with the path of the file.
            EXPECT_EQ(e.find(dir + "/image.bin"), 0u) << "names the file: " << e;
        }
    }
}

// Bytes given in the config pass through the same checks without a file: 272 is too large, 33 is
// not a multiple of 16, and 32 is two pages.
TEST_F(ImageLoad, InlineBytesFollowTheSameRules) {
    host::HostConfig cfg = small_config();
    std::vector<uint8_t> got;
    bool given = false;
    std::string error;
    cfg.image_bytes = std::vector<uint8_t>(272, 0);
    EXPECT_FALSE(host::load_image_bytes(cfg, &got, &given, &error));
    EXPECT_NE(error.find("exceeds the device size 256"), std::string::npos) << error;
    cfg.image_bytes = std::vector<uint8_t>(33, 0);
    EXPECT_FALSE(host::load_image_bytes(cfg, &got, &given, &error));
    cfg.image_bytes = std::vector<uint8_t>(32, 1);
    EXPECT_TRUE(host::load_image_bytes(cfg, &got, &given, &error));
    EXPECT_TRUE(given);
    EXPECT_EQ(got, *cfg.image_bytes);
}

TEST_F(ImageLoad, MissingFileOrAFolderIsRefused) {
    host::HostConfig cfg = small_config();
    std::vector<uint8_t> got;
    bool given = false;
    std::string error;
    cfg.image_file = dir + "/none.bin";
    EXPECT_FALSE(host::load_image_bytes(cfg, &got, &given, &error));
    EXPECT_NE(error.find("cannot read image file"), std::string::npos) << error;
    ASSERT_EQ(::mkdir((dir + "/sub").c_str(), 0777), 0);
    cfg.image_file = dir + "/sub";
    // Cleared so that the text checked below cannot be left over from the missing file.
    error.clear();
    EXPECT_FALSE(host::load_image_bytes(cfg, &got, &given, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
}

// The buffer starts as zeros, so finding 0xFF throughout proves that copy_out wrote it. With no
// image loaded, a read from offset 10 still returns the full 64 bytes, although the user size is
// 0.
TEST(ImageStoreLoad, AnEmptyImageIsAllErased) {
    host::ImageStore s(4, 64);
    s.load({});
    EXPECT_EQ(s.user_size(), 0u);
    std::vector<uint8_t> out(64, 0);
    EXPECT_EQ(s.copy_out(10, out.data(), 64), 64u);
    EXPECT_EQ(out, std::vector<uint8_t>(64, 0xFF));
}

}  // namespace
