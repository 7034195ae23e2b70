// The load-module start-up: refusals of a malformed configuration, and a real
// start of the module's process (in a child, since it begins the module life).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>

#include "core/include/ByteOrder.h"
#include "core/include/LoadModule.h"
#include "tests/platform/ose/shell_fixture.h"
#include "tests/support/ForkChild.h"

namespace {

// Checks that load_module_start() refuses a spoiled lm_configuration and, given the untouched one,
// creates the module's process with the configured attributes. The table rows edit the section in
// place, in its header words or its text, so the fixture saves the bytes before a test and puts
// them back afterwards. Header words are big-endian, with the text length at offset 8. The real
// start runs in a forked child, which keeps its effects out of the test process.
constexpr uint32_t kTextOffset = 68;

// Takes as many bytes as the length word says instead of looking for an end mark. It gives the
// rows their starting text, so it must run before the length is spoiled.
std::string config_text() {
    const uint32_t len = load_be32(lm_configuration.bytes + 8);
    return std::string(reinterpret_cast<const char*>(lm_configuration.bytes + kTextOffset), len);
}

// Clears the whole 4096-byte area first, so that a shorter text leaves no tail of the old one, and
// then stores the new length. The text must fit in those 4096 bytes.
void set_config_text(const std::string& text) {
    std::memset(lm_configuration.bytes + kTextOffset, 0, 4096);
    std::memcpy(lm_configuration.bytes + kTextOffset, text.data(), text.size());
    store_be32(lm_configuration.bytes + 8, static_cast<uint32_t>(text.size()));
}

// Changes the first match and returns the text as it was when `from` does not occur. A row whose
// pattern did not occur would therefore leave the configuration unspoiled.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Every test works on the module's own section and gives its bytes back.
class Loader : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        std::memcpy(saved_.data(), lm_configuration.bytes, saved_.size());
    }
    void TearDown() override {
        std::memcpy(lm_configuration.bytes, saved_.data(), saved_.size());
        ShellTest::TearDown();
    }
    // Holds the section with its header, since rows change header words as well as text.
    std::array<uint8_t, kLmconSize> saved_{};
};

struct Malformed {
    const char* name;
    // Called in the test body, after SetUp() has saved the section, and not while the table is
    // built.
    std::function<void()> spoil;
    const char* diag;
};

class LoaderMalformed : public Loader, public ::testing::WithParamInterface<Malformed> {};

TEST_P(LoaderMalformed, StartsNoProcess) {
    GetParam().spoil();
    // The probe's id marks where the id sequence stands. A process created by the refused start
    // would take probe + 1, and probe2 would then get a later id.
    const PROCESS probe = spawn("probe", [] {});
    EXPECT_EQ(ose::load_module_start(), 0u);
    EXPECT_FALSE(ose::process_info(probe + 1).exists);
    EXPECT_EQ(spawn("probe2", [] {}), probe + 1);
    EXPECT_TRUE(has_diag("load module: ")) << GetParam().name;
    EXPECT_TRUE(has_diag(GetParam().diag)) << GetParam().name;
    EXPECT_FALSE(ose::load_config().loaded);
    EXPECT_EQ(load_be32(lm_configuration.bytes + 20), 0u);  // not relocated
}

