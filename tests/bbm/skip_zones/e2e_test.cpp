// Program jobs through nandhost on four simulated sockets with different
// factory bad blocks: what each scheme leaves on the devices.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/include/ByteOrder.h"

namespace {

constexpr uint32_t kPageBytes = 2112;
constexpr uint32_t kPages = 64;
constexpr uint32_t kBlockBytes = kPageBytes * kPages;

struct Outcome {
    int status = -1;
    std::string out;
};

class Job : public ::testing::Test {
protected:
    void SetUp() override {
        char templ[] = "/tmp/skipzones-e2e-XXXXXX";
        const char* d = mkdtemp(templ);
        ASSERT_NE(d, nullptr);
        dir_ = d;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // An image of `blocks` blocks whose page 0 starts with its block number
    // (the other pages stay erased, so the jobs stay short).
    std::string Image(uint32_t blocks) {
        std::vector<uint8_t> img(static_cast<size_t>(blocks) * kBlockBytes, 0xFF);
        for (uint32_t b = 0; b < blocks; ++b) store_be32(img.data() + static_cast<size_t>(b) * kBlockBytes, b);
        const std::string path = dir_ + "/image.bin";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(img.data()), img.size());
        return path;
    }

    // Each run gets fresh devices (and its own event log) under `tag`.
    Outcome Run(const std::string& args, const std::string& tag = "dev") {
        tag_ = tag;
        const std::string emulator = NANDPROG_EMULATOR;
        const std::string cmd = (emulator.empty() ? "" : emulator + " ") + NANDHOST_PATH + std::string(" run ") +
                                args + " --devices " + dir_ + "/" + tag + " --log " + dir_ + "/" + tag + ".log 2>&1";
        Outcome o;
        FILE* p = popen(cmd.c_str(), "r");
        if (p == nullptr) return o;
        std::array<char, 4096> buf;
        size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) o.out.append(buf.data(), n);
        const int rc = pclose(p);
        o.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        return o;
    }

    // One page of a DUT's device file after the job.
    std::vector<uint8_t> DevPage(int dut, uint32_t block, uint32_t page) {
        std::ifstream in(dir_ + "/" + tag_ + "/dut" + std::to_string(dut) + ".nand", std::ios::binary);
        std::vector<uint8_t> out(kPageBytes, 0);
        in.seekg(static_cast<std::streamoff>(block) * kBlockBytes + static_cast<std::streamoff>(page) * kPageBytes);
        in.read(reinterpret_cast<char*>(out.data()), kPageBytes);
        EXPECT_TRUE(in.good()) << dut << " " << block;
        return out;
    }
    uint32_t ImageBlockAt(int dut, uint32_t block) { return load_be32(DevPage(dut, block, 0).data()); }
    bool Erased(int dut, uint32_t block) {
        for (uint32_t p = 0; p < kPages; ++p) {
            for (uint8_t v : DevPage(dut, block, p)) {
                if (v != 0xFF) return false;
            }
        }
        return true;
    }
    std::string EventLog() {
        std::ifstream in(dir_ + "/" + tag_ + ".log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // nandhost ends with 1 when a socket failed.
    static void ExpectSockets(const Outcome& o, const std::array<bool, 4>& pass) {
        const bool all = pass[0] && pass[1] && pass[2] && pass[3];
        EXPECT_EQ(o.status, all ? 0 : 1) << o.out;
        for (int d = 0; d < 4; ++d) {
            const std::string line = "socket " + std::to_string(4 - d) + " (DUT " + std::to_string(d) +
                                     "): " + (pass[d] ? "pass" : "fail");
            EXPECT_NE(o.out.find(line), std::string::npos) << line << "\n" << o.out;
        }
    }

    std::string dir_;
    std::string tag_ = "dev";
};

const char* const kOps = " --ops initialize,powerup,idcheck,erase,program,verify,powerdown";

TEST_F(Job, MtkReMarkBlockInTheLastDeviceBlock) {
    const Outcome o = Run(std::string("--set \"Bad block handling type=238\" --set \"BB: mark position=0x0FFFFFFF\"") +
                          " --bad 0:3,17,305 --bad 2:1000 --bad 3:1023 --blocks 0-3 --erase-blocks 0-3,1004" + kOps);
    ASSERT_TRUE(o.status == 0 || o.status == 1) << o.out;
    ExpectSockets(o, {true, true, true, false});
    EXPECT_NE(EventLog().find("Re-mark block 1023 is bad on Skt1\n"), std::string::npos) << EventLog();
    const std::string mark = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";
    for (int d = 0; d < 3; ++d) {
        for (uint32_t page : {0u, 1u, 60u, 62u}) {
            const std::vector<uint8_t> p = DevPage(d, 1023, page);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data())), mark) << d << " " << page;
            for (uint32_t i = 2048; i < kPageBytes; ++i) EXPECT_EQ(p[i], i == 2096 ? 0x00 : 0xFF) << i;
        }
        const std::vector<uint8_t> list = DevPage(d, 1023, 63);
        std::vector<uint32_t> entries;
        for (uint32_t k = 0; k < kPageBytes / 4 && load_be32(list.data() + 4 * k) != 0; ++k) {
            entries.push_back(load_be32(list.data() + 4 * k));
        }
        const std::vector<uint32_t> want = d == 0 ? std::vector<uint32_t>{3, 17, 305}
                                                  : (d == 2 ? std::vector<uint32_t>{1000} : std::vector<uint32_t>{});
        EXPECT_EQ(entries, want) << d;
        for (uint8_t v : DevPage(d, 1023, 61)) ASSERT_EQ(v, 0xFF);
    }
    EXPECT_NE(DevPage(3, 1023, 0)[0], 'R');
}

