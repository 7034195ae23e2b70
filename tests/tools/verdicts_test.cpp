// What nandhost says about each socket and each failed operation: a socket
// passes only when the job ran to the end and the host never failed it, and
// the console and the report say why it failed.
#include <gtest/gtest.h>

#include "tests/tools/NandhostRun.h"

#include "tests/support/FileText.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/JobRig.h"

namespace {

using nandhostrun::Outcome;
using nandhostrun::run_nandhost;

// One image page: 2048 main bytes, then 64 spare bytes. image() splits each page at that same
// offset of 2048, so the two numbers must change together.
constexpr uint32_t kPage = 2112;

// Two blocks of a pattern, spare erased, but for the factory mark byte of
// block 0 page 0 when `marked`.
std::string image(bool marked) {
    // Two blocks of 64 pages give 128 pages, or 128 * 2112 = 270336 bytes, which covers the blocks
    // 0-1 that the verdict runs select. Main byte i of page p is (p + i) & 0xFF, so page 5 starts
    // 05 06 07. With fewer than 256 pages no two pages are alike.
    std::string img;
    for (uint32_t p = 0; p < 2 * 64; ++p)
        for (uint32_t i = 0; i < kPage; ++i) img.push_back(static_cast<char>(i < 2048 ? (p + i) & 0xFF : 0xFF));
    // Page 0 starts at offset 0, so byte 2048 is its first spare byte. Any other spare byte stays
    // 0xFF, and this single zero is what the ProgramRefusesAMarkedImage case relies on to be
    // stopped at its program operation.
    if (marked) img[2048] = 0;
    return img;
}

// One nandhost run with the exit status, console lines and report values it must give. The
// expected lines may come in any order among other output, so a row lists just the ones that
// matter to it.
struct VerdictCase {
    // Becomes the end of the gtest test name through the lambda under the table, so it must be
    // unique there and hold only letters, digits and underscores.
    const char* name;
    const char* args;  // after "run --blocks 0-1 --erase-blocks 0-1 --image IMAGE --report REPORT"
    bool marked_image;
    int status;
    std::vector<const char*> console;                    // whole lines
    // The value is JSON text and gets parsed before the comparison, so a string carries its own
    // quotes, as in R"("fail")", while null and [] stand bare.
    std::vector<std::pair<const char*, const char*>> report;  // JSON pointer, value
};

class NandhostVerdict : public ::testing::TestWithParam<VerdictCase> {};

// Runs nandhost once for the row, then checks the status, the console and the report in that
// order. The EXPECT checks go on after a mismatch, so one failing run shows as much of the
// difference as possible.
TEST_P(NandhostVerdict, SaysWhySocketsFail) {
    const VerdictCase& c = GetParam();
    const jobrig::TempDir tmp;  // removed with everything the run wrote
    const std::string& dir = tmp.path();
    testfiles::write_file(dir + "/image.bin", image(c.marked_image));
    // The row's arguments come after the fixed ones. The options fixed here take one value each,
    // so a row that repeats --blocks or --report would end as a usage error with status 2.
    const Outcome o = run_nandhost("run --blocks 0-1 --erase-blocks 0-1 --image " + dir + "/image.bin --report " +
                                   dir + "/report.json " + c.args);
    EXPECT_EQ(o.status, c.status) << o.out;
    // The newline put before the output lets its very first line match too. With a newline on both
    // sides an expected "  socket 3 (DUT 1): pass" cannot match a longer line that merely starts
    // that way.
    for (const char* line : c.console)
        EXPECT_NE(("\n" + o.out).find("\n" + std::string(line) + "\n"), std::string::npos) << line << "\n" << o.out;
    std::ifstream in(dir + "/report.json");
    // The rows all expect status 1, so this also holds nandhost to writing its report when the job
    // fails. Without the stop here, parse would throw on an unreadable stream and the run's output
    // would not be shown.
    ASSERT_TRUE(in.good()) << o.out;
    const nlohmann::json j = nlohmann::json::parse(in);
    for (const auto& kv : c.report) {
        // The path is tested with contains first because at() throws on a missing one. The check
        // then fails with the whole report printed.
        const nlohmann::json::json_pointer at(kv.first);
        ASSERT_TRUE(j.contains(at)) << kv.first << "\n" << j.dump(2);
        EXPECT_EQ(j.at(at), nlohmann::json::parse(kv.second)) << kv.first;
    }
    EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

// A macro, since only string literals written side by side are joined by the compiler. The inner
// quotes keep the setting, which has spaces, as one argument, and the trailing space parts it from
// the next option.
#define SKIP_SCHEME "--set \"Bad block handling type=1\" "

// Index n under /sockets is DUT n, so /sockets/0 is the console's socket 4 and /sockets/1 its
// socket 3. With --sockets 0x3 DUTs 0 and 1 are populated, and /sockets/2 reads "empty". JSON has
// no hex numbers, so data 0x00C0 on the console is 192 in the report. Address 4101 is 4096 for
// block 1 plus page 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, NandhostVerdict,
    ::testing::Values(
        // The scheme was built, then a later setting was refused: no socket
        // passes, and the report names the scheme the module built.
        VerdictCase{"InitializeRefusedAfterTheScheme",
                    "--sockets 0x3 " SKIP_SCHEME "--set \"Verify Level=75\"",
                    false,
                    1,
                    {"  initialize: error 553 \"Unexpected setting for Verify Level\"",
                     "    log: Bad blocking scheme = Skip Bad Blocks",
                     "  socket 4 (DUT 0): fail: the job stopped at \"initialize\": error 553 \"Unexpected setting for "
                     "Verify Level\"",
                     "  socket 3 (DUT 1): fail: the job stopped at \"initialize\": error 553 \"Unexpected setting for "
                     "Verify Level\""},
                    {{"/scheme", R"({"id": 1, "name": "Skip Bad Blocks"})"},
                     {"/sockets/0/verdict", R"("fail")"},
                     {"/sockets/0/reason",
                      R"("the job stopped at \"initialize\": error 553 \"Unexpected setting for Verify Level\"")"},
                     {"/sockets/2/verdict", R"("empty")"}}},
        VerdictCase{"UnknownSchemeBuildsNone",
                    "--sockets 0x1 --set \"Bad block handling type=9999\"",
                    false,
                    1,
                    {"  socket 4 (DUT 0): fail: the job stopped at \"initialize\": error 553 \"Unsupported Bad block "
                     "handling type ID=0x270F\""},
                    {{"/scheme", "null"}}},
        // The error's own text is a settings line; its reason is in the event log.
        VerdictCase{"ProgramRefusesAMarkedImage",
                    "--sockets 0x1 " SKIP_SCHEME,
                    true,
                    1,
                    {"  program: error 553 \"m_DataWidth = 8, m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, "
                     "m_BadBlkmarkOffset = 0\"",
                     "    log: Datafile has invalid bad block mark: blk=0, page=0",
                     "  socket 4 (DUT 0): fail: the job stopped at \"program\": error 553 \"m_DataWidth = 8, "
                     "m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, m_BadBlkmarkOffset = 0\""},
                    {{"/sockets/0/verdict", R"("fail")"}, {"/sockets/0/failures", "[]"}}},
        VerdictCase{"AbsentDevice",
                    "--sockets 0x3 " SKIP_SCHEME "--fault 1:absent",
                    false,
                    1,
                    {"  socket 4 (DUT 0): pass", "  socket 3 (DUT 1): fail: idcheck failure (op 0) at address 0x0, data 0x00AD"},
                    {{"/sockets/1/failures/0", R"({"op": 0, "op_name": "idcheck", "address": 0, "data": 173})"},
                     {"/sockets/1/reason", R"("idcheck failure (op 0) at address 0x0, data 0x00AD")"}}},
        VerdictCase{"WrongId",
                    "--sockets 0x3 " SKIP_SCHEME "--fault 0:id-byte:1:0x00",
                    false,
                    1,
                    {"  socket 4 (DUT 0): fail: idcheck failure (op 0) at address 0x0, data 0x00A1", "  socket 3 (DUT 1): pass"},
                    {{"/sockets/0/failures/0", R"({"op": 0, "op_name": "idcheck", "address": 0, "data": 161})"}}},
        VerdictCase{"EraseFailure",
                    "--sockets 0x3 " SKIP_SCHEME "--fault 0:erase-fail:1",
                    false,
                    1,
                    {"  socket 4 (DUT 0): fail: erase failure (op 2) at block 1, data 0x00C0"},
                    {{"/sockets/0/failures/0",
                      R"({"op": 2, "op_name": "erase", "address": 4096, "block": 1, "data": 192})"}}},
        VerdictCase{"ProgramFailure",
                    "--sockets 0x3 " SKIP_SCHEME "--fault 1:program-fail:1:5",
                    false,
                    1,
                    {"  socket 4 (DUT 0): pass", "  socket 3 (DUT 1): fail: program failure (op 3) at block 1 page 5, data 0x00C0"},
                    {{"/sockets/1/failures/0",
                      R"({"op": 3, "op_name": "program", "address": 4101, "block": 1, "page": 5, "data": 192})"}}}),
    [](const auto& info) { return std::string(info.param.name); });

#undef SKIP_SCHEME

// Arguments that must be accepted and the text that proves the version got through. Unlike the
// console lines of VerdictCase, log_line is searched for anywhere in the output, so it may be part
// of a longer line.
struct FpgaCase {
    const char* name;
    const char* args;
    const char* log_line;
};
class NandhostFpgaOptions : public ::testing::TestWithParam<FpgaCase> {};

// Version words that agree with the kind, or need no revision, run.
TEST_P(NandhostFpgaOptions, AcceptedVersionsReachTheModule) {
    const FpgaCase& c = GetParam();
    // The report is sent to standard output, so the search below covers it as well as the console
    // text. The operations neither program nor verify, so no image is given.
    const Outcome o = run_nandhost(std::string("run --sockets 1 --set \"Bad block handling type=1\" --ops "
                                               "initialize,powerup,powerdown --report /dev/stdout ") + c.args);
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_NE(o.out.find(c.log_line), std::string::npos) << o.out;
}

// 0x0010 and 0x0012 have their top four bits clear and so need no revision, while the F110 and
// F112 rows would be refused without one. The last row gives no --fpga, which shows that the
// version alone selects the kind.
INSTANTIATE_TEST_SUITE_P(
    Cases, NandhostFpgaOptions,
    ::testing::Values(FpgaCase{"StandardVersionAlone", "--fpga-version 0x0010", "Using standard FPGA (0x10)"},
                      FpgaCase{"StandardKindAndVersion", "--fpga standard --fpga-version 0x0012",
                               "Using standard FPGA (0x12)"},
                      FpgaCase{"AcceleratedWithRevision", "--fpga accelerated --fpga-version F110 --fpga-revision 3",
                               "Using Nand accelerated FPGA (0xF110; revision 3)"},
                      FpgaCase{"VersionPicksTheKind", "--fpga-version F112 --fpga-revision 2",
                               "Using Nand-VQ FPGA (0xF112; revision 2)"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
