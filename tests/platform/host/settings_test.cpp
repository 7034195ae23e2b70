// The settings store: line syntax, usage errors, --set, the number rules and
// both SFStringGet pointer conventions.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/host/Settings.h"
#include "tests/platform/host/host_fixture.h"

namespace {

using host::Settings;
using host::SettingsError;

struct NumberCase {
    const char* line;
    bool number;
    uint32_t value;
};

class HostSettingNumber : public HostTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(HostSettingNumber, ParsesOrRaises553) {
    const NumberCase& c = GetParam();
    host::ReplacementHost& h = make(std::string(c.line) + "\n");
    uint32_t v = 0x5A5A5A5A;
    if (c.number) {
        ASSERT_TRUE(h.SFValueGet("A", &v));
        EXPECT_EQ(v, c.value);
        EXPECT_TRUE(h.usage_errors().empty());
        return;
    }
    const std::string value = h.settings().peek("A")->value;
    const std::string msg = "setting \"A\" has value \"" + value + "\", which is not a number";
    try {
        h.SFValueGet("A", &v);
        FAIL() << "no raise for " << c.line;
    } catch (const FlashProgError& e) {
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.text, msg);
        EXPECT_EQ(e.file, "job.set");
        EXPECT_EQ(e.line, 1u);
    }
    EXPECT_EQ(v, 0x5A5A5A5Au);
    ASSERT_EQ(h.usage_errors().size(), 1u);
    EXPECT_EQ(h.usage_errors()[0], msg);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, HostSettingNumber,
    ::testing::Values(NumberCase{"A=10", true, 10}, NumberCase{"A=0x1F", true, 31}, NumberCase{"A=0X1f", true, 31},
                      NumberCase{"A=-1", true, 0xFFFFFFFFu}, NumberCase{"A=-2147483648", true, 0x80000000u},
                      NumberCase{"A=4294967295", true, 0xFFFFFFFFu}, NumberCase{"A=010", true, 10},
                      NumberCase{"A=0x00000000FFFFFFFF", true, 0xFFFFFFFFu}, NumberCase{" A = 12 ", true, 12},
                      NumberCase{"A=12\r", true, 12}, NumberCase{"A=4294967296", false, 0},
                      NumberCase{"A=0x100000000", false, 0}, NumberCase{"A=12a", false, 0},
                      NumberCase{"A=0x", false, 0}, NumberCase{"A=1 000", false, 0}, NumberCase{"A=+5", false, 0},
                      NumberCase{"A=-2147483649", false, 0}, NumberCase{"A=", false, 0},
                      NumberCase{"A=-", false, 0}, NumberCase{"A=0x1G", false, 0}));

TEST(HostSettingsLoad, CommentsBlankLinesAndTrimming) {
    Settings s;
    s.load_text("# comment\n\n   \t\n  # indented comment\n\tName With Blanks\t=  v a l  \r\nB=x=y\n", "f");
    ASSERT_NE(s.peek("Name With Blanks"), nullptr);
    EXPECT_EQ(s.peek("Name With Blanks")->value, "v a l");
    EXPECT_EQ(s.peek("Name With Blanks")->line, 5u);
    ASSERT_NE(s.peek("B"), nullptr);
    EXPECT_EQ(s.peek("B")->value, "x=y");  // split at the first '='
    EXPECT_EQ(s.entries().size(), 2u);
    EXPECT_EQ(s.peek("name with blanks"), nullptr);  // case-sensitive
}

struct BadText {
    const char* text;
    const char* where;
};

class HostSettingsUsage : public ::testing::TestWithParam<BadText> {};

TEST_P(HostSettingsUsage, NamesFileAndLineAndKeepsNothing) {
    Settings s;
    s.load_text("KEEP=1\n", "first");
    try {
        s.load_text(GetParam().text, "job.set");
        FAIL() << "accepted";
    } catch (const SettingsError& e) {
        EXPECT_EQ(std::string(e.what()).rfind(GetParam().where, 0), 0u) << e.what();
    }
    EXPECT_EQ(s.entries().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Lines, HostSettingsUsage,
                         ::testing::Values(BadText{"A=1\nno equals sign\n", "job.set:2: "},
                                           BadText{"A=1\n = 5\n", "job.set:2: "},
                                           BadText{"A=1\n#x\nA=2\n", "job.set:3: "},
                                           BadText{"A=1\r\nB=1\r\n B =2\r\n", "job.set:3: "}));

TEST(HostSettingsLoad, ZeroByteIsAUsageError) {
    Settings s;
    const std::string text("A=1\nB=x\0y\n", 10);
    try {
        s.load_text(text, "z.set");
        FAIL() << "accepted";
    } catch (const SettingsError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("z.set:2: ", 0), 0u) << e.what();
    }
}

