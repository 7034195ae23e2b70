// Common set-up for the shell tests: every test starts and ends with an empty
// shell, and fails when a process ended by an uncaught error unless the test
// expects it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/include/ByteOrder.h"
#include "platform/ose/ose.h"
#include "platform/ose/shell.h"

class ShellTest : public ::testing::Test {
public:
    void SetUp() override {
        ose::shutdown();
        ose::debug_clear();
        ose::diagnostics_clear();
    }
    void TearDown() override {
        ose::shutdown();
        if (!expect_guard_) {
            EXPECT_FALSE(ose::guard_fired());
        }
        ose::debug_clear();
        ose::diagnostics_clear();
    }

    static bool has_diag(const std::string& part) {
        for (const auto& d : ose::diagnostics()) {
            if (d.text.find(part) != std::string::npos) return true;
        }
        return false;
    }
    static uint32_t signo(SIGNAL* s) {
        return load_be32(sig_bytes(s));
    }
    static void send_new(uint32_t number, PROCESS to, OSBUFSIZE size = 8) {
        SIGNAL* s = alloc(size, number);
        send(&s, to);
    }
    static PROCESS spawn(const std::string& name, std::function<void()> body) {
        return ose::create_process(name, 20, 0x1000, std::move(body));
    }
    // Returns once `pid` is blocked in receive with nothing it would take, or
    // has ended; fails when it never gets there.
    static void wait_idle(PROCESS pid) {
        static const SIGSELECT kNothing[] = {1, 0xFFFFFFF0u};
        bool timed_out = false;
        SIGNAL* s = ose::wait_answer_or_idle(kNothing, pid, 60000, &timed_out);
        EXPECT_EQ(s, nullptr);
        EXPECT_FALSE(timed_out);
    }

    static void wait_ended(PROCESS pid) {
        EXPECT_TRUE(ose::wait_ended(pid, 60000));
    }

protected:
    bool expect_guard_ = false;
};