const Malformed kMalformed[] = {
    {"magic", [] { lm_configuration.bytes[0] = 0; }, "magic"},
    {"length_over_4096", [] { store_be32(lm_configuration.bytes + 8, 4097); }, "longer than its area"},
    {"area_over_4096", [] { store_be32(lm_configuration.bytes + 4, 0x1001); }, "larger than 4096"},
    {"no_final_line_feed", [] { store_be32(lm_configuration.bytes + 8, 269); }, "without line feed"},
    {"line_without_equals",
     [] { set_config_text(replaced(config_text(), "OSE_LM_POOL_SIZE=", "OSE_LM_POOL_SIZE:")); }, "not NAME=VALUE"},
    {"empty_name", [] { set_config_text(config_text() + "=1\n"); }, "not NAME=VALUE"},
    {"duplicate_name", [] { set_config_text(config_text() + "OSE_LM_MAIN_PRIORITY=21\n"); }, "given twice"},
    {"priority_not_a_number",
     [] { set_config_text(replaced(config_text(), "OSE_LM_MAIN_PRIORITY=20", "OSE_LM_MAIN_PRIORITY=2x")); },
     "OSE_LM_MAIN_PRIORITY is not a number"},
    {"stack_too_large",
     [] {
         // 0x100000000 is 2^32, one more than 32 bits can hold, so it is refused like a text that
         // is no number.
         set_config_text(replaced(config_text(), "OSE_LM_MAIN_STACK_SIZE=0x1000", "OSE_LM_MAIN_STACK_SIZE=0x100000000"));
     },
     "OSE_LM_MAIN_STACK_SIZE is not a number"},
    {"main_name_missing", [] { set_config_text(replaced(config_text(), "OSE_LM_MAIN_NAME=", "OSE_LM_MAIN_NAMX=")); },
     "OSE_LM_MAIN_NAME missing"},
    {"main_name_empty",
     [] { set_config_text(replaced(config_text(), "OSE_LM_MAIN_NAME=9D2A57E1", "OSE_LM_MAIN_NAME=")); },
     "OSE_LM_MAIN_NAME missing"},
    {"signal_sizes_not_a_list", [] { set_config_text(replaced(config_text(), "=8,16,", "=8;16,")); },
     "OSE_LM_SIGNAL_SIZES is not a list"},
    {"signal_size_below_4", [] { set_config_text(replaced(config_text(), "=8,16,", "=2,16,")); }, "below 4"},
    {"zero_byte_in_text", [] { lm_configuration.bytes[kTextOffset + 5] = 0; }, "zero byte"},
};

INSTANTIATE_TEST_SUITE_P(Configs, LoaderMalformed, ::testing::ValuesIn(kMalformed),
                         [](const ::testing::TestParamInfo<Malformed>& i) { return std::string(i.param.name); });

// The table's edits start from the module's own text: it must be the
// expected one, so that each row is refused for its own reason.
TEST_F(Loader, TheUnspoiledTextHasTheEightLines) {
    const std::string text = config_text();
    // The row no_final_line_feed depends on this size: its length of 269 drops just the last byte,
    // the line feed.
    EXPECT_EQ(text.size(), 270u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
}

// Starts the real module process in a fresh module life and reads back what
// the loader did.
TEST(LoaderStart, CreatesTheModuleProcessFromTheConfiguration) {
    // The findings come back as one text, because a failed expectation inside the child would not
    // be counted in the parent.
    const auto r = forkchild::run([] {
        std::ostringstream out;
        const PROCESS lm = ose::load_module_start();
        out << "started=" << (lm != 0);
        if (lm == 0) return out.str();
        const ose::ProcessInfo info = ose::process_info(lm);
        // The priority is written before std::hex, so it appears as decimal 20. The stream stays
        // in hex afterwards, which leaves the counts of eight unchanged.
        out << " name=" << info.name << " priority=" << info.priority << std::hex << " stack=0x" << info.stack;
        const uint32_t self = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&lm_configuration));
        out << " address=" << (load_be32(lm_configuration.bytes + 20) == self ? "ok" : "wrong");
        const ose::LoadConfig cfg = ose::load_config();
        out << " identity=" << cfg.identity << " pool=0x" << cfg.pool_size << " classes=" << cfg.signal_sizes.size()
            << " largest=0x" << (cfg.signal_sizes.empty() ? 0 : cfg.signal_sizes.back())
            << " stacks=" << cfg.stack_sizes.size() << " supervisor=" << cfg.supervisor_mode;
        // The module's process ends up waiting in receive.
        static const SIGSELECT nothing[] = {1, 0xFFFFFFF0u};
        bool timed_out = false;
        // The selection names a number that is not expected to arrive, so the wait ends when the
        // process blocks in receive or at the limit.
        ose::wait_answer_or_idle(nothing, lm, 60000, &timed_out);
        out << " idle=" << (!timed_out && ose::process_info(lm).blocked);
        // A second start within the same module life returns 0.
        out << " second=" << ose::load_module_start();
        ose::shutdown();
        // Read after the shutdown, so that an error raised while the process is being ended would
        // show as well.
        out << " guard=" << ose::guard_fired();
        return out.str();
    });
    ASSERT_TRUE(forkchild::Succeeded(r));
    EXPECT_EQ(r.report,
              "started=1 name=9D2A57E1 priority=20 stack=0x1000 address=ok identity=9D2A57E1 pool=0x8000 "
              "classes=8 largest=0x1000 stacks=8 supervisor=YES idle=1 second=0 guard=0");
}

}  // namespace
