// The debug print: lines assembled per process, the raw stream, flushing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/ose/shell_fixture.h"

namespace {

using Debug = ShellTest;

// Checks how printed text becomes recorded lines: pieces gather per process until a line feed
// closes them, while the raw stream keeps the text in the order of the calls. A flush or a
// shutdown records an unfinished piece with terminated false. texts_of() picks the lines of one
// process in recorded order, so output of several processes can be compared separately.
std::vector<std::string> texts_of(const std::string& process) {
    std::vector<std::string> out;
    for (const auto& l : ose::debug_lines()) {
        if (l.process == process) out.push_back(l.text);
    }
    return out;
}

TEST_F(Debug, PiecesFormOneLine) {
    dbgprintf("StdNand::WriteNewBadBlocks(): Marking New Bad Blocks:");
    for (int d = 0; d < 2; ++d) dbgprintf("DUT%d-%d, ", d, 10 + d);
    dbgwrite("\n");
    const auto lines = ose::debug_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].process, "host");
    EXPECT_EQ(lines[0].text, "StdNand::WriteNewBadBlocks(): Marking New Bad Blocks:DUT0-10, DUT1-11, ");
    EXPECT_TRUE(lines[0].terminated);
}

TEST_F(Debug, OneTextMaySplitIntoSeveralLines) {
    // The three line feeds close "a", "b" and an empty line. The "c" has none, so it stays pending
    // until the flush.
    dbgwrite("a\nb\n\nc");
    const auto lines = ose::debug_lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "a");
    EXPECT_EQ(lines[1].text, "b");
    EXPECT_EQ(lines[2].text, "");
    ose::debug_flush();
    const auto flushed = ose::debug_lines();
    ASSERT_EQ(flushed.size(), 4u);
    EXPECT_EQ(flushed[3].text, "c");
    EXPECT_FALSE(flushed[3].terminated);
    EXPECT_EQ(ose::debug_raw(), "a\nb\n\nc");
}

// Two processes print alternately inside their lines (the order forced by
// signals): the raw stream interleaves, the recorded lines do not.
TEST_F(Debug, TwoProcessesDoNotMixInsideALine) {
    const PROCESS host = current_process();
    static const SIGSELECT any[] = {0};
    const PROCESS second = spawn("second", [host] {
        SIGNAL* s = receive(any);
        // The id comes from the signal because `first` is created after this process and cannot be
        // captured here.
        const PROCESS first = sender(&s);
        free_buf(&s);
        dbgwrite("b1 ");
        send_new(1, first);
        s = receive(any);
        free_buf(&s);
        dbgwrite("b2\n");
        send_new(2, host);
    });
    const PROCESS first = spawn("first", [second] {
        dbgwrite("a1 ");
        send_new(1, second);
        SIGNAL* s = receive(any);
        free_buf(&s);
        dbgprintf("a%d\n", 2);
        send_new(1, second);
    });
    static const SIGSELECT done[] = {1, 2};
    SIGNAL* s = receive(done);
    free_buf(&s);
    wait_ended(first);
    EXPECT_EQ(ose::debug_raw(), "a1 b1 a2\nb2\n");
    EXPECT_EQ(texts_of("first"), std::vector<std::string>{"a1 a2"});
    EXPECT_EQ(texts_of("second"), std::vector<std::string>{"b1 b2"});
}

TEST_F(Debug, ShutdownRecordsPendingLinesUnterminated) {
    const PROCESS p = spawn("quiet", [] { dbgwrite("half a line"); });
    wait_ended(p);
    // Ending the process does not record its half line; that happens at the shutdown below.
    EXPECT_TRUE(ose::debug_lines().empty());
    ose::shutdown();
    const auto lines = ose::debug_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].process, "quiet");
    EXPECT_EQ(lines[0].text, "half a line");
    EXPECT_FALSE(lines[0].terminated);
}

TEST_F(Debug, LongFormattedTextIsKeptWhole) {
    // The recorded line has 3011 characters: 3000 of x, the bar and ten digits. Cutting it short
    // would lose the number at its end.
    const std::string big(3000, 'x');
    dbgprintf("%s|%u\n", big.c_str(), 0xFFFFFFFFu);
    const auto lines = ose::debug_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, big + "|4294967295");
}

TEST_F(Debug, ClearForgetsLinesAndPendingText) {
    // Both parts must go. If the pending piece survived, the next line would read "pendingnew".
    dbgwrite("old\npending");
    ose::debug_clear();
    dbgwrite("new\n");
    const auto lines = ose::debug_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "new");
    EXPECT_EQ(ose::debug_raw(), "new\n");
}

}  // namespace