TEST_F(Job, PanReplacesFromTheTopOfTheBootArea) {
    const Outcome o = Run("--set \"Bad block handling type=127\" --image " + Image(12) +
                          " --bad 0:3,10 --bad 1:511 --bad 2:3,511 --blocks 0-11 --erase-blocks 0-11,496-511" + kOps);
    ASSERT_TRUE(o.status == 0 || o.status == 1) << o.out;
    ExpectSockets(o, {true, true, true, true});
    EXPECT_EQ(ImageBlockAt(0, 511), 3u);
    EXPECT_EQ(ImageBlockAt(0, 510), 10u);
    EXPECT_EQ(ImageBlockAt(0, 4), 4u);
    EXPECT_EQ(ImageBlockAt(0, 11), 11u);
    EXPECT_EQ(ImageBlockAt(1, 3), 3u);
    EXPECT_EQ(ImageBlockAt(1, 10), 10u);
    EXPECT_EQ(ImageBlockAt(2, 510), 3u);
    EXPECT_EQ(ImageBlockAt(3, 3), 3u);
    EXPECT_TRUE(Erased(1, 510));
}

TEST_F(Job, Block0MapAndTheSpecialPartitionEnd) {
    const Outcome o = Run("--set \"Bad block handling type=247\" --set \"Special partition end block=10\" --image " +
                          Image(12) + " --bad 0:5 --bad 2:2,7 --blocks 0-11 --erase-blocks 0-15" + kOps);
    ASSERT_TRUE(o.status == 0 || o.status == 1) << o.out;
    ExpectSockets(o, {true, true, true, true});
    // DUT 0: map 0, 1, 2, 3, 4, 6, ...; its last entry 0xFFFF.
    const std::vector<uint8_t> map0 = DevPage(0, 0, 0);
    EXPECT_EQ(load_be16(map0.data() + 2 * 4), 4u);
    EXPECT_EQ(load_be16(map0.data() + 2 * 5), 6u);
    EXPECT_EQ(load_be16(map0.data() + 2 * 1002), 1003u);
    EXPECT_EQ(load_be16(map0.data() + 2 * 1003), 0xFFFFu);
    const std::vector<uint8_t> map2 = DevPage(2, 0, 0);
    EXPECT_EQ(load_be16(map2.data() + 2 * 2), 3u);
    EXPECT_EQ(load_be16(map2.data() + 2 * 6), 8u);
    EXPECT_EQ(load_be16(map2.data() + 2 * 1001), 1003u);
    EXPECT_EQ(load_be16(map2.data() + 2 * 1002), 0xFFFFu);
    for (uint32_t i = 2 * 1004; i < kPageBytes; ++i) ASSERT_EQ(map0[i], 0xFF) << i;
    for (uint8_t v : DevPage(1, 0, 1)) ASSERT_EQ(v, 0xFF);
    // Image blocks 1 .. 9 skip as usual; 10 and 11 lie past the end block.
    EXPECT_EQ(ImageBlockAt(0, 6), 5u);
    EXPECT_EQ(ImageBlockAt(2, 10), 8u);
    EXPECT_EQ(ImageBlockAt(1, 9), 9u);
    EXPECT_TRUE(Erased(1, 10));
    EXPECT_TRUE(Erased(1, 11));
}

