// The start-up handshake over signals 3 and 4, each case in a fresh module
// life (a forked child).
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/LM_Phapi.h"
#include "core/include/ByteOrder.h"
#include "core/include/LoadModule.h"
#include "core/include/QSAlgorithm.h"
#include "platform/ose/ose.h"
#include "platform/ose/shell.h"
#include "tests/core/module_fixture.h"
#include "tests/support/ForkChild.h"

namespace {

using coretest::debug_texts;
using coretest::join;
using coretest::MiniPlatform;

const SIGSELECT kSel3[] = {1, 3};
const SIGSELECT kSel4[] = {1, 4};
const SIGSELECT kAny[] = {0};

void send_signal(PROCESS to, SIGSELECT no, OSBUFSIZE size = 4, uint32_t word = 0) {
    SIGNAL* s = alloc(size, no);
    if (size >= 8) store_be32(sig_bytes(s) + 4, word);
    send(&s, to);
}

uint32_t host_word(MiniPlatform& p) { return ptr_to_word(static_cast<ProgAPI*>(&p.host())); }

// The answer to a signal, or null when the module is idle with nothing to take.
SIGNAL* answer(const SIGSELECT* sel, PROCESS lm) { return ose::wait_answer_or_idle(sel, lm); }

// Waits until the module is blocked in receive again with nothing to take, so
// everything it printed after its last send is in the capture.
void settle(PROCESS lm) {
    static const SIGSELECT kNever[] = {1, 0x7FFF};
    SIGNAL* none = ose::wait_answer_or_idle(kNever, lm);
    if (none) free_buf(&none);
}

std::vector<std::string> settled_texts(PROCESS lm) {
    settle(lm);
    return debug_texts();
}

std::string describe_answer(SIGNAL* a) {
    if (!a) return "none";
    std::string s = "size " + std::to_string(sigsize(&a)) + " no " + std::to_string(load_be32(sig_bytes(a)));
    free_buf(&a);
    return s;
}

std::string run_child(const std::function<std::string()>& body) {
    const auto r = forkchild::run(body);
    EXPECT_TRUE(forkchild::Succeeded(r)) << r.describe();
    return r.report;
}

const std::vector<std::string> kNormal = {
    "QSAlgorithm Constructed",
    "StdNand CtorInit",
    "LmAlgInit():  Received ptr to ProgAPI",
    "LmAlgInit():  Sent ptr to QSAlgorithm.",
};

TEST(Handshake, NormalAnswerCarriesTheObject) {
    const std::string report = run_child([] {
        MiniPlatform p;
        const PROCESS lm = ose::load_module_start();
        send_signal(lm, 3, 8, host_word(p));
        SIGNAL* a = answer(kSel3, lm);
        std::string out;
        if (!a) return std::string("no answer");
        out += "size " + std::to_string(sigsize(&a)) + "\n";
        const uint8_t* b = sig_bytes(a);
        out += "head " + std::to_string(b[0]) + std::to_string(b[1]) + std::to_string(b[2]) + std::to_string(b[3]) + "\n";
        auto* alg = static_cast<QSAlgorithm*>(word_to_ptr(load_be32(b + 4)));
        free_buf(&a);
        if (!alg) return out + "null object";
        char type[64];
        std::snprintf(type, sizeof type, "type %u word 0x%X api %u\n", alg->AlgoTypeGet(), alg->AlgoTypeWord(),
                      alg->APITypeGet());
        out += type;
        out += join(settled_texts(lm));
        return out;
    });
    EXPECT_EQ(report, "size 8\nhead 0003\ntype 5 word 0x80000005 api 2\n" + join(kNormal));
}

TEST(Handshake, OtherSignalBeforeHandshakeIsReportedOnlyAfterIt) {
    const std::string report = run_child([] {
        MiniPlatform p;
        const PROCESS lm = ose::load_module_start();
        send_signal(lm, 7);
        send_signal(lm, 3, 8, host_word(p));
        SIGNAL* a = answer(kSel3, lm);
        const std::string first = describe_answer(a);
        // Let the module take the queued 7 and go idle.
        SIGNAL* none = answer(kAny, lm);
        return first + "\n" + describe_answer(none) + "\n" + join(settled_texts(lm));
    });
    std::vector<std::string> expected = kNormal;
    expected.push_back("LmAlgInit(): Received unknown signal");
    EXPECT_EQ(report, "size 8 no 3\nnone\n" + join(expected));
}

TEST(Handshake, TwoDestroySignalsAreBothAnsweredAndDestroyOnce) {
    const std::string report = run_child([] {
        MiniPlatform p;
        const PROCESS lm = ose::load_module_start();
        send_signal(lm, 3, 8, host_word(p));
        std::string out = describe_answer(answer(kSel3, lm)) + "\n";
        const uint32_t live_before = lm_buffer_live_elements();
        send_signal(lm, 4);
        out += describe_answer(answer(kSel4, lm)) + "\n";
        send_signal(lm, 4);
        out += describe_answer(answer(kSel4, lm)) + "\n";
        out += "live " + std::to_string(live_before) + " -> " + std::to_string(lm_buffer_live_elements()) + "\n";
        return out + join(settled_texts(lm));
    });
    std::vector<std::string> expected = kNormal;
    expected.push_back("QSAlg Destruct: manual delete from LM_Phapi buffer");
    expected.push_back("StdNand dtor");
    EXPECT_EQ(report, "size 8 no 3\nsize 4 no 4\nsize 4 no 4\nlive 1 -> 0\n" + join(expected));
}

TEST(Handshake, SignalThreeAfterHandshakeIsUnknownAndUnanswered) {
    const std::string report = run_child([] {
        MiniPlatform p;
        const PROCESS lm = ose::load_module_start();
        send_signal(lm, 3, 8, host_word(p));
        std::string out = describe_answer(answer(kSel3, lm)) + "\n";
        send_signal(lm, 3, 8, host_word(p));
        out += describe_answer(answer(kSel3, lm)) + "\n";
        return out + join(settled_texts(lm));
    });
    std::vector<std::string> expected = kNormal;
    expected.push_back("LmAlgInit(): Received unknown signal");
    EXPECT_EQ(report, "size 8 no 3\nnone\n" + join(expected));
}

TEST(Handshake, InvalidSignalThreeIsRefusedUntilAGoodOne) {
    const std::string report = run_child([] {
        MiniPlatform p;
        const PROCESS lm = ose::load_module_start();
        send_signal(lm, 3, 4);
        send_signal(lm, 3, 8, 0);
        send_signal(lm, 3, 8, host_word(p));
        std::string out = describe_answer(answer(kSel3, lm)) + "\n";
        out += describe_answer(answer(kSel3, lm)) + "\n";
        return out + join(settled_texts(lm));
    });
    const std::vector<std::string> expected = {
        "QSAlgorithm Constructed",
        "StdNand CtorInit",
        "LmAlgInit():  Invalid ptr to ProgAPI",
        "LmAlgInit():  Invalid ptr to ProgAPI",
        "LmAlgInit():  Received ptr to ProgAPI",
        "LmAlgInit():  Sent ptr to QSAlgorithm.",
    };
    EXPECT_EQ(report, "size 8 no 3\nnone\n" + join(expected));
}

TEST(Handshake, UnrecognisedBoardStillAnswersAndLeavesTheWrapperUninitialised) {
    const std::string report = run_child([] {
        MiniPlatform p("unrecognised");
        const PROCESS lm = ose::load_module_start();
        send_signal(lm, 3, 8, host_word(p));
        std::string out = describe_answer(answer(kSel3, lm)) + "\n";
        out += "initialized " + std::to_string(LM_Phapi::m_initialized) + "\n";
        send_signal(lm, 4);
        out += describe_answer(answer(kSel4, lm)) + "\n";
        out += "live " + std::to_string(lm_buffer_live_elements()) + "\n";
        return out + join(settled_texts(lm));
    });
    const std::regex expected(
        "size 8 no 3\ninitialized 0\nsize 4 no 4\nlive 0\n"
        "QSAlgorithm Constructed\nStdNand CtorInit\n"
        "LmAlgInit\\(\\):  Received ptr to ProgAPI\n"
        "Error at LM_Phapi line [0-9]+: unable to determine Controller Board type\n"
        "LmAlgInit\\(\\):  Sent ptr to QSAlgorithm.\n"
        "QSAlg Destruct: manual delete from LM_Phapi buffer\nStdNand dtor\n");
    EXPECT_TRUE(std::regex_match(report, expected)) << report;
}

struct RefusalCase {
    const char* name;
    uint32_t fill_elements;  // elements taken before start-up
    uint32_t fill_bytes;     // or one element of this size
    const char* error_pattern;
};

class AlgoCreateRefused : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(AlgoCreateRefused, LeavesSignalThreeUnansweredAndStillAnswersSignalFour) {
    const RefusalCase c = GetParam();
    const std::string report = run_child([c] {
        for (uint32_t i = 0; i < c.fill_elements; ++i) LM_Phapi::AlignedBufGet(8);
        if (c.fill_bytes) LM_Phapi::AlignedBufGet(c.fill_bytes);
        const uint32_t live = lm_buffer_live_elements();
        MiniPlatform p;
        const PROCESS lm = ose::load_module_start();
        send_signal(lm, 3, 8, host_word(p));
        std::string out = describe_answer(answer(kSel3, lm)) + "\n";
        send_signal(lm, 4);
        out += describe_answer(answer(kSel4, lm)) + "\n";
        out += lm_buffer_live_elements() == live ? "count unchanged\n" : "count changed\n";
        return out + join(settled_texts(lm));
    });
    const std::regex expected(std::string("none\nsize 4 no 4\ncount unchanged\n"
                                          "Error at LM_Phapi line [0-9]+: ") +
                              c.error_pattern +
                              "\nLmAlgInit\\(\\):  Unable to create algorithm.\n"
                              "LmAlgInit\\(\\): Received unknown signal\n");
    EXPECT_TRUE(std::regex_match(report, expected)) << report;
}

INSTANTIATE_TEST_SUITE_P(Cases, AlgoCreateRefused,
                         ::testing::Values(RefusalCase{"TooManyElements", 13, 0, "too many elements allocated"},
                                           RefusalCase{"NoRoom", 0, kPsHeapBytes - 100,
                                                       "unable to alloc [0-9]+ bytes"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
