// The socket table and the failure-report policy.
#include <gtest/gtest.h>

#include "tests/platform/host/host_fixture.h"

namespace {

using AlgorithmTypes::DEV_OP_E;
using host::MisCompareConfig;

using HostSocketTable = HostTest;

TEST_F(HostSocketTable, PopulatedSocketsStartActiveWithTheirBits) {
    cfg_.sockets = 0x5;  // DUT 0 and 2
    host::ReplacementHost& h = make();
    EXPECT_EQ(h.SocketStateGet(4), kSocketActive);
    EXPECT_EQ(h.SocketStateGet(3), kSocketEmpty);
    EXPECT_EQ(h.SocketStateGet(2), kSocketActive);
    EXPECT_EQ(h.SocketStateGet(1), kSocketEmpty);
    EXPECT_EQ(reg6() >> 12, 0x5);
}

TEST_F(HostSocketTable, SetAsideAndBackRestoresDut2) {
    host::ReplacementHost& h = make();
    bus::poke(bus::BusAddr(host::kReg6Addr), 2, 0xF123);  // low bits are not the table's
    h.SocketStateSet(4, 2);
    EXPECT_EQ(h.SocketStateGet(2), kSocketSetAside);
    EXPECT_EQ(reg6(), 0xB123);
    h.SocketStateSet(4, 2);  // stays set aside
    EXPECT_EQ(reg6(), 0xB123);
    h.SocketStateSet(1, 2);
    EXPECT_EQ(h.SocketStateGet(2), kSocketActive);
    EXPECT_EQ(reg6(), 0xF123);
    EXPECT_EQ(h.diagnostics().count(), 0u);
}

TEST_F(HostSocketTable, FailedSocketIsNotPutBack) {
    host::ReplacementHost& h = make();
    h.SocketStateSet(4, 2);  // module sets DUT 2 aside, then the host fails it
    EXPECT_EQ(h.MisCompare(AlgorithmTypes::DEV_OP_PROGRAM, 0x04, 0x1005, 0xC0), 1);
    EXPECT_EQ(h.SocketStateGet(2), kSocketFailed);
    h.SocketStateSet(1, 2);
    EXPECT_EQ(h.SocketStateGet(2), kSocketFailed);
    EXPECT_EQ(reg6() >> 12, 0xB);
    EXPECT_TRUE(h.diagnostics().contains("socket 2 is failed, not put back"));
    h.SocketStateSet(4, 2);
    EXPECT_EQ(h.SocketStateGet(2), kSocketFailed);
}

TEST_F(HostSocketTable, EmptySocketStaysOut) {
    cfg_.sockets = 0x1;
    host::ReplacementHost& h = make();
    h.SocketStateSet(1, 1);
    h.SocketStateSet(4, 1);
    EXPECT_EQ(h.SocketStateGet(1), kSocketEmpty);
    EXPECT_EQ(reg6() >> 12, 0x1);
    EXPECT_EQ(h.diagnostics().count(), 1u);
}

struct BadCall {
    int state;
    int socket;
};
class HostSocketMisuse : public HostTest, public ::testing::WithParamInterface<BadCall> {};

TEST_P(HostSocketMisuse, IsIgnoredWithADiagnostic) {
    host::ReplacementHost& h = make();
    h.SocketStateSet(GetParam().state, static_cast<uint16_t>(GetParam().socket));
    EXPECT_EQ(h.diagnostics().count(), 1u);
    EXPECT_EQ(reg6() >> 12, 0xF);
    for (int s = 1; s <= 4; ++s) EXPECT_EQ(h.SocketStateGet(static_cast<uint16_t>(s)), kSocketActive);
}

INSTANTIATE_TEST_SUITE_P(Calls, HostSocketMisuse,
                         ::testing::Values(BadCall{2, 3}, BadCall{0, 3}, BadCall{7, 1}, BadCall{4, 0},
                                           BadCall{1, 5}, BadCall{4, 0xFFFF}));

TEST_F(HostSocketTable, GetOfUnknownSocketAnswersZero) {
    host::ReplacementHost& h = make();
    EXPECT_EQ(h.SocketStateGet(0), 0);
    EXPECT_EQ(h.SocketStateGet(5), 0);
    EXPECT_EQ(h.diagnostics().count(), 2u);
}

// ---- failure reports ----

struct Report {
    uint32_t op;
    uint8_t mask;
    uint32_t address;
    uint16_t data;
    uint8_t answer;
};

struct PolicyCase {
    const char* name;
    MisCompareConfig::Kind kind;
    std::vector<MisCompareConfig::Step> script;
    uint8_t populated;
    std::vector<int> set_aside;  // DUTs the module set aside first
    std::vector<Report> reports;
    uint8_t failed_after;        // DUT mask failed by the host
};

class HostPolicy : public HostTest, public ::testing::WithParamInterface<PolicyCase> {};

TEST_P(HostPolicy, AnswersAndVerdicts) {
    const PolicyCase& c = GetParam();
    cfg_.sockets = c.populated;
    cfg_.miscompare.kind = c.kind;
    cfg_.miscompare.script = c.script;
    host::ReplacementHost& h = make();
    for (int d : c.set_aside) h.SocketStateSet(4, static_cast<uint16_t>(host::socket_of_dut(d)));
    for (size_t i = 0; i < c.reports.size(); ++i) {
        const Report& r = c.reports[i];
        EXPECT_EQ(h.MisCompare(static_cast<DEV_OP_E>(r.op), r.mask, r.address, r.data), r.answer) << "report " << i;
    }
    uint8_t failed = 0;
    for (int d = 0; d < 4; ++d)
        if (h.sockets().failed(d)) failed |= static_cast<uint8_t>(1u << d);
    EXPECT_EQ(failed, c.failed_after);
    EXPECT_EQ(h.policy().records().size(), c.reports.size());
    EXPECT_EQ((reg6() >> 12) & failed, 0);
}

using Steps = std::vector<MisCompareConfig::Step>;
INSTANTIATE_TEST_SUITE_P(
    Table, HostPolicy,
    ::testing::Values(
        PolicyCase{"default_one_dut", MisCompareConfig::kDefault, {}, 0xF, {}, {{3, 0x04, 0x1005, 0xC0, 1}}, 0x4},
        PolicyCase{"default_all_four",
                   MisCompareConfig::kDefault,
                   {},
                   0xF,
                   {},
                   {{3, 0x04, 0x1005, 0xC0, 1}, {3, 0x04, 0x2000, 0x00, 1}, {3, 0x03, 0x10, 1, 1}, {2, 0x08, 0, 0, 0}},
                   0xF},
        PolicyCase{"timeout_bits_name_duts", MisCompareConfig::kDefault, {}, 0x3, {}, {{3, 0x11, 0, 0, 1}}, 0x1},
        PolicyCase{"sm_timeout_all", MisCompareConfig::kDefault, {}, 0x3, {}, {{3, 0xFF, 0, 0, 0}}, 0x3},
        PolicyCase{"empty_dut_named", MisCompareConfig::kDefault, {}, 0x1, {}, {{3, 0x02, 0, 0, 1}}, 0x0},
        PolicyCase{"empty_mask", MisCompareConfig::kDefault, {}, 0xF, {}, {{3, 0x00, 0, 0, 1}}, 0x0},
        PolicyCase{"stop", MisCompareConfig::kStop, {}, 0xF, {}, {{3, 0x01, 0, 0, 0}}, 0x1},
        PolicyCase{"scripted",
                   MisCompareConfig::kScripted,
                   Steps{{1, false}, {0, false}},
                   0xF,
                   {},
                   {{3, 0x01, 0, 0, 1}, {3, 0x02, 0, 0, 0}, {3, 0x04, 0, 0, 1}},
                   0x7},
        PolicyCase{"scripted_record_only", MisCompareConfig::kScripted, Steps{{0, true}}, 0xF, {},
                   {{3, 0x01, 0, 0, 0}}, 0x0},
        PolicyCase{"one_dut_taking_part", MisCompareConfig::kDefault, {}, 0xF, {1, 2, 3}, {{3, 0x01, 0x4000, 0, 1}},
                   0x1}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(HostSocketTable, FirstFailureIsKeptAndSecondNotRecorded) {
    host::ReplacementHost& h = make();
    h.begin_operation("program");
    EXPECT_EQ(h.MisCompare(AlgorithmTypes::DEV_OP_PROGRAM, 0x04, 0x1005, 0xC0), 1);
    EXPECT_EQ(h.MisCompare(AlgorithmTypes::DEV_OP_VERIFY, 0x04, 0x3000, 0x11), 1);
    const auto& f = h.sockets().failures(2);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].op, 3u);
    EXPECT_EQ(f[0].address, 0x1005u);
    EXPECT_EQ(f[0].block, 1u);
    EXPECT_EQ(f[0].page, 5u);
    EXPECT_EQ(f[0].data, 0xC0);
    ASSERT_EQ(h.policy().records().size(), 2u);
    EXPECT_EQ(h.policy().records()[0].operation, "program");
}

TEST_F(HostSocketTable, ScriptedCallbackAfterTheList) {
    cfg_.miscompare.kind = MisCompareConfig::kScripted;
    cfg_.miscompare.script = {{1, false}};
    cfg_.miscompare.callback = [](uint32_t, uint8_t mask, uint32_t, uint16_t) -> uint8_t { return mask == 2 ? 0 : 1; };
    host::ReplacementHost& h = make();
    EXPECT_EQ(h.MisCompare(AlgorithmTypes::DEV_OP_ERASE, 0x01, 0, 0), 1);
    EXPECT_EQ(h.MisCompare(AlgorithmTypes::DEV_OP_ERASE, 0x02, 0, 0), 0);
    EXPECT_EQ(h.MisCompare(AlgorithmTypes::DEV_OP_ERASE, 0x04, 0, 0), 1);
    EXPECT_TRUE(h.sockets().failed(1));
}

}  // namespace