TEST_F(Job, PhoenixPartitions) {
    const Outcome o = Run("--set \"Bad block handling type=203\" --set \"Phoenix FileSystem Partition Length=4\"" +
                          std::string(" --image ") + Image(12) + " --bad 0:2 --bad 1:9 --blocks 0-11 --erase-blocks 0-15" + kOps);
    ASSERT_TRUE(o.status == 0 || o.status == 1) << o.out;
    ExpectSockets(o, {true, true, true, true});
    EXPECT_EQ(ImageBlockAt(0, 3), 2u);
    EXPECT_EQ(ImageBlockAt(0, 4), 3u);
    EXPECT_EQ(ImageBlockAt(0, 8), 4u);
    EXPECT_EQ(ImageBlockAt(1, 10), 5u);
    EXPECT_EQ(ImageBlockAt(1, 11), 6u);
    EXPECT_EQ(ImageBlockAt(3, 11), 7u);
    // Logical 8 and later are deselected; blocks 5 .. 7 stay blank.
    EXPECT_TRUE(Erased(3, 12));
    EXPECT_TRUE(Erased(3, 5));
}

// EMP's mark spans spare bytes 0, 1 and 5 (all must be marked): a factory
// mark in spare byte 0 alone, as the simulated devices write it, is no EMP
// bad block, while the plain skip scheme finds it.
TEST_F(Job, EmpMarkDescriptionSteersTheScan) {
    const std::string scan = " --bad 0:5 --bad 3:1 --ops initialize,powerup,powerdown";
    const Outcome emp = Run("--set \"Bad block handling type=146\"" + scan);
    ASSERT_TRUE(emp.status == 0 || emp.status == 1) << emp.out;
    const std::string emp_log = EventLog();
    EXPECT_NE(emp_log.find("Skt4 bad blocks= < 0>\n"), std::string::npos) << emp_log;
    EXPECT_NE(emp_log.find("Skt1 bad blocks= < 0>\n"), std::string::npos) << emp_log;
    EXPECT_EQ(emp_log.find("IFBS"), std::string::npos) << emp_log;
    const Outcome skip = Run("--set \"Bad block handling type=1\"" + scan, "skip");
    const std::string skip_log = EventLog();
    EXPECT_NE(skip_log.find("Skt4 bad blocks= < 1> 5,\n"), std::string::npos) << skip_log;
    EXPECT_NE(skip_log.find("Skt1 bad blocks= < 1> 1,\n"), std::string::npos) << skip_log;
}

TEST_F(Job, ZonesOnThisDevice) {
    const Outcome o = Run("--set \"Bad block handling type=54\" --image " + Image(12) +
                          " --bad 0:5 --bad 1:0 --blocks 0-11 --erase-blocks 0-15" + kOps);
    ASSERT_TRUE(o.status == 0 || o.status == 1) << o.out;
    ExpectSockets(o, {true, false, true, true});
    EXPECT_EQ(ImageBlockAt(0, 6), 5u);
    EXPECT_EQ(ImageBlockAt(2, 5), 5u);
}

}  // namespace
