// The FlashFX Pro 3.0 copies through whole program jobs on four simulated
// sockets with different factory bad blocks: each socket's map pages
// byte-exact where its own bad blocks put them, and the image blocks where
// an independent replacement rule puts them.
#include <gtest/gtest.h>

#include <algorithm>

#include "bbm/codes/Monahans_ECC.h"
#include "tests/bbm/schemes/flashfx_monahans/FlashFxTestUtil.h"
#include "tests/support/JobRig.h"

namespace {

using ffxtest::Bytes;
using jobrig::Checks;
using jobrig::JobRun;
using montest::Slice;

std::string Dut(int d) { return "DUT " + std::to_string(d); }

// The MarvelECC rule on physical blocks: from the top, a bad block is given
// up, a good one over a bad one too; the next two are the map pair; bad user
// blocks take the good blocks below, in ascending order.
ffxtest::FxMap MvEccMap(uint32_t n, std::vector<uint32_t> bad) {
    std::sort(bad.begin(), bad.end());
    auto is_bad = [&bad](uint32_t b) { return std::binary_search(bad.begin(), bad.end(), b); };
    ffxtest::FxMap m;
    uint32_t top = n - 1;
    while (is_bad(top) || is_bad(top - 1)) {
        const uint32_t drop = is_bad(top) ? 1 : 2;
        for (uint32_t i = 0; i < drop; ++i) m.entries[n - 1 - top + i] = 0x7FFFFFFE;
        top -= drop;
    }
    m.lower = top - 1;
    m.entries[n - 1 - top] = m.entries[n - top] = 0x7FFFFFFF;
    uint32_t next = top - 2;
    for (uint32_t b : bad) {
        if (b >= n - 24) continue;
        for (; is_bad(next); --next) m.entries[n - 1 - next] = 0x7FFFFFFE;
        m.entries[n - 1 - next] = 0x80000000u | b;
        m.replaced[b] = next--;
    }
    return m;
}

// DUT 3's 1022 gives up 1023 with it, 1020 then 1021: the pair is 1018/1019.
const jobrig::BadSets kFour = {{{3, 1023}, {5, 6, 1010}, {}, {2, 1022, 1020}}};

TEST(FlashFxCopiesJob, MarvelEccMapsAndReplacementsPerSocket) {
    jobrig::Job job;
    job.scheme = 142;
    job.factory_bad = kFour;
    job.blocks = {{0, 7}};
    const std::string failures = jobrig::RunJob(job, [&](const JobRun& run, Checks& c) {
        c.eq(jobrig::MiscompareText(run.report), std::string("none"), "failure reports");
        for (const auto& o : run.report.operations) c.eq(jobrig::OpText(run.report, o.name), std::string("pass"), o.name);
        for (int d = 0; d < 4; ++d) {
            const ffxtest::FxMap m = MvEccMap(1024, kFour[d]);
            for (int copy = 0; copy < 2; ++copy) {
                const Bytes got = jobrig::ReadPage(run.devices.dut(d), m.lower + static_cast<uint32_t>(copy), 0);
                const Bytes want = ffxtest::MapPage(ffxtest::Header(1000, 17, 2048, 24, copy), 2112, 2048, m.entries);
                const std::string what = Dut(d) + " map copy " + std::to_string(copy);
                c.eq(ref::ToHex(Slice(got, 0, 2088)), ref::ToHex(Slice(want, 0, 2088)), what);
                for (uint32_t s = 0; s < 4; ++s) {
                    uint8_t code[6];
                    ECC_Monahans_6BYTE(want.data() + 512 * s, code, 1);
                    c.eq(ref::ToHex(Slice(got, 2088 + 6 * s, 6)), ref::ToHex(Bytes(code, code + 6)),
                         what + " sector code " + std::to_string(s));
                }
            }
            for (uint32_t k = 0; k < 8; ++k) {
                const auto r = m.replaced.find(k);
                jobrig::ExpectBlock(c, run, d, k, r == m.replaced.end() ? k : r->second);
            }
            for (uint32_t b : kFour[d]) c.expect(jobrig::Untouched(run.devices.dut(d), b), Dut(d) + " bad block touched");
        }
    });
    EXPECT_EQ(failures, "");
}

}  // namespace
