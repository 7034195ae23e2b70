// Program jobs through nandhost on four simulated sockets with different
// factory bad blocks: what the boot-structure schemes leave on the devices,
// compared byte for byte with pages built here from their definitions; and
// the two schemes this device cannot run, refused.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bbm/tables/SectorLayout528.h"
#include "tests/bbm/boot/boot_util.h"

namespace {

using namespace boottest;
using bbm::SectorLayout528;

// 2112 bytes cover the 2048-byte main area and the 64-byte spare, so kBlockBytes is a raw block of
// 135168 bytes. Offsets into the image and the device files count the spare too.
constexpr uint32_t kPageBytes = 2112;
constexpr uint32_t kPages = 64;
constexpr uint32_t kBlockBytes = kPageBytes * kPages;
constexpr uint32_t kDev = 1024;

// Different bad blocks on each DUT; none on block 0 (that would fail the socket).
const std::array<std::vector<uint32_t>, 4> kBad = {
    std::vector<uint32_t>{3, 17, 1021}, std::vector<uint32_t>{5, 1000, 1023}, std::vector<uint32_t>{},
    std::vector<uint32_t>{300, 301, 1019}};
// Must name the same blocks as kBad: the command line sets up the devices, while Walk, Down and
// the expected pages read kBad. DUT 2 has no bad blocks and so no entry.
const char* const kBadArgs = " --bad 0:3,17,1021 --bad 1:5,1000,1023 --bad 3:300,301,1019";

bool IsBad(int d, uint32_t b) { return std::find(kBad[d].begin(), kBad[d].end(), b) != kBad[d].end(); }
// Maps a logical block to its physical one by skipping bad blocks. Each round counts the bad
// blocks in the stretch just added and moves on by that many, until a stretch has none. On DUT 3,
// 300 meets bad 300 and moves to 301, which is bad too, and ends at 302. Nothing stops it at the
// device end: 1023 on DUT 0 gives 1026.
uint32_t Walk(int d, uint32_t lb) {
    uint32_t c = lb;
    uint32_t low = 0;
    for (;;) {
        uint32_t n = 0;
        for (uint32_t b : kBad[d]) n += b >= low && b <= c;
        if (n == 0) return c;
        low = c + 1;
        c += n;
    }
}
// The k-th good block counted from the top, with 0 the highest. On DUT 0, where 1021 is bad, k = 0
// to 3 gives 1023, 1022, 1020 and 1019.
uint32_t Down(int d, uint32_t k) {
    for (uint32_t b = kDev; b-- > 0;) {
        if (IsBad(d, b)) continue;
        if (k-- == 0) return b;
    }
    return NO_BLOCK;
}

// Gives each test a temporary directory of its own, holding the image, the device files and the
// event log, so no run sees devices left by another.
class BootJob : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char templ[] = "/tmp/boot-e2e-XXXXXX";
        const char* d = mkdtemp(templ);
        ASSERT_NE(d, nullptr);
        dir_ = d;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // An erased (0xFF) image of `blocks` blocks with the given pages.
    std::string Image(uint32_t blocks, const std::vector<std::pair<uint64_t, Bytes>>& pages) {
        const std::string path = dir_ + "/image.bin";
        std::ofstream out(path, std::ios::binary);
        const Bytes erased(kBlockBytes, 0xFF);
        for (uint32_t b = 0; b < blocks; ++b) {
            out.write(reinterpret_cast<const char*>(erased.data()), static_cast<std::streamsize>(erased.size()));
        }
        // Page keys are raw byte offsets, spare included. Pages go in after the erased blocks
        // because they overwrite part of them. The stream closes on return, so the file is
        // complete before Run starts the program.
        for (const auto& p : pages) {
            out.seekp(static_cast<std::streamoff>(p.first));
            out.write(reinterpret_cast<const char*>(p.second.data()), static_cast<std::streamsize>(p.second.size()));
        }
        return path;
    }

    // Goes through the shell, so setting names with spaces need their quotes in args. Output,
    // stderr included, is appended to *out. Returns the exit code, or -1 if the pipe could not be
    // opened or the command did not exit normally.
    int Run(const std::string& args, std::string* out) {
        const std::string emulator = NANDPROG_EMULATOR;
        const std::string cmd = (emulator.empty() ? "" : emulator + " ") + NANDHOST_PATH + std::string(" run ") +
                                args + " --devices " + dir_ + "/dev --log " + dir_ + "/event.log 2>&1";
        FILE* p = popen(cmd.c_str(), "r");
        if (p == nullptr) return -1;
        std::array<char, 4096> buf;
        size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out->append(buf.data(), n);
        const int rc = pclose(p);
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }

