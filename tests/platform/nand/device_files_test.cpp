// The device-folder loader and writer on small geometries: every part of a
// description checked with a message naming the field, files checked against
// it before any is read, and a failed write leaving the previous files.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/FileText.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/nand/DeviceFiles.h"

namespace {

nand::Profile small_profile() {
    nand::Profile p;
    p.geo.blocks = 8;
    p.geo.pages = 4;
    p.geo.page_bytes = 32;
    p.geo.main_bytes = 24;
    p.mark_column = 24;
    p.factory_bad = {3};
    return p;
}

using testfiles::read_file;
using testfiles::write_file;

class DeviceFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/devfilesXXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        nand::NandArray a(small_profile());
        std::vector<uint8_t> page(32, 0x5A);
        a.dut(0).write_page_raw(1, 2, page.data());
        a.dut(2).set_erase_count(4, 9);
        nand::save_device_folder(dir, a);
        good = read_file(dir + "/devices.json");
    }
    void TearDown() override {
        const std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string load_error() {
        nand::NandArray a;
        const nand::Geometry expected = small_profile().geo;
        try {
            nand::load_device_folder(dir, a, &expected);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    }
    std::string dir, good;
};

TEST_F(DeviceFiles, GoodFolderLoadsAndAnotherGeometryIsRefused) {
    EXPECT_EQ(load_error(), "");
    nand::NandArray a;
    nand::Geometry other = small_profile().geo;
    other.blocks = 16;
    EXPECT_THROW(nand::load_device_folder(dir, a, &other), std::runtime_error);
    EXPECT_EQ(nand::device_folder_state(dir), nand::FolderState::kDevices);
    EXPECT_EQ(nand::device_folder_state(dir + "/none"), nand::FolderState::kMissing);
    uint8_t mask = 0;
    ASSERT_TRUE(nand::peek_populated_mask(dir, &mask));
    EXPECT_EQ(mask, 0xFu);
}

struct Edit {
    const char* name;
    const char* from;
    const char* to;
    const char* message;
};

class DeviceFilesDescription : public DeviceFiles, public ::testing::WithParamInterface<Edit> {};

TEST_P(DeviceFilesDescription, RefusedNamingTheField) {
    const Edit e = GetParam();
    std::string text = good;
    const size_t at = text.find(e.from);
    ASSERT_NE(at, std::string::npos) << e.from << " in\n" << text;
    text.replace(at, std::string(e.from).size(), e.to);
    write_file(dir + "/devices.json", text);
    const std::string before = read_file(dir + "/dut0.nand");
    const std::string err = load_error();
    EXPECT_NE(err.find(e.message), std::string::npos) << err;
    EXPECT_NE(err.find("devices.json"), std::string::npos) << err;
    EXPECT_EQ(read_file(dir + "/dut0.nand"), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceFilesDescription,
    ::testing::Values(
        Edit{"NotJson", "{", "[", "not valid JSON"},
        Edit{"Format", "\"format\": 1", "\"format\": 7", "format is 7, not from 1 to 1"},
        Edit{"NoGeometry", "\"geometry\"", "\"geom\"", "\"geometry\" is missing"},
        Edit{"ZeroBlocks", "\"blocks\": 8", "\"blocks\": 0", "geometry.blocks is 0"},
        Edit{"HugeBlocks", "\"blocks\": 8", "\"blocks\": 4000000000", "geometry.blocks is 4000000000"},
        Edit{"FloatPages", "\"pages\": 4", "\"pages\": 4.5", "geometry.pages must be a whole number"},
        Edit{"MainBeyondPage", "\"main_bytes\": 24", "\"main_bytes\": 33", "geometry.main_bytes is 33"},
        // Against this device the field that differs is named, not a check it upsets.
        Edit{"OtherBlockCount", "\"blocks\": 8", "\"blocks\": 65535",
             "geometry.blocks is 65535, but this device has 8 blocks"},
        Edit{"OtherBusWidth", "\"x16\": false", "\"x16\": true", "geometry.x16 is true, but this device has an 8-bit bus"},
        Edit{"X16Text", "\"x16\": false", "\"x16\": 0", "geometry.x16 must be true or false"},
        Edit{"DutsNotFour", "\"duts\": [", "\"duts\": [{},", "at most 4 allowed"},
        Edit{"DutOutOfOrder", "\"dut\": 1", "\"dut\": 2", "duts[1].dut is 2, not 1"},
        Edit{"IdEmpty", "\"id\": [\n        173,\n        161,\n        128,\n        21\n      ]", "\"id\": []",
             "duts[0].id must hold at least one byte"},
        Edit{"IdByteTooLarge", "173", "256", "duts[0].id[0] is 256"},
        Edit{"BadBlockBeyond", "\"factory_bad\": [\n        3", "\"factory_bad\": [\n        8",
             "duts[0].factory_bad[0] is 8, not from 0 to 7"},
        Edit{"BadBlockTwice", "\"factory_bad\": [\n        3", "\"factory_bad\": [\n        3, 3",
             "lists block 3 twice"},
        Edit{"MarkColumnBeyond", "\"column\": 24", "\"column\": 32", "duts[0].mark.column is 32"},
        Edit{"MarkPageBeyond", "\"pages\": [\n          0,", "\"pages\": [\n          4,", "mark.pages[0] is 4"},
        Edit{"NopZero", "\"nop\": 4", "\"nop\": 0", "duts[0].nop is 0"},
        Edit{"EraseCountBlockBeyond", "[\n          4,\n          9\n        ]", "[8, 9]",
             "duts[2].erase_counts[0][0] is 8"},
        Edit{"EraseCountNotAPair", "[\n          4,\n          9\n        ]", "[4]", "must be a pair"},
        Edit{"PopulatedText", "\"populated\": true", "\"populated\": \"yes\"", "duts[0].populated must be true or false"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceFiles, DescriptionOnItsOwnIsLimitedByTheRowAddress) {
    std::string text = good;
    const size_t at = text.find("\"blocks\": 8");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::strlen("\"blocks\": 8"), "\"blocks\": 65535");
    try {
        nand::parse_devices_json(text, "devices.json");
        ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("more than two row address cycles"), std::string::npos) << e.what();
    }
}

TEST_F(DeviceFiles, FilesAreCheckedAgainstTheDescriptionBeforeAnyIsRead) {
    // Each case on a fresh copy of the good folder.
    struct FileCase {
        const char* name;
        void (*apply)(const std::string& dir);
        const char* message;
    };
    const FileCase cases[] = {
        {"Truncated", [](const std::string& d) { ASSERT_EQ(::truncate((d + "/dut1.nand").c_str(), 1023), 0); },
         "dut1.nand has 1023 bytes, but"},
        {"Oversized", [](const std::string& d) { ASSERT_EQ(::truncate((d + "/dut1.nand").c_str(), 1025), 0); },
         "dut1.nand has 1025 bytes, but"},
        {"Missing", [](const std::string& d) { ASSERT_EQ(::unlink((d + "/dut3.nand").c_str()), 0); },
         "lists DUT 3 as populated, but"},
        {"NotAFile",
         [](const std::string& d) {
             ASSERT_EQ(::unlink((d + "/dut2.nand").c_str()), 0);
             ASSERT_EQ(::mkdir((d + "/dut2.nand").c_str(), 0777), 0);
         },
         "dut2.nand is not a regular file"},
    };
    const std::string saved0 = read_file(dir + "/dut0.nand");
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        nand::NandArray fresh(small_profile());
        std::vector<uint8_t> page(32, 0x5A);
        fresh.dut(0).write_page_raw(1, 2, page.data());
        const std::string cmd = "rm -rf '" + dir + "'/*";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        nand::save_device_folder(dir, fresh);
        c.apply(dir);
        const std::string err = load_error();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(read_file(dir + "/dut0.nand"), saved0);
    }
    // A file for a socket the description calls empty.
    write_file(dir + "/devices.json", good);
    std::string text = good;
    text.replace(text.find("\"populated\": true"), 17, "\"populated\": false");
    const std::string cmd = "rm -rf '" + dir + "'/*";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    nand::NandArray fresh(small_profile());
    nand::save_device_folder(dir, fresh);
    write_file(dir + "/devices.json", text);
    EXPECT_NE(load_error().find("lists DUT 0 as not populated, but"), std::string::npos);
    // Device files without a description are not new devices.
    ASSERT_EQ(::unlink((dir + "/devices.json").c_str()), 0);
    EXPECT_THROW(nand::device_folder_state(dir), std::runtime_error);
}

TEST_F(DeviceFiles, FailedWriteLeavesThePreviousFilesAndNoTemporaries) {
    const std::string before0 = read_file(dir + "/dut0.nand");
    const std::string before_json = good;
    nand::NandArray changed(small_profile());
    std::vector<uint8_t> page(32, 0x11);
    changed.dut(0).write_page_raw(0, 0, page.data());
    // DUT 1's temporary copy cannot be created: DUT 0's is already complete.
    ASSERT_EQ(::mkdir((dir + "/dut1.nand.tmp").c_str(), 0777), 0);
    EXPECT_THROW(nand::save_device_folder(dir, changed), std::runtime_error);
    EXPECT_EQ(read_file(dir + "/dut0.nand"), before0) << "no file renamed before all were written";
    EXPECT_EQ(read_file(dir + "/devices.json"), before_json);
    struct stat st;
    EXPECT_NE(::stat((dir + "/dut0.nand.tmp").c_str(), &st), 0) << "temporary copy removed";
    ASSERT_EQ(::rmdir((dir + "/dut1.nand.tmp").c_str()), 0);
    nand::save_device_folder(dir, changed);
    EXPECT_NE(read_file(dir + "/dut0.nand"), before0);
    EXPECT_EQ(load_error(), "");
}

}  // namespace
