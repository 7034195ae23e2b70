// nandhost as an operator runs it: the commands, their output, exit status
// and report file.
#include <gtest/gtest.h>

#include "tests/tools/NandhostRun.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/JobRig.h"

namespace {

using nandhostrun::Outcome;
using nandhostrun::run_nandhost;

// Runs nandhost's commands one at a time through run_nandhost() and checks the returned status and
// text, then any files the run was told to write. The statuses told apart are 0 for success, 1 for
// an operation that failed and 2 for a command line that was refused. The tests share no state:
// those that collect output files do so in a TempDir of their own, which must outlive the reading
// of those files. The refusals are a table of UsageCase rows feeding one parameterized test.
TEST(Nandhost, HandshakePrintsTheTranscript) {
    const Outcome o = run_nandhost("handshake");
    EXPECT_EQ(o.status, 0) << o.out;
    // Compared as a whole, and standard error is part of the text, so one extra or reordered line
    // fails.
    EXPECT_EQ(o.out,
              "QSAlgorithm Constructed\nStdNand CtorInit\nLmAlgInit():  Received ptr to ProgAPI\n"
              "LmAlgInit():  Sent ptr to QSAlgorithm.\nQSAlg Destruct: manual delete from LM_Phapi buffer\n"
              "StdNand dtor\n");
}

TEST(Nandhost, DemoWritesItsOutputsUnderTheNamedFolder) {
    const jobrig::TempDir tmp;  // removed with everything the run wrote
    // A reference into tmp, valid because tmp lives until the end of the test.
    const std::string& dir = tmp.path();
    const Outcome o = run_nandhost("demo --out " + dir);
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_NE(o.out.find("outputs in " + dir), std::string::npos) << o.out;
    // Every socket holds the image where the skip layout puts it.
    for (const char* socket : {"socket 4 (DUT 0): pass", "socket 3 (DUT 1): pass", "socket 2 (DUT 2): pass",
                               "socket 1 (DUT 3): pass"})
        EXPECT_NE(o.out.find(socket), std::string::npos) << socket << "\n" << o.out;
    // Counts how often the phrase occurs, moving on one character after each hit. One hit per
    // socket is expected, and a single search would not notice a socket without it.
    size_t intact = 0;
    for (size_t at = o.out.find("image found intact"); at != std::string::npos; at = o.out.find("image found intact", at + 1))
        ++intact;
    EXPECT_EQ(intact, 4u) << o.out;
    EXPECT_NE(o.out.find("nandhost demo: pass"), std::string::npos) << o.out;
    std::ifstream in(dir + "/report.json");
    // Stops here if the report was not written; parsing an unopened stream would throw instead of
    // giving a clear failure.
    ASSERT_TRUE(in.good());
    const nlohmann::json report = nlohmann::json::parse(in);
    ASSERT_TRUE(report.contains("operations"));
    EXPECT_EQ(report["operations"].size(), 8u);
    // A null error marks an operation that passed; a failed one carries an object with code and
    // text.
    for (const auto& op : report["operations"]) EXPECT_TRUE(op["error"].is_null()) << op;
    EXPECT_TRUE(report.contains("sockets"));
    EXPECT_TRUE(report.contains("event_log"));
    EXPECT_TRUE(report.contains("device_time_us"));
    // The debug log must hold the handshake's lines as well, so one of them is looked for to show
    // that the file was filled.
    std::ifstream debug(dir + "/debug.log");
    std::stringstream text;
    text << debug.rdbuf();
    EXPECT_NE(text.str().find("LmAlgInit():  Sent ptr to QSAlgorithm.\n"), std::string::npos);
}

// One refused command line with a part of the message it must give.
struct UsageCase {
    // Becomes the end of the generated test's name, so it has to be unique in the table and made
    // of letters and digits.
    const char* name;
    // Goes through the shell, which turns the quoted \"\" into an empty argument; with the quotes
    // missing, the option would have no argument at all.
    const char* args;
    const char* message;
};

// Adds nothing of its own; it gives the table a suite to attach to.
class NandhostUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(NandhostUsage, EndsWithStatusTwoAndAClearMessage) {
    // The row is a copy holding three pointers to literals, so it stays valid throughout the test.
    const UsageCase c = GetParam();
    const Outcome o = run_nandhost(c.args);
    EXPECT_EQ(o.status, 2) << o.out;
    EXPECT_NE(o.out.find(c.message), std::string::npos) << o.out;
}

// Several rows sit just past a limit: block 1024 of 1024, page 64 of 64, DUT 4 of 0 to 3, and mask
// 0x1F with a fifth bit for four sockets. FaultPageWraps needs the page checked by itself: in 32
// bits, 5 * 64 + 4294967295 wraps to 319, a page inside the device. The block number with twenty
// digits does not fit 64 bits, so it must be caught while it is read. The lambda at the end names
// each test after its row.
INSTANTIATE_TEST_SUITE_P(
    Cases, NandhostUsage,
    ::testing::Values(UsageCase{"NoCommand", "", "A subcommand is required"},
                      UsageCase{"UnknownOp", "run --ops initialize,format", "unknown operation \"format\""},
                      UsageCase{"PowerupFirst", "run --ops powerup", "before \"initialize\""},
                      UsageCase{"BadRange", "run --blocks 9-3", "ends before it starts"},
                      UsageCase{"BadSockets", "run --sockets 0x1F", "--sockets must be a mask"},
                      UsageCase{"BadSet", "run --set NOEQUALS", "must be NAME=VALUE"},
                      UsageCase{"BadFpgaKind", "run --fpga fancy", "--fpga"},
                      UsageCase{"RevisionAlone", "run --fpga-revision 2", "--fpga-revision needs --fpga-version"},
                      UsageCase{"MissingImage", "run --image /nonexistent/image.bin", "cannot read image file"},
                      UsageCase{"BadFault", "run --fault 0:nonsense", "unknown kind \"nonsense\""},
                      UsageCase{"BadBlockBeyondDevice", "run --bad 1:1024", "beyond the device"},
                      UsageCase{"BadDut", "run --bad 4:3", "DUT 0 to 3"},
                      // An empty value is refused, never taken as "not given".
                      UsageCase{"EmptyImage", "run --image \"\"", "--image needs a value"},
                      UsageCase{"EmptySettings", "run --settings \"\"", "--settings needs a value"},
                      UsageCase{"EmptyDevices", "run --devices \"\"", "--devices needs a value"},
                      UsageCase{"EmptyBlocks", "run --blocks \"\"", "--blocks needs a value"},
                      UsageCase{"EmptyEraseBlocks", "run --erase-blocks \"\"", "--erase-blocks needs a value"},
                      UsageCase{"EmptySockets", "run --sockets \"\"", "--sockets needs a value"},
                      UsageCase{"EmptyWindow", "run --window-blocks \"\"", "--window-blocks needs a value"},
                      UsageCase{"EmptyFpgaVersion", "run --fpga-version \"\"", "--fpga-version needs a value"},
                      UsageCase{"EmptyReport", "run --report \"\"", "--report needs a value"},
                      UsageCase{"EmptyDemoOut", "demo --out \"\"", "--out needs a value"},
                      UsageCase{"RepeatedOption", "run --fpga standard --fpga accelerated",
                                "nandhost: --fpga is given 2 times; it takes one value"},
                      UsageCase{"RepeatedDemoOut", "demo --out a --out b", "nandhost: --out is given 2 times"},
                      UsageCase{"SettingsFolder", "run --settings /tmp", "/tmp: cannot read settings file: not a regular file"},
                      UsageCase{"BlockNumberTooLarge", "run --blocks 0-99999999999999999999",
                                "block 99999999999999999999 is out of range"},
                      // Every number of a fault is checked against the device.
                      UsageCase{"FaultBlockBeyond", "run --fault 0:program-fail:5000", "BLOCK 5000 is beyond the device"},
                      UsageCase{"FaultPageBeyond", "run --fault 0:program-fail:5:64", "PAGE 64 is beyond the block"},
                      UsageCase{"FaultPageWraps", "run --fault 0:program-fail:5:4294967295",
                                "PAGE 4294967295 is beyond the block"},
                      UsageCase{"FaultByteBeyond", "run --fault 0:flip:1:2:99999:0", "BYTE 99999 is beyond the page"},
                      UsageCase{"FaultIndexBeyond", "run --fault 0:id-byte:4000000000:0x55",
                                "INDEX 4000000000 is beyond the ID bytes the module reads"},
                      // Nothing runs on devices that were powered down.
                      UsageCase{"EraseAfterPowerdown",
                                "run --ops initialize,powerup,powerdown,erase,blankcheck --erase-blocks 0-3 --blocks 0-3",
                                "operation \"erase\" comes after \"powerdown\" with no \"powerup\" between"},
                      UsageCase{"SecondPowerdown", "run --ops initialize,powerup,powerdown,powerdown",
                                "operation \"powerdown\" comes after \"powerdown\""},
                      // A version of a kind with revisions needs its revision.
                      UsageCase{"AcceleratedVersionAlone", "run --fpga-version F111",
                                "--fpga-version 0xF111 (the accelerated FPGA) needs --fpga-revision"},
                      UsageCase{"StreamingVersionAlone", "run --fpga-version 0xF112",
                                "--fpga-version 0xF112 (the streaming FPGA) needs --fpga-revision"},
                      UsageCase{"KindAndVersionDisagree", "run --fpga standard --fpga-version F111 --fpga-revision 6",
                                "--fpga standard and --fpga-version 0xF111 disagree: that version is the accelerated FPGA"},
                      UsageCase{"KindAndForeignVersion", "run --fpga accelerated --fpga-version F019",
                                "--fpga accelerated and --fpga-version 0xF019 disagree: that version is none of"}),
    [](const auto& info) { return std::string(info.param.name); });

// Asking for help counts as success, unlike giving no command, which ends with status 2 in the
// table above.
TEST(Nandhost, HelpCommandPrintsTheHelp) {
    const Outcome o = run_nandhost("help");
    EXPECT_EQ(o.status, 0) << o.out;
    for (const char* command : {"run", "handshake", "demo", "schemes"})
        EXPECT_NE(o.out.find(command), std::string::npos) << command << "\n" << o.out;
    // The help must come without the complaint that a call with no command gets.
    EXPECT_EQ(o.out.find("subcommand is required"), std::string::npos) << o.out;
}

TEST(Nandhost, ReportNamesTheFailedOperationAndExitsOne) {
    const jobrig::TempDir tmp;  // removed with everything the run wrote
    const std::string& dir = tmp.path();
    // The command line is valid, but no bad block handling type is set, so the failure comes from
    // the operation and not from the check of the options.
    const Outcome o = run_nandhost("run --ops initialize --report " + dir + "/r.json");
    std::ifstream in(dir + "/r.json");
    // The report must exist although the job failed; the run's output is printed if it does not.
    ASSERT_TRUE(in.good()) << o.out;
    const nlohmann::json report = nlohmann::json::parse(in);
    ASSERT_EQ(report["operations"].size(), 1u);
    EXPECT_EQ(report["operations"][0]["name"], "initialize");
    // Status 1 and not 2, as the job was accepted and then failed.
    EXPECT_EQ(o.status, 1) << o.out;
    // Checked before its members are read, because looking up a key in a null value of a const
    // document throws.
    ASSERT_TRUE(report["operations"][0]["error"].is_object()) << o.out;
    EXPECT_EQ(report["operations"][0]["error"]["code"], 553);
    EXPECT_EQ(report["operations"][0]["error"]["text"], "Missing parameter: Bad block handling type");
}

// Takes an image through erase, program, verify and read on the streaming path in one job, then
// compares the file read back with the bytes that went in.
TEST(Nandhost, StreamingPathProgramsVerifiesAndReadsBack) {
    const jobrig::TempDir tmp;  // removed with everything the run wrote
    const std::string& dir = tmp.path();
    // The image is 4 * 64 * 2112 = 540672 bytes long, two blocks fewer than the selection 0-5 used
    // below.
    constexpr size_t kPage = 2112, kBlock = 64 * kPage, kBlocks = 4;
    std::vector<uint8_t> image(kBlocks * kBlock);
    uint32_t x = 12345;
    // A generator with a fixed start, so a failure repeats with the same bytes. The unsigned
    // product wraps by definition, and the byte is taken from bits 16 to 23 because the lowest
    // bits of such a generator repeat quickly.
    for (auto& b : image) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
    // The first spare byte of all 256 pages is set to 0xFF, as a random value there could be read
    // as a bad-block mark.
    for (size_t p = 0; p < kBlocks * 64; ++p) image[p * kPage + 2048] = 0xFF;
    {
        // The scope closes the file, and so flushes it, before nandhost opens it.
        std::ofstream out(dir + "/image.bin", std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    // Block 2 of DUT 1 is marked bad, so the two-socket skip layout is exercised by the same job
    // that streams the data.
    const Outcome o = run_nandhost("run --set \"Bad block handling type=1\" --fpga streaming --stream --image " + dir +
                                   "/image.bin --blocks 0-5 --erase-blocks 0-5 --bad 1:2 --ops "
                                   "initialize,powerup,erase,program,verify,read,powerdown --read-out " +
                                   dir + "/out.bin --debug-log " + dir + "/debug.txt");
    ASSERT_EQ(o.status, 0) << o.out;
    std::ifstream in(dir + "/out.bin", std::ios::binary);
    std::vector<uint8_t> back(image.size());
    // Reads just the image's length; what follows in the file is not compared. If the file were
    // shorter, the rest of the buffer would stay zero and the comparison would fail.
    in.read(reinterpret_cast<char*>(back.data()), static_cast<std::streamsize>(back.size()));
    EXPECT_TRUE(back == image) << "read-back differs from the image";
    std::ifstream dbg(dir + "/debug.txt");
    const std::string debug((std::istreambuf_iterator<char>(dbg)), std::istreambuf_iterator<char>());
    // The range logged is the selection, 0 to 5, and not the four blocks of the image. On a
    // failure the first 2000 characters of the log are printed.
    EXPECT_NE(debug.find("StdNand::Program_VQ() blk 0 to 5"), std::string::npos) << debug.substr(0, 2000);
    // The space before _VQ belongs to the logged text and has to stay for the search to match.
    EXPECT_NE(debug.find("StdNand::Verify _VQ() blk 0 to 5"), std::string::npos);
}

}  // namespace

namespace {

// Each kind is searched for with its full argument pattern in one piece, so help text that drops a
// parameter or breaks a pattern across lines fails here.
TEST(Nandhost, RunHelpListsTheFaultKindsAndOnce) {
    const nandhostrun::Outcome o = nandhostrun::run_nandhost("run --help");
    EXPECT_EQ(o.status, 0) << o.out;
    for (const char* kind : {"id-byte:INDEX:VALUE[:FROM_READ]", "program-fail:BLOCK[:PAGE]", "erase-fail:BLOCK",
                             "wear-out:BLOCK:ERASES", "grow-bad:BLOCK[:AFTER_ERASES]", "stuck-bit:BLOCK:PAGE:BYTE:BIT",
                             "flip:BLOCK:PAGE:BYTE:BIT", "busy-forever[:read|program|erase|reset]",
                             "ready-after:POLLS[:read|program|erase|reset]", "write-protect", "absent", ":once"})
        EXPECT_NE(o.out.find(kind), std::string::npos) << kind << "\n" << o.out;
}

}  // namespace