TEST(HostSettingsLoad, DuplicateMessageNamesTheFirstPlace) {
    Settings s;
    try {
        s.load_text("X=1\nY=2\nX=3\n", "d.set");
        FAIL();
    } catch (const SettingsError& e) {
        EXPECT_STREQ(e.what(), "d.set:3: setting \"X\" given twice (first at d.set:1)");
    }
}

TEST(HostSettingsSet, ReplacesTheFileValueInEitherOrder) {
    Settings a;
    a.load_text("A=1\nB=2\n", "f");
    a.apply_set("A=7");
    EXPECT_EQ(a.peek("A")->value, "7");
    EXPECT_EQ(a.peek("A")->file, "--set");
    EXPECT_EQ(a.peek("B")->value, "2");

    Settings b;
    b.apply_set(" A = 7 ");
    b.load_text("A=1\n", "f");
    EXPECT_EQ(b.peek("A")->value, "7");
    EXPECT_EQ(b.entries().size(), 1u);
}

TEST(HostSettingsSet, SameNameTwiceAmongOptionsIsAUsageError) {
    Settings s;
    s.apply_set("A=1");
    s.apply_set("B=1");
    try {
        s.apply_set("A=2");
        FAIL();
    } catch (const SettingsError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("--set:3: ", 0), 0u) << e.what();
    }
    EXPECT_THROW(s.apply_set("no-equals"), SettingsError);
    EXPECT_EQ(s.peek("A")->value, "1");
}

TEST(HostSettingsSet, DuplicateInsideTheFileIsCaughtEvenWhenSetGivesTheName) {
    Settings s;
    s.apply_set("A=9");
    EXPECT_THROW(s.load_text("A=1\nA=2\n", "f"), SettingsError);
}

using HostSettings = HostTest;

TEST_F(HostSettings, AbsentSettingLeavesValueAndCountsReads) {
    host::ReplacementHost& h = make("Used=5\nMisspelt Nmae=1\n");
    uint32_t v = 77;
    EXPECT_FALSE(h.SFValueGet("Missing", &v));
    EXPECT_EQ(v, 77u);
    EXPECT_TRUE(h.SFValueGet("Used", &v));
    EXPECT_EQ(h.settings().unread(), std::vector<std::string>{"Misspelt Nmae"});
    EXPECT_FALSE(h.SFValueGet(nullptr, &v));
    EXPECT_EQ(h.diagnostics().count(), 1u);
}

TEST_F(HostSettings, StringGetWithNullPointerGivesAHostCopy) {
    host::ReplacementHost& h = make("T=0x12 text\n");
    char* p = nullptr;
    ASSERT_TRUE(h.SFStringGet("T", &p));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p, "0x12 text");
    // Zero-filled to at least 257 bytes: a caller reading 252 bytes stays inside.
    for (int i = 9; i < 257; ++i) ASSERT_EQ(p[i], '\0') << i;
    char* again = nullptr;
    ASSERT_TRUE(h.SFStringGet("T", &again));
    EXPECT_STREQ(again, "0x12 text");
}

TEST_F(HostSettings, StringGetIntoCallersBufferCutsAt256) {
    const std::string long_value(300, 'q');
    host::ReplacementHost& h = make("Short=abc\nLong=" + long_value + "\n");
    char buf[300];
    std::memset(buf, 'x', sizeof buf);
    char* p = buf;
    ASSERT_TRUE(h.SFStringGet("Short", &p));
    EXPECT_EQ(p, buf);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], 'x');  // nothing beyond the zero

    std::memset(buf, 'x', sizeof buf);
    ASSERT_TRUE(h.SFStringGet("Long", &p));
    EXPECT_EQ(p, buf);
    EXPECT_EQ(std::string(buf), std::string(256, 'q'));
    EXPECT_EQ(buf[257], 'x');
}

TEST_F(HostSettings, StringGetOfAbsentSettingWritesNothing) {
    host::ReplacementHost& h = make("A=1\n");
    char buf[8] = "keep";
    char* p = buf;
    EXPECT_FALSE(h.SFStringGet("B", &p));
    EXPECT_EQ(p, buf);
    EXPECT_STREQ(buf, "keep");
    char* q = nullptr;
    EXPECT_FALSE(h.SFStringGet("B", &q));
    EXPECT_EQ(q, nullptr);
}

TEST_F(HostSettings, StringGetAnswersNonNumericValuesWithoutRaising) {
    host::ReplacementHost& h = make("A=12a\n");
    char* p = nullptr;
    EXPECT_TRUE(h.SFStringGet("A", &p));
    EXPECT_STREQ(p, "12a");
    EXPECT_TRUE(h.usage_errors().empty());
}

}  // namespace