    // Reads one raw page, spare included, from the DUT's backing file. A missing file or a short
    // read fails the expectation but still returns a full-sized page, with zeros where nothing was
    // read.
    Bytes DevPage(int dut, uint32_t block, uint32_t page) {
        std::ifstream in(dir_ + "/dev/dut" + std::to_string(dut) + ".nand", std::ios::binary);
        Bytes out(kPageBytes, 0);
        in.seekg(static_cast<std::streamoff>(uint64_t{block} * kBlockBytes + uint64_t{page} * kPageBytes));
        in.read(reinterpret_cast<char*>(out.data()), kPageBytes);
        EXPECT_TRUE(in.good()) << dut << " " << block;
        return out;
    }
    std::string EventLog() {
        std::ifstream in(dir_ + "/event.log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void AllPass(const std::string& out) {
        for (int d = 0; d < 4; ++d) {
            // Sockets are numbered against the DUTs: DUT 0 is socket 4 and DUT 3 is socket 1.
            const std::string line = "socket " + std::to_string(4 - d) + " (DUT " + std::to_string(d) + "): pass";
            EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
        }
    }

    std::string dir_;
};

// Starts with a space because the tests append it directly to the other arguments.
const char* const kOps = " --ops initialize,powerup,idcheck,program,verify,powerdown";

void PutLe32(Bytes& b, uint64_t off, uint32_t v) { store_le32(b.data() + off, v); }
// Entries are 48 bytes apart from offset 96, with the two fields 4 and 8 bytes in. Entry 15 starts
// at 816, beyond the first 512 bytes, so the offset goes through MainOffset instead of being used
// as a page position.
uint64_t EntryA(uint32_t j) { return SectorLayout528::MainOffset(96 + 48 * j + 4); }
uint64_t EntryB(uint32_t j) { return SectorLayout528::MainOffset(96 + 48 * j + 8); }

TEST_F(BootJob, Mx31BootCopiesInTheFourHighestGoodBlocks) {
    std::vector<std::pair<uint64_t, Bytes>> pages;
    const uint32_t b[4] = {1, 17, 600, 1023};
    for (uint32_t p = 0; p < 8; ++p) {
        Bytes page = ref::Random(kPageBytes, 400 + p);
        page[2048] = 0xFF;  // the mark position the core checks in the image
        if (p == 0) {
            page[0] = 0xB1;
            page[1] = 0xB1;
            page[2] = 0x0D;
            page[3] = 0x40;
            // Only the first four entries hold blocks to be translated. The other twelve carry 255
            // and 7777, which must reach the device unchanged.
            for (uint32_t j = 0; j < 16; ++j) {
                PutLe32(page, EntryA(j), j < 4 ? j : 255);
                PutLe32(page, EntryB(j), j < 4 ? b[j] : 7777);
            }
        }
        pages.push_back({uint64_t{1020} * kBlockBytes + uint64_t{p} * kPageBytes, page});
    }
    std::string out;
    ASSERT_EQ(Run("--set \"Bad block handling type=134\" --image " + Image(1024, pages) + kBadArgs + kOps, &out), 0)
        << out;
    AllPass(out);
    for (int d = 0; d < 4; ++d) {
        Bytes copy;
        for (const auto& p : pages) copy.insert(copy.end(), p.second.begin(), p.second.end());
        // The expected copy is the image's eight pages with a few words patched: the physical
        // block for logical 1000 (1002 on DUT 0, 1000 on DUT 2) and the DUT's number of bad
        // blocks.
        PutLe32(copy, 52, Walk(d, 1000));
        PutLe32(copy, 68, static_cast<uint32_t>(kBad[d].size()));
        // The first three entries follow the bad-block walk, so 17 becomes 19 on DUT 0. The last
        // is the highest good block instead, as walking from 1023 would run past the device on a
        // DUT with bad blocks.
        for (uint32_t j = 0; j < 4; ++j) PutLe32(copy, EntryB(j), j < 3 ? Walk(d, b[j]) : Down(d, 0));
        // Codes are recomputed after the patches, since they are taken from the patched data.
        // Twelve sectors of 528 bytes make 6336 bytes, exactly three pages; pages 3 to 7 are
        // expected just as they are in the image.
        for (uint32_t u = 0; u < 12; ++u) {
            const Bytes c = Nfc24Bytes(copy.data() + 528 * u);
            std::copy(c.begin(), c.end(), copy.begin() + 528 * u + 518);
            const Bytes e = Nfc3Bytes(copy.data() + 528 * u + 512);
            std::copy(e.begin(), e.end(), copy.begin() + 528 * u + 521);
        }
        for (uint32_t i = 0; i < 4; ++i) {
            for (uint32_t p = 0; p < 8; ++p) {
                EXPECT_EQ(ToHexOf(DevPage(d, Down(d, i), p)), ToHexOf(Slice(copy, uint64_t{p} * kPageBytes, kPageBytes)))
                    << d << " " << i << " " << p;
            }
        }
        // Nothing in the gap's first block.
        const uint32_t gap_first = Walk(d, 1000);
        // The gap exists only while logical 1000 lands below the lowest of the four copies. With
        // the present bad lists it does on each DUT, for example 1002 against 1019 on DUT 0.
        if (gap_first < Down(d, 3)) {
            EXPECT_EQ(DevPage(d, gap_first, 0), Bytes(kPageBytes, 0xFF)) << d;
        }
    }
}

TEST_F(BootJob, IMx51TablesOnTheTwoHighestGoodBlocks) {
    std::string out;
    ASSERT_EQ(Run("--set \"Bad block handling type=197\" --set \"SMP Partition Number=1\""
                  " --set \"SMP Partition 1 Start=0\" --set \"SMP Partition 1 End=262143\""
                  " --set \"SMP Partition 1 Length=131072\"" +
                      std::string(kBadArgs) + kOps,
                  &out),
              0)
        << out;
    AllPass(out);
    for (int d = 0; d < 4; ++d) {
        for (uint32_t copy = 0; copy < 2; ++copy) {
            Bytes want(kPageBytes, 0xFF);
            // Two bits per block, four blocks to a byte, lowest block in the lowest bits; 11 stays
            // for good and 00 marks bad. Block 17 on DUT 0 clears bits 2 and 3 of byte 4, giving
            // 0xF3. The blocks holding the tables are not marked.
            for (uint32_t b : kBad[d]) want[b / 4] = static_cast<uint8_t>(want[b / 4] & ~(3u << (2 * (b % 4))));
            // The two copies differ in their tag, so the code below is computed per copy, after
            // the tag is in place. "Bbt0" belongs on the highest good block and "1tbB" on the next
            // one down.
            std::memcpy(want.data() + 512, copy == 0 ? "1tbB" : "Bbt0", 4);
            want[516] = 0x01;
            const Bytes code = ImxWordsRef(want.data(), 520, 4, 8);
            std::copy(code.begin(), code.end(), want.begin() + 520);
            EXPECT_EQ(ToHexOf(DevPage(d, Down(d, 1 - copy), 0)), ToHexOf(want)) << d << " " << copy;
        }
    }
}

TEST_F(BootJob, AvayaHeaderInPageZeroOfEachSocketsFirstGoodBlock) {
    std::string settings = "--set \"Bad block handling type=267\"";
    // Ten boundaries describe nine partitions: partition i + 1 runs from starts[i] to starts[i +
    // 1] - 1, so the last ends at block 999.
    const uint32_t starts[10] = {0, 4, 8, 16, 24, 64, 128, 256, 512, 1000};
    for (uint32_t i = 0; i < 9; ++i) {
        const std::string p = "QMP Partition " + std::to_string(i + 1);
        settings += " --set \"" + p + " Start=" + std::to_string(starts[i]) + "\" --set \"" + p +
                    " End=" + std::to_string(starts[i + 1] - 1) + "\" --set \"" + p + " Length=1\"";
    }
    std::string out;
    ASSERT_EQ(Run(settings + " --bad 0:4,5 --bad 1:2 --bad 2:255,256 --bad 3:1,2,3" + kOps, &out), 0) << out;
    const std::array<std::vector<uint32_t>, 4> bad = {std::vector<uint32_t>{4, 5}, std::vector<uint32_t>{2},
                                                     std::vector<uint32_t>{255, 256}, std::vector<uint32_t>{1, 2, 3}};
    // Same walk as Walk(), but over this test's own bad lists. These put bad blocks at partition
    // edges, such as 255 and 256 on DUT 2, and must match the --bad arguments above.
    const auto walk = [&](int d, uint32_t lb) {
        uint32_t c = lb;
        uint32_t low = 0;
        for (;;) {
            uint32_t n = 0;
            for (uint32_t b : bad[d]) n += b >= low && b <= c;
            if (n == 0) return c;
            low = c + 1;
            c += n;
        }
    };
    const char* names[9] = {"boot1", "boot2", "ctrl", "nvdata", "k0", "k1", "root0", "root1", "AvayaFS"};
    // Header sizes count main bytes only, without the spare, unlike kBlockBytes.
    const uint64_t bsize = 64 * 2048;
    AllPass(out);
    for (int d = 0; d < 4; ++d) {
        Bytes want(kPageBytes, 0xFF);
        // 428 is 8 header bytes plus room for fifteen 28-byte entries. Nine are filled, up to
        // offset 260; the rest stay zero, as do the unused bytes after each name.
        std::memset(want.data(), 0, 428);
        const uint8_t magic[8] = {0xAD, 0xF1, 0x05, 0xB0, 0x09, 0x00, 0x00, 0x00};
        std::memcpy(want.data(), magic, 8);
        uint64_t start = walk(d, 0) * bsize;
        for (uint32_t j = 0; j < 9; ++j) {
            // An extent reaches to the physical place of the partition's last logical block, and
            // the next partition starts right after it, even on a bad block. On DUT 0 the second
            // partition starts at bad block 4 and its last block, 7, lands on 9: six blocks, so
            // the third starts at 10.
            const uint64_t extent = (walk(d, starts[j + 1] - 1) - start / bsize + 1) * bsize;
            PutLe32(want, 8 + 28 * j, static_cast<uint32_t>(start));
            PutLe32(want, 12 + 28 * j, static_cast<uint32_t>(bsize));
            PutLe32(want, 16 + 28 * j, static_cast<uint32_t>(extent));
            std::memcpy(want.data() + 20 + 28 * j, names[j], std::strlen(names[j]));
            start += extent;
        }
        want[2049] = 0x85;
        want[2050] = 0x19;
        // One code per 512 main bytes, in spare slots 16 bytes apart. The last slot starts at
        // 2099, so a code may be at most 13 bytes long. This has to follow the header fields,
        // which the codes cover.
        for (uint32_t q = 0; q < 4; ++q) {
            const Bytes code = Bch8Ref(want.data() + 512 * q);
            std::copy(code.begin(), code.end(), want.begin() + 2051 + 16 * q);
        }
        EXPECT_EQ(ToHexOf(DevPage(d, walk(d, 0), 0)), ToHexOf(want)) << d;
    }
}

struct Refusal {
    uint32_t id;
    const char* line;
};
// Takes Run and the temporary directory from BootJob and adds the scheme number and expected
// message as a parameter.
class BootRefusal : public BootJob, public ::testing::WithParamInterface<Refusal> {};

TEST_P(BootRefusal, RefusedAtInitializeOnThisDevice) {
    std::string out;
    // Expects exactly 1, which keeps a refusal apart from the -1 that Run gives when the program
    // could not be started or was killed.
    EXPECT_EQ(Run("--set \"Bad block handling type=" + std::to_string(GetParam().id) + "\"" +
                      " --set \"Pantech_Skip: Boot and DMSS Size (in blocks)=10\"" +
                      " --set \"Pantech_Skip: Data 1 Size (in blocks)=20\"" +
                      " --set \"Pantech_Skip: Data 2 Size (in blocks)=30\"" + kOps,
                  &out),
              1)
        << out;
    EXPECT_NE(out.find(GetParam().line), std::string::npos) << out;
}
// The simulated device has 1024 blocks and 2048 + 64-byte pages, so it misses the page size the
// first scheme asks for and the block count the second one needs.
INSTANTIATE_TEST_SUITE_P(
    Schemes, BootRefusal,
    ::testing::Values(
        Refusal{177, "initialize: error 40 \"BBM Skip_MX51 only support device with 4096 + 224 bytes page size.\""},
        Refusal{118, "initialize: error 553 \"Pantech_Skip: device needs at least 2048 blocks, 2048 + 64-byte pages "
                     "and 8 pages per block\""}));

}  // namespace
