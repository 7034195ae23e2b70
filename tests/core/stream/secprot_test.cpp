// The operations that only select die 0: Protect, VerifySecProt and
// ReadSecProt, on a table with two dies of different IDs; and their refusal
// before Initialize.
#include <gtest/gtest.h>

#include "platform/ose/shell.h"
#include "tests/core/stream/stream_helper.h"

namespace {

using namespace streamtest;

struct DieZeroCase {
    const char* name;
    int (*call)(StdNand&);
    const char* debug;  // the debug line, or null
};

class DieZeroOps : public ::testing::TestWithParam<DieZeroCase> {};

TEST_P(DieZeroOps, SelectDieZeroAndPass) {
    const DieZeroCase t = GetParam();
    RigSpec spec;
    spec.settings = {"Bad block handling type=1"};
    spec.dies = {NandDieInfo{0xA1, 8, 0, 511}, NandDieInfo{0xB2, 8, 512, 1023}};
    const std::string out = RunRig(spec, [&](Rig& rig, Checks& c) {
        const uint16_t id = _parms.devId;
        // Refused before Initialize.
        c.expect(!rig.op("before", [&] { t.call(rig.alg()); }), "ran before Initialize");
        c.eq(rig.error().code, 553u, "error before Initialize");
        _parms.devOptions |= 0x100u;
        c.expect(rig.op("initialize", [&] { rig.alg().Initialize(); }), "initialize " + rig.error().text);
        c.expect(rig.alg().SwitchToDie(1, nullptr), "die 1");
        c.eq(unsigned{_parms.devId}, 0xB2u, "die 1's ID");
        ose::debug_clear();
        int r = -1;
        c.expect(rig.op("op", [&] { r = t.call(rig.alg()); }), "raised " + rig.error().text);
        c.eq(r, 0, "result");
        c.eq(unsigned{_parms.devId}, 0xA1u, "die 0's ID");
        if (t.debug) c.expect(Debug().find(t.debug) != std::string::npos, "debug line");
        _parms.devOptions &= ~0x100u;
        _parms.devId = id;
    });
    EXPECT_EQ(out, "") << t.name;
}

INSTANTIATE_TEST_SUITE_P(
    Ops, DieZeroOps,
    ::testing::Values(DieZeroCase{"Protect", [](StdNand& a) { return a.Protect(); }, "StdNand::Protect()\n"},
                      DieZeroCase{"VerifySecProt", [](StdNand& a) { return a.VerifySecProt(); }, nullptr},
                      DieZeroCase{"ReadSecProt", [](StdNand& a) { return a.ReadSecProt(); }, nullptr}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
