// The host-interface wrapper: board recognition, wait states, the module
// object buffer, event-log splitting, socket masks and the fail status.
// Each case runs in a forked child: the wrapper is module-wide state.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "core/LM_Phapi.h"
#include "platform/board/board.h"
#include "platform/board/busmap.h"
#include "platform/ose/shell.h"
#include "tests/core/module_fixture.h"
#include "tests/support/ForkChild.h"

namespace {

using coretest::debug_texts;
using coretest::join;
using coretest::MiniPlatform;

// Runs wrapper calls in a forked child and compares the text the child reports with an expected
// string in the parent. Most bodies build a MiniPlatform, register its host through LMRegisterAPI,
// call the wrapper and gather register values, log lines and errors into one string. Errors are
// caught inside the child and turned into text by error_of, so that a refusal becomes part of the
// report. Bodies without a host show the other path, where the wrapper's own refusals are printed
// and the call returns. A failed child is recorded without ending the test, so its report is still
// compared.
std::string run_child(const std::function<std::string()>& body) {
    const auto r = forkchild::run(body);
    EXPECT_TRUE(forkchild::Succeeded(r)) << r.describe();
    return r.report;
}

// Folds code, module and text into one comparable string, such as "39 [LM_Phapi] <no text>". The
// marker keeps an error raised without a text apart from one raised with an empty text.
std::string error_of(const FlashProgError& e) {
    return std::to_string(e.code) + " [" + e.file + "] " + (e.has_text ? e.text : "<no text>");
}

// ---- board recognition and wait states ----

struct BoardCase {
    const char* profile;
    const char* expected;
};

// The parameter is a board profile name with the whole report expected for it, so accepted and
// refused boards go through the same body.
class BoardRecognition : public ::testing::TestWithParam<BoardCase> {};

TEST_P(BoardRecognition, TypeAndWaitStates) {
    const BoardCase c = GetParam();
    const std::string report = run_child([c] {
        MiniPlatform p(c.profile);
        try {
            // Recognition happens during registration, so an unknown board raises here and the
            // type is never asked for.
            theLM_Phapi.LMRegisterAPI(&p.host());
        } catch (const FlashProgError& e) {
            // The flag is reported along with the error to show that a failed recognition leaves
            // the wrapper uninitialised, so that a later call has to try again.
            return "error " + error_of(e) + " initialized " + std::to_string(LM_Phapi::m_initialized);
        }
        return "type " + std::to_string(theLM_Phapi.BoardTypeGet()) + " ws " +
               std::to_string(theLM_Phapi.WaitStatesGet());
    });
    EXPECT_EQ(report, c.expected);
}

// The two known boards differ in type and in default wait states, 3 against 4. The third profile
// matches neither and has to end in error 37 with the initialised flag still 0.
INSTANTIATE_TEST_SUITE_P(Profiles, BoardRecognition,
                         ::testing::Values(BoardCase{"type1", "type 1 ws 3"}, BoardCase{"type2", "type 2 ws 4"},
                                           BoardCase{"unrecognised",
                                                     "error 37 [LM_Phapi] unable to determine Controller Board "
                                                     "type initialized 0"}));

// The count sits in bits 4 to 7 of the option register: 5 gives 0x50 and the rest of 0xFF800050
// stays as it was.
TEST(WaitStates, SetKeepsOtherBitsAndRefusesOutOfRange) {
    const std::string report = run_child([] {
        MiniPlatform p("type1");
        theLM_Phapi.LMRegisterAPI(&p.host());
        std::string out;
        char b[64];
        theLM_Phapi.SetFPGAAccessWS(5);
        std::snprintf(b, sizeof b, "or3 0x%08X\n", board::or_reg(3));
        out += b;
        // Minus one asks for the board's own default. On type 1 that is 3, so the register reads
        // 0xFF800030.
        theLM_Phapi.SetFPGAAccessWS(-1);
        std::snprintf(b, sizeof b, "or3 0x%08X\n", board::or_reg(3));
        out += b;
        try {
            // 16 is the first count that does not fit the four-bit field. It raises error 39
            // before any write, which the unchanged 0xFF800030 read afterwards proves.
            theLM_Phapi.SetFPGAAccessWS(16);
        } catch (const FlashProgError& e) {
            out += "error " + error_of(e) + "\n";
        }
        std::snprintf(b, sizeof b, "or3 0x%08X\n", board::or_reg(3));
        return out + b;
    });
    EXPECT_EQ(report, "or3 0xFF800050\nor3 0xFF800030\nerror 39 [LM_Phapi] <no text>\nor3 0xFF800030\n");
}

// The full debug output is compared, so the patch line has to appear exactly once over the
// registration and both setter calls, and nothing else may be printed.
TEST(WaitStates, PatchLineOnceOnTheType1PatchBoard) {
    const std::string report = run_child([] {
        MiniPlatform p("type1-patch");
        theLM_Phapi.LMRegisterAPI(&p.host());
        // Two identical calls are needed: the second one shows that the message does not come
        // again while the default setting still holds.
        theLM_Phapi.SetFPGAAccessWS(-1);
        theLM_Phapi.SetFPGAAccessWS(-1);
        char b[64];
        std::snprintf(b, sizeof b, "or3 0x%08X\n", board::or_reg(3));
        return b + join(debug_texts());
    });
    EXPECT_EQ(report, "or3 0xFF800030\nLM_Phapi::SetFPGAAccessWS: patching mem controller setup\n");
}

TEST(WaitStates, UnknownBoardRefusesTheSetting) {
    const std::string report = run_child([] {
        MiniPlatform p("unrecognised");
        try {
            // The first failure is swallowed on purpose. It puts the wrapper in the state under
            // test, with a host registered but no board type known.
            theLM_Phapi.LMRegisterAPI(&p.host());
        } catch (const FlashProgError&) {
        }
        try {
            // 3 is a valid count, so the error cannot come from the range check. It is code 37
            // from the repeated recognition, not code 39.
            theLM_Phapi.SetFPGAAccessWS(3);
        } catch (const FlashProgError& e) {
            // The wrapper is still uninitialised, so it tries again first.
            return error_of(e);
        }
        return std::string("no error");
    });
    EXPECT_EQ(report, "37 [LM_Phapi] unable to determine Controller Board type");
}

// ---- event-log splitting ----

struct SplitCase {
    // Becomes the suffix of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    std::string text;
    // The expected log entries in order. An empty list means that the text leaves no entry at all.
    std::vector<std::string> posted;
};

class EventLogSplit : public ::testing::TestWithParam<SplitCase> {};

// A line ends at a line feed or a lone carriage return, empty lines are dropped, and a line longer
// than 85 characters is cut into consecutive entries.
TEST_P(EventLogSplit, PostsLinesInPiecesOf85) {
    const SplitCase c = GetParam();
    const std::string report = run_child([c] {
        MiniPlatform p;
        theLM_Phapi.LMRegisterAPI(&p.host());
        Post2EvtLog(c.text.c_str());
        // join ends each entry with a newline, so a wrong cut changes the string even when the
        // characters posted are the same.
        return join(p.host().event_log().entries());
    });
    EXPECT_EQ(report, join(c.posted));
}

// CrLf keeps its carriage return in the first entry, because the line feed is what ends that line.
// Long200 is cut as 85 + 85 + 30. Exactly85 and Exactly170 sit on the limit and must not leave an
// empty piece behind, not even with the closing line feed of the second.
INSTANTIATE_TEST_SUITE_P(
    Texts, EventLogSplit,
    ::testing::Values(SplitCase{"CrLf", "A\r\nB", {"A\r", "B"}},
                      SplitCase{"LineFeedRuns", "one\n\n\ntwo\n", {"one", "two"}},
                      SplitCase{"CarriageReturnOnly", "A\rB", {"A", "B"}},
                      SplitCase{"Long200", std::string(200, 'x'),
                                {std::string(85, 'x'), std::string(85, 'x'), std::string(30, 'x')}},
                      SplitCase{"Exactly85", std::string(85, 'y'), {std::string(85, 'y')}},
                      SplitCase{"Exactly170", std::string(170, 'z') + "\n", {std::string(85, 'z'), std::string(85, 'z')}},
                      SplitCase{"OnlyBreaks", "\n\r\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The setting chooses one destination: with 1 the text goes to the event log, with 0 to the debug
// port. The bar separates the two in the report, so a text sent to both would show.
TEST(EventLog, KvPrintfGoesToTheLogOnlyWhenAsked) {
    const std::string report = run_child([] {
        MiniPlatform p("type1", "Debug Messages in Eventlog=1\n");
        theLM_Phapi.LMRegisterAPI(&p.host());
        kv_printf("value %d\n", 42);
        // The closing newline of the printed text does not become an entry of its own; the one in
        // the report comes from join.
        return join(p.host().event_log().entries()) + "|" + join(debug_texts());
    });
    EXPECT_EQ(report, "value 42\n|");
    const std::string quiet = run_child([] {
        MiniPlatform p("type1", "Debug Messages in Eventlog=0\n");
        theLM_Phapi.LMRegisterAPI(&p.host());
        kv_printf("value %d\n", 42);
        return join(p.host().event_log().entries()) + "|" + join(debug_texts());
    });
    EXPECT_EQ(quiet, "|value 42\n");
}

// ---- module object buffer ----

TEST(ModuleBuffer, ElementSizesAlignmentAndLifoRelease) {
    // No host is registered here: the buffer works without one.
    const std::string report = run_child([] {
        std::string out;
        // Sizes are rounded up to a multiple of 4 and zero still takes 4 bytes, so two requests
        // never share an address. Here 0 takes 4 and 5 takes 8, read off as the distance to the
        // following element.
        auto* first = static_cast<uint8_t*>(LM_Phapi::AlignedBufGet(0));
        auto* second = static_cast<uint8_t*>(LM_Phapi::AlignedBufGet(5));
        auto* third = static_cast<uint8_t*>(LM_Phapi::AlignedBufGet(1));
        out += "zero takes " + std::to_string(second - first) + "\n";
        out += "five takes " + std::to_string(third - second) + "\n";
        out += "first aligned16 " + std::to_string(reinterpret_cast<uintptr_t>(first) % 16 == 0) + "\n";
        LM_Phapi::AlignedBufFree(first);  // releases the most recent whatever is given
        LM_Phapi::AlignedBufFree(third);
        LM_Phapi::AlignedBufFree(second);
        // After three releases the buffer is empty again, so the next element has to start where
        // the first one did.
        out += "fourth at first " + std::to_string(LM_Phapi::AlignedBufGet(4) == first) + "\n";
        // The second argument is the alignment. The element before it covers offsets 0 to 3, so
        // the next free offset is 4 and is moved up to 8, which is the gap reported.
        auto* typed = static_cast<uint8_t*>(LM_Phapi::AlignedBufGet(16, 8));
        out += "typed aligned8 " + std::to_string(reinterpret_cast<uintptr_t>(typed) % 8 == 0) + " gap " +
               std::to_string(typed - first) + "\n";
        // The element of 4 bytes and the aligned one are live; the three released before them no
        // longer count.
        out += "live " + std::to_string(LM_Phapi::LiveElements()) + "\n";
        return out;
    });
    EXPECT_EQ(report,
              "zero takes 4\nfive takes 8\nfirst aligned16 1\nfourth at first 1\ntyped aligned8 1 gap 8\nlive 2\n");
}

// A host is registered so that refusals are thrown. Without one the same refusal prints a line and
// returns null, as WholeBufferFitsExactly shows.
TEST(ModuleBuffer, RefusalsRaise31WithTheirTexts) {
    const std::string report = run_child([] {
        MiniPlatform p;
        theLM_Phapi.LMRegisterAPI(&p.host());
        std::string out;
        try {
            // One byte more than the whole buffer, 14336 + 1 = 14337, is refused even though
            // nothing is live.
            LM_Phapi::AlignedBufGet(kPsHeapBytes + 1);
        } catch (const FlashProgError& e) {
            out += error_of(e) + "\n";
        }
        try {
            // Adding this size to an offset in 32 bits would wrap to a small number and seem to
            // fit. The message prints the size as signed, hence -16.
            LM_Phapi::AlignedBufGet(0xFFFFFFF0u);  // must not wrap the room test
        } catch (const FlashProgError& e) {
            out += error_of(e) + "\n";
        }
        // Thirteen elements are the limit whatever their size. These take 52 bytes in all, so the
        // fourteenth is refused for the count and not for lack of room.
        for (int i = 0; i < 13; ++i) LM_Phapi::AlignedBufGet(4);
        try {
            LM_Phapi::AlignedBufGet(4);
        } catch (const FlashProgError& e) {
            out += error_of(e) + "\n";
        }
        // Still 13: a refused request does not count as a live element.
        out += "live " + std::to_string(LM_Phapi::LiveElements()) + "\n";
        return out;
    });
    EXPECT_EQ(report,
              "31 [LM_Phapi] unable to alloc 14337 bytes\n31 [LM_Phapi] unable to alloc -16 bytes\n"
              "31 [LM_Phapi] too many elements allocated\nlive 13\n");
}

// The limit itself is allowed: all 14336 bytes can go to one element, after which a single byte is
// refused.
TEST(ModuleBuffer, WholeBufferFitsExactly) {
    const std::string report = run_child([] {
        void* all = LM_Phapi::AlignedBufGet(kPsHeapBytes);
        void* more = LM_Phapi::AlignedBufGet(1);
        return std::to_string(all != nullptr) + std::to_string(more != nullptr) + "\n" + join(debug_texts());
    });
    // "10" stands for the first pointer being set and the second being null. The source line in
    // the message is matched as digits so that edits to the wrapper do not break the test.
    const std::regex expected("10\nError at LM_Phapi line [0-9]+: unable to alloc 1 bytes\n");
    EXPECT_TRUE(std::regex_match(report, expected)) << report;
}

// A release too many must leave the live count at zero. If it went below, the count of 1 and the
// reused address at the end would not come out.
TEST(ModuleBuffer, ReleaseWithNothingLiveChangesNothing) {
    const std::string report = run_child([] {
        LM_Phapi::AlignedBufFree(nullptr);
        auto* a = static_cast<uint8_t*>(LM_Phapi::AlignedBufGet(8));
        LM_Phapi::AlignedBufFree(a);
        auto* b = static_cast<uint8_t*>(LM_Phapi::AlignedBufGet(8));
        return std::to_string(a == b) + " live " + std::to_string(LM_Phapi::LiveElements()) + "\n" +
               join(debug_texts());
    });
    // The message appears once, for the first release; the later release of a live element is
    // silent.
    EXPECT_EQ(report, "1 live 1\nLM_Phapi::AlignedBufFree: no element to release\n");
}

// ---- socket masks and the fail status ----

TEST(SocketMasks, GangAndSingleModes) {
    // One body covers both modes because single mode starts from the registers that gang mode
    // left.
    const std::string report = run_child([] {
        MiniPlatform p;
        theLM_Phapi.LMRegisterAPI(&p.host());
        const bus::BusAddr r5(host::kReg5Addr), r6(host::kReg6Addr);
        char b[160];
        std::string out;
        // Mask 0x5 lands in bits 12 to 15 of register 6. The socket mask reads 0xA, since
        // neighbouring positions are swapped in pairs: bits 0 and 2 become bits 1 and 3.
        theLM_Phapi.SetGangSktMode(0x5);
        std::snprintf(b, sizeof b, "gang r5 0x%04X r6 0x%04X duts 0x%X sockets 0x%X\n", bus::peek(r5, 2),
                      bus::peek(r6, 2), ActiveDUTMaskGet(), ActiveSocketMaskGet());
        out += b;
        bus::poke(r6, 2, 0x08A5);  // bits 0-7 and 11 kept, 8-9 replaced
        // From 0x08A5 the register becomes 0x4AA5: 0x08A5 survives except for bits 8 and 9, which
        // now hold 2, and the top nibble changes from 0 to 4. Register 5 gains 0x0200, which gang
        // mode had left clear.
        theLM_Phapi.SetSingleSktMode(3);
        uint16_t dut = 0, socket = 0;
        const bool single = theLM_Phapi.ActiveReadDUTGet(&dut);
        theLM_Phapi.ActiveReadSocketGet(&socket);
        std::snprintf(b, sizeof b, "single r5 0x%04X r6 0x%04X dut %u socket %u single %d\n", bus::peek(r5, 2),
                      bus::peek(r6, 2), dut, socket, single);
        out += b;
        // 16 is the first value beyond a four-bit mask.
        for (uint16_t bad : {uint16_t{16}}) {
            try {
                theLM_Phapi.SetGangSktMode(bad);
            } catch (const FlashProgError& e) {
                out += "gang " + error_of(e) + "\n";
            }
        }
        try {
            // Out of range for a single socket, and refused with the same code and missing text as
            // the gang mask.
            theLM_Phapi.SetSingleSktMode(5);
        } catch (const FlashProgError& e) {
            out += "single " + error_of(e) + "\n";
        }
        return out;
    });
    EXPECT_EQ(report,
              "gang r5 0x0000 r6 0x5000 duts 0x5 sockets 0xA\n"
              "single r5 0x0200 r6 0x4AA5 dut 3 socket 2 single 1\n"
              "gang 39 [LM_Phapi] <no text>\nsingle 39 [LM_Phapi] <no text>\n");
}

TEST(FailStatus, TimeOutBitsNeverReachBeyondTheFourEntries) {
    const std::string report = run_child([] {
        MiniPlatform p;
        theLM_Phapi.LMRegisterAPI(&p.host());
        // All eight bits are set but there are four entries, so bits 4 to 7 must be ignored.
        // 0x1234 is reported as 4660.
        theLM_Phapi.SocketFailStatusSet(AlgorithmTypes::DEV_OP_VERIFY, 0xFF, 0x1234);
        theLM_Phapi.SocketFailStatusSet(AlgorithmTypes::DEV_OP_PROGRAM, 0x20, 0x99);  // bit 5 only: no entry
        std::string out;
        for (int d = 0; d < 4; ++d) {
            AlgorithmTypes::DEV_OP_E op;
            uint64_t a = 0;
            theLM_Phapi.SocketFailStatusGet(d, op, a);
            out += std::to_string(op) + ":" + std::to_string(a) + " ";
        }
        // The indexes just outside 0 to 3. The two bounds are separate assertions, so their texts
        // differ.
        for (int d : {-1, 4}) {
            try {
                AlgorithmTypes::DEV_OP_E op;
                uint64_t a;
                theLM_Phapi.SocketFailStatusGet(d, op, a);
            } catch (const FlashProgError& e) {
                out += "\n" + error_of(e);
            }
        }
        theLM_Phapi.SocketFailStatusClear();
        AlgorithmTypes::DEV_OP_E op;
        // Preset to 1 so that the zero reported after the clear must have been written by the
        // call.
        uint64_t a = 1;
        theLM_Phapi.SocketFailStatusGet(2, op, a);
        return out + "\ncleared " + std::to_string(op) + ":" + std::to_string(a);
    });
    EXPECT_EQ(report,
              "5:4660 5:4660 5:4660 5:4660 \n32 [LM_Phapi] assert failed: nDUT>=0\n"
              "32 [LM_Phapi] assert failed: nDUT<MAX_SOCKET_NUM\ncleared 23:0");
}

// ---- before a host is registered ----

TEST(NoHost, EntriesAnswerSafelyAndErrorsArePrinted) {
    const std::string report = run_child([] {
        std::string out;
        // Registering null is accepted and leaves the wrapper without a host.
        theLM_Phapi.LMRegisterAPI(nullptr);
        // Initialising twice must print the missing-host line once, not at each attempt.
        theLM_Phapi.Initialize();
        theLM_Phapi.Initialize();
        // An arbitrary start value: the failed read returns false and leaves the caller's variable
        // at 77.
        uint16_t dut = 77;
        out += "masks " + std::to_string(ActiveDUTMaskGet()) + " " + std::to_string(ActiveSocketMaskGet()) + " ver " +
               std::to_string(theLM_Phapi.FPGAVerGet()) + "\n";
        out += "read " + std::to_string(theLM_Phapi.ActiveReadDUTGet(&dut)) + " " + std::to_string(dut) + "\n";
        out += "bases " + std::to_string(SingleSktBaseAddrGet().value()) + " " +
               std::to_string(GangSktBaseAddrGet().value()) + " evt " + std::to_string(SysEvtChk()) + "\n";
        // These three refused values raise error 39 when a host is present. Without one they print
        // an error line and return, so the body goes on.
        theLM_Phapi.SetFPGAAccessWS(16);
        theLM_Phapi.SetGangSktMode(16);
        theLM_Phapi.SetSingleSktMode(9);
        // Both outputs are preset to values other than the defaults. Index 7 is out of range, yet
        // they come back as 23 and 0, the cleared state, and the assertion is printed.
        AlgorithmTypes::DEV_OP_E op = AlgorithmTypes::DEV_OP_PROGRAM;
        uint64_t a = 5;
        theLM_Phapi.SocketFailStatusGet(7, op, a);
        out += "status " + std::to_string(op) + ":" + std::to_string(a) + "\n";
        Post2EvtLog("to the debug port\nsecond");
        try {
            // An error raised by the caller is different from the wrapper's own refusals: it is
            // printed and still thrown without a host, so "returned" must not appear.
            ExcErrorMsg(552, 12, "somefile", "broken");
            out += "returned\n";
        } catch (const FlashProgError& e) {
            out += "thrown " + error_of(e) + "\n";
        }
        out += "initialized " + std::to_string(LM_Phapi::m_initialized) + "\n";
        return out + join(debug_texts());
    });
    const std::regex expected(
        "masks 0 0 ver 0\nread 0 77\nbases 0 0 evt 0\nstatus 23:0\nthrown 552 \\[somefile\\] broken\ninitialized 0\n"
        "LM_Phapi::Initialize: no host interface registered\n"
        "Error at LM_Phapi line [0-9]+\n"
        "Error at LM_Phapi line [0-9]+\n"
        "Error at LM_Phapi line [0-9]+\n"
        "Error at LM_Phapi line [0-9]+: assert failed: nDUT<MAX_SOCKET_NUM\n"
        "to the debug port\nsecond\n"
        "Error at somefile line 12: broken\n");
    EXPECT_TRUE(std::regex_match(report, expected)) << report;
}

TEST(Clock, MillisecondsKeepCountingAcrossTheWrap) {
    const std::string report = run_child([] {
        // The clock behind ClockMS is a 32-bit count at 1000 per millisecond, and this value sets
        // it 4096 counts before its wrap.
        ose::vclock_set(0xFFFFF000ull * 1000);
        const uint32_t before = theLM_Phapi.ClockMS();
        // 4096 counts after the wrap. A full turn adds 4294967 ms, so the result is 4294967 + 4 =
        // 4294971, which is 8 ms after the first reading of 4294963.
        ose::vclock_set((0x100000000ull + 0x1000) * 1000);
        const uint32_t after = theLM_Phapi.ClockMS();
        // Read again at the same time: the wrap already counted must not be added a second time.
        const uint32_t again = theLM_Phapi.ClockMS();
        return std::to_string(before) + " " + std::to_string(after) + " " + std::to_string(again);
    });
    EXPECT_EQ(report, std::to_string(0xFFFFF000u / 1000) + " " + std::to_string(0x1000 / 1000 + 4294967u) + " " +
                          std::to_string(0x1000 / 1000 + 4294967u));
}

}  // namespace

// ---- register setters ----

namespace {

// One setter call on registers preset to a known pattern, and the register
// values it leaves (reg 5, 6, 26, scope, 8, 21).
struct RegCase {
    const char* name;
    std::function<void()> call;
    // Varies by case because bit 0x0800, the byte swap, changes what the address-shift setter
    // writes.
    uint16_t r6Before;
    const char* want;
};

class RegisterSetters : public ::testing::TestWithParam<RegCase> {};

// The presets have bits set that the setters do not own, so a setter that writes a whole register
// instead of its own bits is caught.
TEST_P(RegisterSetters, TouchTheirBitsOnly) {
    const RegCase t = GetParam();
    const std::string report = run_child([t] {
        MiniPlatform p;
        theLM_Phapi.LMRegisterAPI(&p.host());
        const bus::BusAddr r5 = p.host().HWRegAddrGet(5), r6 = p.host().HWRegAddrGet(6),
                           r26 = p.host().HWRegAddrGet(26), r8 = p.host().HWRegAddrGet(8),
                           r21 = p.host().HWRegAddrGet(21);
        // The scope register has no number of its own here; it lies at offset 0xC in the same 64
        // KB page as register 6.
        const bus::BusAddr scope((r6.value() & 0xFFFF0000u) + 0xC);
        // The presets come after registration, so nothing written during initialisation can show
        // up in the comparison.
        bus::poke(r5, 2, 0x0101);
        bus::poke(r6, 2, t.r6Before);
        bus::poke(r26, 2, 0x0404);
        bus::poke(scope, 2, 0x0001);
        bus::poke(r8, 4, 0x00000008u);
        bus::poke(r21, 4, 0x12AB3456u);
        t.call();
        char b[160];
        std::snprintf(b, sizeof b, "r5 %04X r6 %04X r26 %04X scope %04X r8 %08X r21 %08X", bus::peek(r5, 2),
                      bus::peek(r6, 2), bus::peek(r26, 2), bus::peek(scope, 2), bus::peek(r8, 4), bus::peek(r21, 4));
        return std::string(b);
    });
    EXPECT_EQ(report, t.want) << t.name;
}

// An arbitrary byte that is easy to find again: it replaces 0xAB in bits 16 to 23 of register 21.
const auto kOsc = static_cast<AlgorithmTypes::OSC_FREQ_E>(0x5A);

// Each row lists all six registers, so side effects show too. Set32BitAddressShift works on two
// bits of register 26: mode 1 leaves 0x0400 set, mode 0 clears it and sets 0x0002, other modes
// leave both clear. Switching the oscillator on sets 0x1000 in register 5 and the frequency in
// register 21, while switching it off sets only the top bit of register 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegisterSetters,
    ::testing::Values(
        RegCase{"ByteSwapOn", [] { theLM_Phapi.EnableHWByteSwap(true); }, 0x0001,
                "r5 0101 r6 0801 r26 0404 scope 0001 r8 00000008 r21 12AB3456"},
        RegCase{"ByteSwapOff", [] { theLM_Phapi.EnableHWByteSwap(false); }, 0x0801,
                "r5 0101 r6 0001 r26 0404 scope 0001 r8 00000008 r21 12AB3456"},
        RegCase{"GngWsOn", [] { theLM_Phapi.SetGNGWSBit(true); }, 0x0001,
                "r5 0181 r6 0001 r26 0404 scope 0001 r8 00000008 r21 12AB3456"},
        RegCase{"ScopePinOnThroughThePlainFunction", [] { ScopePinSet(true); }, 0x0001,
                "r5 0101 r6 0001 r26 0404 scope 0081 r8 00000008 r21 12AB3456"},
        RegCase{"ScopePinOff", [] { theLM_Phapi.ScopePinSet(false); }, 0x0001,
                "r5 0101 r6 0001 r26 0404 scope 0001 r8 00000008 r21 12AB3456"},
        RegCase{"AddressShiftOn", [] { theLM_Phapi.EnableAddressShift(true); }, 0x0001,
                "r5 0101 r6 0001 r26 0406 scope 0001 r8 00000008 r21 12AB3456"},
        // With the byte swap on, the shift bit is inverted.
        RegCase{"AddressShiftOnUnderByteSwap", [] { theLM_Phapi.EnableAddressShift(true); }, 0x0801,
                "r5 0101 r6 0801 r26 0404 scope 0001 r8 00000008 r21 12AB3456"},
        RegCase{"AddressShift32Mode1", [] { theLM_Phapi.Set32BitAddressShift(1); }, 0x0001,
                "r5 0101 r6 0001 r26 0404 scope 0001 r8 00000008 r21 12AB3456"},
        RegCase{"AddressShift32Mode0", [] { theLM_Phapi.Set32BitAddressShift(0); }, 0x0001,
                "r5 0101 r6 0001 r26 0006 scope 0001 r8 00000008 r21 12AB3456"},
        RegCase{"AddressShift32Other", [] { theLM_Phapi.Set32BitAddressShift(2); }, 0x0001,
                "r5 0101 r6 0001 r26 0004 scope 0001 r8 00000008 r21 12AB3456"},
        RegCase{"OscillatorOn", [] { theLM_Phapi.OSC_Control_A31(true, kOsc); }, 0x0001,
                "r5 1101 r6 0001 r26 0404 scope 0001 r8 00000008 r21 125A3456"},
        RegCase{"OscillatorOff", [] { theLM_Phapi.OSC_Control_A31(false, kOsc); }, 0x0001,
                "r5 0101 r6 0001 r26 0404 scope 0001 r8 80000008 r21 12AB3456"}),
    [](const auto& i) { return std::string(i.param.name); });

// Callbacks run at the wrapper's initialisation, ten at most; the debug
// allocation records keep their order and close gaps.
int g_calls = 0;
// The counter starts at zero in the child, because the parent never runs this callback.
void CountCall() { ++g_calls; }

TEST(InitCallbacks, RunAtInitialisationTenAtMost) {
    const std::string report = run_child([] {
        // Callbacks have to be set before the host is registered, since registration is what runs
        // them. The eleventh finds the table full and is dropped with a message.
        for (int i = 0; i < 11; ++i) theLM_Phapi.InitCallbackSet(&CountCall);
        MiniPlatform p;
        theLM_Phapi.LMRegisterAPI(&p.host());
        std::string out = "calls " + std::to_string(g_calls) + "\n";
        for (const std::string& l : debug_texts())
            if (l.find("InitializeCallBack") != std::string::npos || l.find("Max exceeded") != std::string::npos)
                out += l + "\n";
        return out;
    });
    // The overflow line comes first: it is printed while the callbacks are being set, before any
    // of them runs.
    std::string want = "calls 10\nLM_Phapi::InitCallbackSet: Max exceeded\n";
    for (int i = 0; i < 10; ++i) want += "LM_Phapi: InitializeCallBack_" + std::to_string(i) + "\n";
    EXPECT_EQ(report, want);
}

TEST(MallocRecords, AddRemoveDump) {
    const std::string report = run_child([] {
        // The variables are only there for their distinct addresses, which serve as the keys of
        // the records.
        int a = 0, b = 0, c = 0;
        const std::string longName(150, 'f');
        AddMallocInfo(&a, 10, "a.cpp");
        AddMallocInfo(&b, 20, longName.c_str());
        AddMallocInfo(&c, 30, "c.cpp");
        RemoveMallocInfo(&a);
        RemoveMallocInfo(&a);  // absent: nothing
        // Drops whatever adding and removing printed, so that the report holds the dump alone.
        ose::debug_clear();
        DumpMallocInfo();
        std::string out;
        // Addresses change from run to run, so they are replaced by P before the comparison.
        for (const std::string& l : debug_texts()) out += std::regex_replace(l, std::regex("0x[0-9A-F]+"), "P") + "\n";
        return out;
    });
    // File names are cut to 100 characters.
    EXPECT_EQ(report, "DumpMallocInfo:\nMALLOC: p=P, " + std::string(100, 'f') + " line 20\nMALLOC: p=P, c.cpp line 30\n");
}

}  // namespace
