// The FlashFX schemes and the Monahans FX41 composite through whole program
// jobs on four simulated sockets with different factory bad blocks: each
// socket's map pages byte-exact in the map blocks its own bad blocks give,
// and the image blocks where an independent replacement rule puts them.
#include <gtest/gtest.h>

#include <algorithm>

#include "bbm/schemes/flashfx_monahans/FlashFxMapPage.h"
#include "tests/bbm/schemes/flashfx_monahans/FlashFxTestUtil.h"
#include "tests/support/JobRig.h"

namespace {

using ffxtest::Bytes;
using jobrig::Checks;
using jobrig::JobRun;
using montest::Slice;

std::string Dut(int d) { return "DUT " + std::to_string(d); }

// The 4.1 spare: status 0x0F at 7, the code of each covered sector at 8 and 12.
void ExpectV41Spare(Checks& c, const Bytes& got, int d, bool marker) {
    uint8_t code[3];
    bbm::FlashFx41SectorCode(got.data(), code);
    const Bytes want(code, code + 3);
    // The three code bytes fill 8 to 10 and again 12 to 14. Byte 11 between the copies and
    // everything from 15 on must stay 0xFF, which the checks below pin, so a code written one byte
    // too far is caught.
    c.eq(ref::ToHex(Slice(got, 2048 + 8, 3)), ref::ToHex(want), Dut(d) + " first code");
    c.eq(ref::ToHex(Slice(got, 2048 + 12, 3)), ref::ToHex(want), Dut(d) + " second code");
    // With marker set, bytes 0 to 7 follow the composite's own pattern and byte 7 no longer reads
    // 0x0F; the code positions are the same in both forms.
    c.eq(ref::ToHex(Slice(got, 2048, 8)), std::string(marker ? "FF FF 8A 0C 13 0F BB BB" : "FF FF FF FF FF FF FF 0F"),
         Dut(d) + " spare 0..7");
    c.eq(ref::ToHex(Slice(got, 2048 + 15, 49)), ref::ToHex(Bytes(49, 0xFF)), Dut(d) + " spare 15..63");
    c.eq(static_cast<int>(got[2048 + 11]), 0xFF, Dut(d) + " spare 11");
}

// The flag v41 picks the spare check: sector codes and status for a 4.1 map page, an all-0xFF
// spare otherwise.
struct FxJob {
    uint32_t id;
    bool v41;
};

class FlashFxJob : public ::testing::TestWithParam<FxJob> {};

// DUT 3's 1020 and 1022 push the map pair down to 1018/1019.
const jobrig::BadSets kFour = {{{3, 1023}, {5, 6, 1010}, {}, {2, 1022, 1020}}};

// The checks go into Checks instead of gtest macros, so that one program run yields a single text
// with the mismatches of all four sockets, and that text must be empty at the end.
TEST_P(FlashFxJob, EachSocketHoldsItsOwnMapAndReplacements) {
    const FxJob s = GetParam();
    jobrig::Job job;
    job.scheme = s.id;
    job.factory_bad = kFour;
    job.blocks = {{0, 7}};
    const std::string failures = jobrig::RunJob(job, [&](const JobRun& run, Checks& c) {
        c.eq(jobrig::MiscompareText(run.report), std::string("none"), "failure reports");
        for (const auto& o : run.report.operations) c.eq(jobrig::OpText(run.report, o.name), std::string("pass"), o.name);
        for (int d = 0; d < 4; ++d) {
            // The expected layout is worked out per socket from its own bad list: 1024 blocks with
            // the top 24 reserved. DUT 0 has 1023 bad, so its map pair is 1021/1022 and block 3
            // goes to 1020. DUT 1 keeps the pair at 1022/1023 and sends 5 to 1021 and 6 to 1020.
            const ffxtest::FxMap m = ffxtest::ExpectedMap(1024, 24, kFour[d]);
            for (int copy = 0; copy < 2; ++copy) {
                // Copy 0 sits in the lower block of the pair and copy 1 in the block above it,
                // both in page 0.
                const Bytes got = jobrig::ReadPage(run.devices.dut(d), m.lower + static_cast<uint32_t>(copy), 0);
                // The header's 1000 is 1024 blocks less the 24 reserved, and 17 is the size code
                // of a 131072-byte block, 64 pages of 2048.
                const Bytes want = ffxtest::MapPage(ffxtest::Header(1000, 17, 2048, 24, copy), 2112, 2048, m.entries);
                c.eq(ref::ToHex(Slice(got, 0, 2048)), ref::ToHex(Slice(want, 0, 2048)),
                     Dut(d) + " map copy " + std::to_string(copy));
                if (s.v41) {
                    ExpectV41Spare(c, got, d, false);
                } else {
                    c.eq(ref::ToHex(Slice(got, 2048, 64)), ref::ToHex(Bytes(64, 0xFF)), Dut(d) + " spare");
                }
            }
            for (uint32_t k = 0; k < 8; ++k) {
                const auto r = m.replaced.find(k);
                // A block without an entry in the replacement map must be found at its own number;
                // one with an entry must be found in the reserved block given there.
                jobrig::ExpectBlock(c, run, d, k, r == m.replaced.end() ? k : r->second);
            }
            // Finding the data in the right place does not rule out an extra write elsewhere, so
            // each factory bad block is checked for having been left alone.
            for (uint32_t b : kFour[d]) c.expect(jobrig::Untouched(run.devices.dut(d), b), Dut(d) + " bad block touched");
        }
    });
    EXPECT_EQ(failures, "");
}

INSTANTIATE_TEST_SUITE_P(Schemes, FlashFxJob, ::testing::Values(FxJob{76, false}, FxJob{210, true}),
                         [](const ::testing::TestParamInfo<FxJob>& i) { return "Id" + std::to_string(i.param.id); });

// The Monahans rule: listed block b takes the c-th good block down from the
// top, c = listed blocks <= b.
uint32_t MonahansReplacement(const std::vector<uint32_t>& bad, uint32_t b) {
    // The block b must itself be in the list, which makes c at least 1. For {3, 1023} and b = 3
    // the count is 1; the walk passes over the bad 1023 and returns 1022.
    uint32_t c = 0;
    for (uint32_t x : bad) c += x <= b ? 1 : 0;
    for (uint32_t x = 1023;; --x) {
        // The order of the two conditions matters: c is counted down for good blocks alone,
        // because && skips the decrement when x is in the list. The loop has no lower bound and
        // relies on there being at least c good blocks.
        if (std::find(bad.begin(), bad.end(), x) == bad.end() && --c == 0) return x;
    }
}

// Each socket is split in three: blocks 0 to 5 follow the Monahans replacement rule, 6 to 1007
// form the FlashFX area with its own map and reserve, and the top 16 are the Monahans reserve.
TEST(Fx41MixJob, MonahansFrontAndFlashFxAreaPerSocket) {
    // DUT 1's 6 is the FlashFX area's block 0; DUT 3's 1007 its top block.
    const jobrig::BadSets bad = {{{3, 1023}, {5, 6, 1010}, {}, {2, 7, 1007}}};
    jobrig::Job job;
    job.scheme = 236;
    // Sixteen reserved blocks out of 1024 put the end of the FlashFX area at 1008, the upper bound
    // used in the filter below.
    job.settings = {"MON: Number of Reserved blocks=16"};
    job.factory_bad = bad;
    job.blocks = {{0, 7}};
    const std::string failures = jobrig::RunJob(job, [&](const JobRun& run, Checks& c) {
        c.eq(jobrig::MiscompareText(run.report), std::string("none"), "failure reports");
        for (const auto& o : run.report.operations) c.eq(jobrig::OpText(run.report, o.name), std::string("pass"), o.name);
        for (int d = 0; d < 4; ++d) {
            std::vector<uint32_t> fx_bad;
            for (uint32_t b : bad[d]) {
                // The FlashFX area numbers its blocks from 0, so its bad list is cut to 6..1007
                // and shifted down by 6. DUT 0's 3 and 1023 both fall outside and leave an empty
                // list; DUT 3's 7 and 1007 become 1 and 1001.
                if (b >= 6 && b < 1008) fx_bad.push_back(b - 6);
            }
            // The area has 1008 - 6 = 1002 blocks, 23 of them reserved, which leaves the 979 of
            // the header below. On DUT 3 the area's top block is bad, so the pair is 999/1000,
            // physical 1005/1006.
            const ffxtest::FxMap m = ffxtest::ExpectedMap(1002, 23, fx_bad);
            for (int copy = 0; copy < 2; ++copy) {
                const Bytes got = jobrig::ReadPage(run.devices.dut(d), 6 + m.lower + static_cast<uint32_t>(copy), 0);
                const Bytes want = ffxtest::MapPage(ffxtest::Header(979, 17, 2048, 23, copy), 2112, 2048, m.entries);
                c.eq(ref::ToHex(Slice(got, 0, 2048)), ref::ToHex(Slice(want, 0, 2048)),
                     Dut(d) + " map copy " + std::to_string(copy));
                ExpectV41Spare(c, got, d, true);
            }
            c.eq(ref::ToHex(Slice(jobrig::ReadPage(run.devices.dut(d), 0, 63), 0, 2)), std::string("4E 52"),
                 Dut(d) + " Monahans table");
            // Block 0 is not compared here; its page 63 is looked at above for the table's first
            // two bytes.
            for (uint32_t k = 1; k < 8; ++k) {
                uint32_t phys = k;
                if (k < 6) {
                    // Replacements for the front come from the top of the whole device and take
                    // the socket's full bad list: DUT 1's 5 goes to 1023.
                    if (std::find(bad[d].begin(), bad[d].end(), k) != bad[d].end()) phys = MonahansReplacement(bad[d], k);
                } else {
                    const auto r = m.replaced.find(k - 6);
                    // The area's map works in area numbers on both sides, so 6 is taken off for
                    // the lookup and put back on the result. DUT 1's 6 is area block 0, replaced
                    // by 999, physical 1005.
                    if (r != m.replaced.end()) phys = r->second + 6;
                }
                jobrig::ExpectBlock(c, run, d, k, phys);
            }
            for (uint32_t b : bad[d]) c.expect(jobrig::Untouched(run.devices.dut(d), b), Dut(d) + " bad block touched");
        }
    });
    EXPECT_EQ(failures, "");
}

}  // namespace
